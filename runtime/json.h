/*
 * Parses bytes into a JSON object or array and reads typed fields from an object. Each reader
 * looks up its key and tests the type before converting; a missing key reads as undefined, which
 * fails that test just like a wrong type.
 */
#pragma once
// Safe reads from parsed JSON: a missing key or a value of another type gives
// the fallback, never an exception.
#include "runtime/numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

namespace zenvoro::json {

inline std::optional<QJsonObject> parseObject(const QByteArray& bytes)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // Valid JSON of another shape is refused too: [1] gives nullopt here and passes parseArray.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

inline std::optional<QJsonArray> parseArray(const QByteArray& bytes)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

inline QString str(const QJsonObject& o, const QString& key, const QString& fallback = {})
{
    const QJsonValue v = o.value(key);
    // An empty string is still a string, so it is returned and not the fallback.
    return v.isString() ? v.toString() : fallback;
}

inline double num(const QJsonObject& o, const QString& key, double fallback = 0)
{
    const QJsonValue v = o.value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

inline std::optional<double> optNum(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

inline qint64 integer(const QJsonObject& o, const QString& key, qint64 fallback = 0)
{
    const QJsonValue v = o.value(key);
    // Truncates towards zero: 2.9 reads as 2, while 1e300 does not fit and gives the fallback.
    return v.isDouble() ? numbers::toInt64(v.toDouble()).value_or(fallback) : fallback;
}

inline bool boolean(const QJsonObject& o, const QString& key, bool fallback = false)
{
    const QJsonValue v = o.value(key);
    // Nothing is converted from other types: 1 and "true" give the fallback.
    return v.isBool() ? v.toBool() : fallback;
}

// An empty object in place of a missing one lets reads chain: integer(obj(o, "a"), "b", 5) gives 5
// when "a" is absent.
inline QJsonObject obj(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isObject() ? v.toObject() : QJsonObject();
}

inline QJsonArray arr(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isArray() ? v.toArray() : QJsonArray();
}

} // namespace zenvoro::json
