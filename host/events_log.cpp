/*
 * Matches event lines against textual conditions and reads the monotonic clock; the one shared log
 * object is created on first use.
 */
#include "host/events_log.h"

#include <QStringList>
#include <QVariant>
#include <ctime>

namespace zenvoro::host {

EventsLog& EventsLog::instance()
{
    static EventsLog l;
    return l;
}

qint64 EventsLog::monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool EventsLog::matches(const QJsonObject& line, const QString& condition)
{
    const QStringList parts = condition.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // An empty condition, or one of commas alone, matches nothing rather than everything.
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
        // Everything after the first "=" is the value, so "a=b=c" asks for "b=c".
        const QString value = part.section(QLatin1Char('='), 1).trimmed();
        // "params.type" reaches into the line's "params" object.
        const QStringList path = key.split(QLatin1Char('.'));
        QJsonObject object = line;
        for (qsizetype i = 0; i + 1 < path.size(); ++i)
            object = object.value(path[i]).toObject();
        // The contains() test keeps "x=" from matching a line that has no x.
        if (!object.contains(path.last()) || object.value(path.last()).toVariant().toString() != value)
            return false;
    }
    return true;
}

} // namespace zenvoro::host
