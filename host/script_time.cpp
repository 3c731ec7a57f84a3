#include "host/script_time.h"

#include "host/events_log.h"
#include "runtime/clock.h"

#include <QJsonObject>
#include <QPointer>
#include <memory>

namespace zenvoro::host {

bool runAtScriptTime(QObject* owner, const QString& when, std::function<void()> fn)
{
    bool ok = false;
    const qint64 at = when.toLongLong(&ok);
    if (ok) {
        if (at < 0)
            return false;
        Clock::instance().singleShot(owner, at, std::move(fn));
        return true;
    }
    const QString eventPart = when.section(QLatin1Char('+'), 0, 0);
    const QString event = eventPart.section(QLatin1Char('#'), 0, 0);
    bool okN = true, okMs = true;
    const int nth = eventPart.contains(QLatin1Char('#')) ? eventPart.section(QLatin1Char('#'), 1).toInt(&okN) : 1;
    const qint64 after = when.contains(QLatin1Char('+')) ? when.section(QLatin1Char('+'), 1).toLongLong(&okMs) : 0;
    if (event.isEmpty() || !okN || nth < 1 || !okMs || after < 0)
        return false;
    auto seen = std::make_shared<int>(0);
    QPointer<QObject> self(owner);
    EventsLog::instance().addObserver([self, event, nth, after, seen, fn = std::move(fn)](const QJsonObject& line) {
        if (!self || line.value(QStringLiteral("type")).toString() != QLatin1String("event") ||
            line.value(QStringLiteral("name")).toString() != event || ++*seen != nth)
            return;
        Clock::instance().singleShot(self, after, fn);
    });
    return true;
}

} // namespace zenvoro::host
