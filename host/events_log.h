#pragma once
// The host's events file: one JSON object per line, with a monotonic time
// stamp "t" (ms since the host started) and a "type": "event",
// "user_property", "trace", "crash", "haptic", "screen_view", "log" ...
#include <QFile>
#include <QJsonObject>
#include <QString>

namespace zenvoro::host {

class EventsLog {
public:
    static EventsLog& instance();
    bool open(const QString& path);
    void write(const QString& type, QJsonObject fields);
    bool isOpen() const { return _file.isOpen(); }
    void close() { _file.close(); }

private:
    QFile _file;
};

} // namespace zenvoro::host
