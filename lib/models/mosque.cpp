/*
 * Turns the body of a nearby-mosque answer into typed values and writes single entries back to
 * JSON. Parsing runs downwards from the body to the list, each entry and its coordinates, and a
 * MosqueParseError from any level passes through uncaught, so no partial result comes back.
 * Missing and null values are read alike as absent.
 */
#include "lib/models/mosque.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zenvoro {

namespace {
std::optional<QString> optionalText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw MosqueParseError(std::string(key) + " is not a text");
    return v.toString();
}

std::optional<double> optionalNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        throw MosqueParseError(std::string(key) + " is not a number");
    return v.toDouble();
}
} // namespace

MosqLocation MosqLocation::fromJson(const QJsonObject& o)
{
    return {optionalNumber(o, "latitude"), optionalNumber(o, "longitude")};
}

// A default QJsonValue is null, so an absent coordinate keeps its key, and fromJson reads it back
// as absent.
QJsonObject MosqLocation::toJson() const
{
    return {{QStringLiteral("latitude"), latitude ? QJsonValue(*latitude) : QJsonValue()},
            {QStringLiteral("longitude"), longitude ? QJsonValue(*longitude) : QJsonValue()}};
}

MosqData MosqData::fromJson(const QJsonObject& o)
{
    MosqData d;
    d.name = optionalText(o, "name");
    d.address = optionalText(o, "address");
    // An empty address is dropped so that callers test one case only; an empty name stays as it
    // is.
    if (d.address && d.address->isEmpty())
        d.address.reset();
    const QJsonValue loc = o.value(QLatin1String("location"));
    if (!loc.isUndefined() && !loc.isNull()) {
        if (!loc.isObject())
            throw MosqueParseError("location is not an object");
        d.location = MosqLocation::fromJson(loc.toObject());
    }
    return d;
}

QJsonObject MosqData::toJson() const
{
    return {{QStringLiteral("name"), name ? QJsonValue(*name) : QJsonValue()},
            {QStringLiteral("location"), location ? QJsonValue(location->toJson()) : QJsonValue()}};
}

MosqueLocation MosqueLocation::fromJson(const QJsonObject& o)
{
    MosqueLocation m;
    const QJsonValue data = o.value(QLatin1String("data"));
    // Without a list, data stays unset, while "data": [] gives a list that is set but empty.
    // Callers must check before they dereference it.
    if (data.isUndefined() || data.isNull())
        return m;
    if (!data.isArray())
        throw MosqueParseError("data is not a list");
    QList<MosqData> items;
    for (const QJsonValue& v : data.toArray()) {
        if (!v.isObject())
            throw MosqueParseError("a mosque is not an object");
        items.append(MosqData::fromJson(v.toObject()));
    }
    m.data = items;
    return m;
}

MosqueLocation MosqueLocation::fromBody(const QByteArray& body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    // Valid JSON with an array at the top, such as [], is refused too.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw MosqueParseError("the answer is not a JSON object");
    return fromJson(doc.object());
}

} // namespace zenvoro
