/*
 * Turns a written step time into one timer on the shared clock, set at once for a plain number or
 * by an events-log observer once the named event has come often enough, with every part checked
 * before anything is registered.
 */
#include "host/script_time.h"

#include "host/events_log.h"
#include "host/host_options.h"
#include "runtime/clock.h"
#include "runtime/numbers.h"

#include <QJsonObject>
#include <QPointer>
#include <memory>

namespace zenvoro::host {

QString scriptTimeForm()
{
    return QStringLiteral("a time is MS or EVENT[#N][+MS], MS %1 and N %2")
        .arg(wholeRange(0, kNeverMs), wholeRange(1, std::numeric_limits<int>::max()));
}

bool runAtScriptTime(QObject* owner, const QString& when, std::function<void()> fn)
{
    // An event's name starts with a letter; anything else, and "nan" or
    // "inf", is meant as a time.
    const QString text = when.trimmed();
    // front() below needs at least one character, so blank text is turned away first.
    if (text.isEmpty())
        return false;
    bool aNumber = false;
    text.toDouble(&aNumber);
    if (aNumber || !text.front().isLetter()) {
        const auto at = numbers::parseWhole(when, 0, kNeverMs);
        if (!at)
            return false;
        Clock::instance().singleShot(owner, *at, std::move(fn));
        return true;
    }
    // "open#2+500" gives event "open", nth 2 and after 500; without '#' or '+' they are 1 and 0.
    const QString eventPart = when.section(QLatin1Char('+'), 0, 0);
    const QString event = eventPart.section(QLatin1Char('#'), 0, 0).trimmed();
    const auto nth = eventPart.contains(QLatin1Char('#'))
        ? numbers::parseWhole(eventPart.section(QLatin1Char('#'), 1), 1, std::numeric_limits<int>::max())
        : std::optional<qint64>(1);
    const auto after = when.contains(QLatin1Char('+')) ? numbers::parseWhole(when.section(QLatin1Char('+'), 1), 0, kNeverMs)
                                                       : std::optional<qint64>(0);
    if (event.isEmpty() || !nth || !after)
        return false;
    // Behind a pointer because the observer's captures are const; copies of it share one count.
    auto seen = std::make_shared<qint64>(0);
    QPointer<QObject> self(owner);
    EventsLog::instance().addObserver([self, event, nth = *nth, after = *after, seen, fn = std::move(fn)](const QJsonObject& line) {
        // The count comes last so only this event's lines raise it; the equality holds once, at
        // the Nth.
        if (!self || line.value(QStringLiteral("type")).toString() != QLatin1String("event") ||
            line.value(QStringLiteral("name")).toString() != event || ++*seen != nth)
            return;
        Clock::instance().singleShot(self, after, fn);
    });
    return true;
}

} // namespace zenvoro::host
