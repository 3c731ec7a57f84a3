#pragma once
// One location record: who (device), where (when allowed), how the app was
// opened and when, kept in the local store until the location service has
// taken it. Every field may be absent (null in JSON).
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace zenvoro {

struct UserInformationModel {
    std::optional<QString> app;
    std::optional<QString> deviceId;
    std::optional<QString> userId;
    std::optional<QString> platform;
    std::optional<double> lat;
    std::optional<double> lng;
    std::optional<QString> permissionStatus;
    std::optional<QString> placeName;
    std::optional<QString> eventType;
    std::optional<QString> timestampIso;
    std::optional<QString> localTime;
    std::optional<QString> appVersion;
    std::optional<QString> buildNumber;
    std::optional<QString> district;

    // The 14 keys in their fixed order, absent values as null.
    QJsonObject toJson() const;
    // Texts as texts, lat and lng as numbers; anything else reads as absent.
    static UserInformationModel fromJson(const QJsonObject& json);
    // The record's JSON text with its keys in the fixed order.
    QByteArray toJsonText() const;

    // "2025-03-05T12:00:00.000Z" for a UTC time; a local time without zone.
    static QString isoText(const QDateTime& time);

    bool operator==(const UserInformationModel&) const = default;
};

} // namespace zenvoro
