#include "lib/managers/watch_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/compass_manager.h"
#include "lib/platform/host.h"
#include "runtime/channel.h"
#include "runtime/log.h"

#include <QCborArray>
#include <limits>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Watch] ");

// An integer the way the watch writes one: optional white space around, an
// optional sign, then decimal digits or hexadecimal digits after 0x.
std::optional<qint64> parseInteger(const QString& text)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return std::nullopt;
    for (QChar c : s) {
        const bool digit = base == 10 ? c.isDigit() && c.unicode() < 128
                                      : (c.isDigit() && c.unicode() < 128) || QStringLiteral("abcdefABCDEF").contains(c);
        if (!digit)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = s.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    constexpr qulonglong maxPositive = qulonglong(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > maxPositive + 1)
            return std::nullopt;
        return magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    }
    if (magnitude > maxPositive)
        return std::nullopt;
    return qint64(magnitude);
}
} // namespace

WatchEvent parseWatchEventString(const QString& input)
{
    const QString raw = input.left(WatchManager::kMaxRawLength);
    WatchEvent event;
    if (!raw.contains(QLatin1Char('|'))) {
        event.name = raw.left(WatchManager::kMaxNameLength);
        return event;
    }
    const QStringList pieces = raw.split(QLatin1Char('|'));
    event.name = pieces.value(0).left(WatchManager::kMaxNameLength);
    const QString paramPiece = pieces.value(1);
    for (const QString& part : paramPiece.split(QLatin1Char('&'))) {
        const QStringList kv = part.split(QLatin1Char('='));
        if (kv.size() != 2)
            continue;
        const QString key = kv[0].left(WatchManager::kMaxNameLength);
        if (!event.parameters.contains(key) && event.parameters.size() >= WatchManager::kMaxParameters)
            continue;
        if (const auto n = parseInteger(kv[1]))
            event.parameters.insert(key, *n);
        else
            event.parameters.insert(key, kv[1].left(WatchManager::kMaxValueLength));
    }
    return event;
}

void sendWatchEventString(const QString& raw)
{
    const WatchEvent e = parseWatchEventString(raw);
    detach(AnalyticsManager::sendAnalyticsEvent(e.name, e.parameters), QStringLiteral("[Watch] event"));
}

WatchManager* WatchManager::_instance = nullptr;

WatchManager& WatchManager::instance()
{
    if (!_instance)
        _instance = new WatchManager();
    return *_instance;
}

Task<QStringList> WatchManager::sendWatchEvent(BinaryMessenger* messenger)
{
    if (!messenger)
        messenger = Host::current() ? Host::current()->messenger : nullptr;
    if (!messenger) {
        log::d(kTag + QStringLiteral("no host channel"));
        co_return QStringList();
    }
    MethodChannel channel(messenger, kCompassChannelName);
    MethodResult result;
    try {
        result = co_await channel.invokeMethod(QStringLiteral("getAllEventsFromAppGroup"), QCborValue(nullptr));
    } catch (...) {
        log::d(kTag + QStringLiteral("getAllEventsFromAppGroup failed: ")
               + describeException(std::current_exception()));
        co_return QStringList();
    }
    if (!result.isSuccess() || !result.value.isArray()) {
        log::d(kTag + QStringLiteral("getAllEventsFromAppGroup: no list (%1)").arg(result.code));
        co_return QStringList();
    }
    QStringList events;
    for (const QCborValue& v : result.value.toArray()) {
        if (!v.isString()) {
            log::d(kTag + QStringLiteral("getAllEventsFromAppGroup: an element is not a string"));
            co_return QStringList();
        }
        events.append(v.toString());
        sendWatchEventString(events.last());
    }
    co_return events;
}

} // namespace zenvoro
