#pragma once
// The app's observable state for checks and tours (the host's --dump-state).
// It lives at the bottom so every layer can register its own section without
// reaching up; only the host, at the top, collects it and writes the file.
// Components register named readers; dump() collects them into one object.
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <functional>

namespace zenvoro {

class StateDump {
public:
    // A reader registered with an owner is dropped when the owner is destroyed.
    static void add(const QString& name, std::function<QJsonValue()> reader, QObject* owner = nullptr);
    static QJsonObject dump();
};

} // namespace zenvoro
