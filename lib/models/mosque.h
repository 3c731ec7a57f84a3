#pragma once
// The nearby-mosque service's answer: {"data": [{name, address, location:
// {latitude, longitude}}]}. Reading is strict: a value of the wrong kind
// anywhere makes the whole answer unusable (MosqueParseError).
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zenvoro {

struct MosqueParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct MosqLocation {
    std::optional<double> latitude;
    std::optional<double> longitude;
    static MosqLocation fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

struct MosqData {
    std::optional<QString> name;
    std::optional<QString> address; // "" reads as none
    std::optional<MosqLocation> location;
    double distance = 0; // km from the user, filled in by the app
    static MosqData fromJson(const QJsonObject& o);
    QJsonObject toJson() const; // name and location only
};

struct MosqueLocation {
    std::optional<QList<MosqData>> data;
    static MosqueLocation fromJson(const QJsonObject& o);
    // The whole body: must be a JSON object.
    static MosqueLocation fromBody(const QByteArray& body);
};

} // namespace zenvoro
