#pragma once
// Handed out with the root's providers; holds no state and never notifies.
#include <QObject>

namespace zenvoro {

class HeadingManager : public QObject {
    Q_OBJECT
public:
    explicit HeadingManager(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void changed();
};

} // namespace zenvoro
