#pragma once
// Numbers that come from outside (command line, settings files, remote values,
// channel and session messages). NaN and the infinities are never a value a
// user or a peer meant: they pass every range check (each comparison with NaN
// is false) and a conversion of an out-of-range double to an integer is
// undefined behaviour. Everything numeric from outside goes through these.
#include <QCborValue>
#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace zenvoro::numbers {

// The longest delay or time in ms an option or setting takes: 2^63 - 1, "never".
inline constexpr qint64 kNeverMs = std::numeric_limits<qint64>::max();

// How a range reads in messages: "a whole number in 0..1000".
inline QString wholeRange(qint64 min, qint64 max)
{
    return QStringLiteral("a whole number in %1..%2").arg(min).arg(max);
}

inline QString numberRange(double min, double max)
{
    if (min == std::numeric_limits<double>::lowest() && max == std::numeric_limits<double>::max())
        return QStringLiteral("a finite number");
    return QStringLiteral("a finite number in %1..%2").arg(min).arg(max);
}

// A decimal number text ("12.5", "-3", "1e3"); nothing for NaN, infinities
// and anything that is not a number.
inline std::optional<double> parseFinite(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A decimal number text inside min..max (both included); nothing for NaN,
// infinities, anything that is not a number and anything outside.
inline std::optional<double> parseInRange(const QString& text, double min, double max)
{
    const auto v = parseFinite(text);
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return v;
}

// A whole number text inside min..max ("1500", "1.5e3"); nothing for
// fractions, NaN, infinities and anything outside. Plain digits are read as
// integers, so the 64-bit limits themselves are exact.
inline std::optional<qint64> parseWhole(const QString& text, qint64 min, qint64 max);

// A double as a 64-bit integer, truncated towards zero; nothing when it is not
// finite or lies outside the integer's range (2^63 itself is outside).
inline std::optional<qint64> toInt64(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    constexpr double kLimit = 9223372036854775808.0; // 2^63, exact as a double
    if (v >= kLimit || v < -kLimit)
        return std::nullopt;
    return qint64(v);
}

// A double that is a whole number within the 64-bit range (an id, a count, a
// setting in whole units); nothing for 2.5, 1e300, NaN and the infinities.
inline std::optional<qint64> wholeInt64(double v)
{
    const auto n = toInt64(v);
    if (!n || double(*n) != v)
        return std::nullopt;
    return n;
}

// A CBOR number as a 64-bit integer: an integer as it is, a double as
// toInt64 takes it; nothing for anything else. QCborValue::toInteger converts
// a double unchecked, so no number from a peer goes through it.
inline std::optional<qint64> toInt64(const QCborValue& v)
{
    if (v.isInteger())
        return v.toInteger();
    if (v.isDouble())
        return toInt64(v.toDouble());
    return std::nullopt;
}

// a + b, held at the 64-bit limits instead of overflowing: a deadline is now
// plus a delay, and a delay may come from outside (a setting of 2^63 - 1 ms
// means "never").
inline qint64 addSaturating(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// The same for a 32-bit int.
inline std::optional<int> toInt(double v)
{
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0)
        return std::nullopt;
    return int(v);
}

inline std::optional<qint64> parseWhole(const QString& text, qint64 min, qint64 max)
{
    bool ok = false;
    std::optional<qint64> v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        const auto d = parseFinite(text);
        v = d ? wholeInt64(*d) : std::nullopt;
    }
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return v;
}

} // namespace zenvoro::numbers
