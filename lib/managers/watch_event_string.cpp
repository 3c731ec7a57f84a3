// The watch event string read on its own, apart from the manager that sends
// it on: the fuzz target links this file without the rest of the app.
#include "lib/managers/watch_manager.h"

#include <limits>
#include <optional>

namespace zenvoro {

namespace {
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

} // namespace zenvoro
