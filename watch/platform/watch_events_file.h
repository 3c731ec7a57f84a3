#pragma once
// The watch's events file (--events FILE): one JSON object per line with a
// monotonic stamp "t" and a "type" ("haptic", "event", "screen", ...), so a
// run can be checked.
#include <QFile>
#include <QJsonObject>
#include <QString>

namespace zenvoro::watch {

class WatchEventsFile {
public:
    static WatchEventsFile& instance();
    bool open(const QString& path);
    void close() { _file.close(); }
    void write(const QString& type, QJsonObject fields = {});
    bool isOpen() const { return _file.isOpen(); }

private:
    QFile _file;
};

} // namespace zenvoro::watch
