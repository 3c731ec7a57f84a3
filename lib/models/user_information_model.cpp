/*
 * Converts a location record to and from JSON and formats its times. Both writers walk the same
 * ordered key list, one into a QJsonObject and the other into text built by hand to keep that
 * order. Reading is lenient: a value of the wrong kind becomes absent and nothing is thrown.
 */
#include "lib/models/user_information_model.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonValue>
#include <QTimeZone>

namespace zenvoro {

namespace {
template <typename T> QJsonValue value(const std::optional<T>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

std::optional<QString> text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An empty text is still a text, so "" stays present and differs from null.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<double> real(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// The record's keys in their fixed order, with the JSON text of each value.
QList<QPair<QString, QJsonValue>> ordered(const UserInformationModel& m)
{
    // A new field must be added here to be written and in fromJson to be read back, with the same
    // key in both.
    return {{QStringLiteral("app"), value(m.app)},
            {QStringLiteral("deviceId"), value(m.deviceId)},
            {QStringLiteral("userId"), value(m.userId)},
            {QStringLiteral("platform"), value(m.platform)},
            {QStringLiteral("lat"), value(m.lat)},
            {QStringLiteral("lng"), value(m.lng)},
            {QStringLiteral("permissionStatus"), value(m.permissionStatus)},
            {QStringLiteral("placeName"), value(m.placeName)},
            {QStringLiteral("eventType"), value(m.eventType)},
            {QStringLiteral("timestampIso"), value(m.timestampIso)},
            {QStringLiteral("localTime"), value(m.localTime)},
            {QStringLiteral("appVersion"), value(m.appVersion)},
            {QStringLiteral("buildNumber"), value(m.buildNumber)},
            {QStringLiteral("district"), value(m.district)}};
}
} // namespace

QJsonObject UserInformationModel::toJson() const
{
    QJsonObject o;
    for (const auto& [k, v] : ordered(*this))
        o.insert(k, v);
    return o;
}

QByteArray UserInformationModel::toJsonText() const
{
    // QJsonObject sorts its keys; the service reads them in the record's order.
    QByteArray out = "{";
    bool first = true;
    for (const auto& [k, v] : ordered(*this)) {
        if (!first)
            out += ',';
        first = false;
        // QJsonDocument takes only an array or object at the top, so the key is wrapped in a
        // one-element array and the brackets are cut off: ["lat"] becomes "lat" with its quotes.
        // Qt thus does the quoting and escaping.
        out += QJsonDocument(QJsonArray{QJsonValue(k)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        out += ':';
        // The same wrapping works for any kind of value: [null] becomes null and [41.5] becomes
        // 41.5.
        out += QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }
    out += '}';
    return out;
}

UserInformationModel UserInformationModel::fromJson(const QJsonObject& json)
{
    UserInformationModel m;
    m.app = text(json, "app");
    m.deviceId = text(json, "deviceId");
    m.userId = text(json, "userId");
    m.platform = text(json, "platform");
    m.lat = real(json, "lat");
    m.lng = real(json, "lng");
    m.permissionStatus = text(json, "permissionStatus");
    m.placeName = text(json, "placeName");
    m.eventType = text(json, "eventType");
    m.timestampIso = text(json, "timestampIso");
    m.localTime = text(json, "localTime");
    m.appVersion = text(json, "appVersion");
    m.buildNumber = text(json, "buildNumber");
    m.district = text(json, "district");
    return m;
}

QString UserInformationModel::isoText(const QDateTime& time)
{
    // Milliseconds always; the clock gives no microseconds, so none follow.
    QString s = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // UTC may be held as Qt::UTC or as a time zone object, and both get the Z. Any other time is
    // written as its own clock reads, with no offset, so the text alone doesn't fix the moment.
    if (time.timeSpec() == Qt::UTC || (time.timeSpec() == Qt::TimeZone && time.timeZone() == QTimeZone::utc()))
        s += QLatin1Char('Z');
    return s;
}

} // namespace zenvoro
