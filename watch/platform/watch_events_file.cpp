#include "watch/platform/watch_events_file.h"
#include "runtime/clock.h"

#include <QJsonDocument>

namespace zenvoro::watch {

WatchEventsFile& WatchEventsFile::instance()
{
    static WatchEventsFile f;
    return f;
}

bool WatchEventsFile::open(const QString& path)
{
    _file.close();
    _file.setFileName(path);
    return _file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void WatchEventsFile::write(const QString& type, QJsonObject fields)
{
    if (!_file.isOpen())
        return;
    QJsonObject line;
    line.insert(QStringLiteral("t"), Clock::instance().monotonicMs());
    line.insert(QStringLiteral("type"), type);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line.insert(it.key(), it.value());
    _file.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
    _file.write("\n");
    _file.flush();
}

} // namespace zenvoro::watch
