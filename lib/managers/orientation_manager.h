#pragma once
// Handed out with the root's providers; holds no state and never notifies.
#include <QObject>

namespace zenvoro {

class OrientationManager : public QObject {
    Q_OBJECT
public:
    explicit OrientationManager(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void changed();
};

} // namespace zenvoro
