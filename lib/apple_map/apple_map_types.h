#pragma once
// Values of the map view and their wire forms on the map view's channel
// (docs/map_view.md). Every value is immutable; annotations and polylines are
// handed around as shared pointers because the view tells "changed" from
// "unchanged" by object identity, not by content.
#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QList>
#include <QRgb>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zenvoro {

// An incoming value of the wrong kind or a missing key: the call fails and
// nothing changes.
struct MapArgumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Latitude clamped to -90..90, longitude wrapped into [-180, 180).
struct LatLng {
    LatLng() = default;
    LatLng(double latitude, double longitude);
    double latitude = 0;
    double longitude = 0;
    bool operator==(const LatLng&) const = default;

    QCborValue toCbor() const;
    // Reads [lat, lng]; both must be floats.
    static LatLng fromCbor(const QCborValue& v);
    QString toString() const;
};

struct CameraPosition {
    double heading = 0;
    LatLng target;
    double pitch = 0;
    double zoom = 0;
    bool operator==(const CameraPosition&) const = default;

    QCborMap toCbor() const;
    // heading, pitch and zoom must be floats.
    static CameraPosition fromCbor(const QCborValue& v);
    QString toString() const;
};

struct CameraUpdate {
    static QCborArray newCameraPosition(const CameraPosition& position);
};

// An icon: ["fromAssetImage", key, scale], ["fromBytes", png] or the platform's
// default pin (a placeholder that never crosses the channel).
class BitmapDescriptor {
public:
    static BitmapDescriptor defaultAnnotation();
    static BitmapDescriptor fromAssetImage(const QString& assetPath);
    static BitmapDescriptor fromBytes(const QByteArray& png);

    bool isDefault() const { return _kind == Kind::Default; }
    QCborArray toCbor() const;
    const QByteArray& bytes() const { return _bytes; }
    const QString& assetKey() const { return _asset; }
    bool operator==(const BitmapDescriptor& o) const
    {
        return _kind == o._kind && _bytes == o._bytes && _asset == o._asset;
    }

private:
    enum class Kind { Default, Asset, Bytes };
    Kind _kind = Kind::Default;
    QString _asset;
    QByteArray _bytes;
};

struct Offset {
    double dx = 0.5;
    double dy = 0.5;
};

struct Annotation {
    QString annotationId;
    double alpha = 1.0;
    Offset anchor;
    bool draggable = false;
    BitmapDescriptor icon;
    LatLng position;
    bool visible = true;
    std::function<void()> onTap;

    QCborMap toCbor() const;
    // A copy with a new icon (keeps id, anchor, draggability, position, tap
    // action and visibility).
    std::shared_ptr<const Annotation> copyWith(const BitmapDescriptor& newIcon) const;
};
using AnnotationPtr = std::shared_ptr<const Annotation>;

struct Polyline {
    QString polylineId;
    QRgb color = 0xFF000000;
    int width = 1;
    int zIndex = 0;
    QList<LatLng> points;

    QCborMap toCbor() const;
};
using PolylinePtr = std::shared_ptr<const Polyline>;

enum class MapType { standard = 0, satellite = 1 };

// The twelve map options; in this app only the map type varies.
struct MapOptions {
    MapType mapType = MapType::standard;
    QCborMap toCbor() const;
};

// A set keyed by id that keeps the first item added for an id, in order.
template <typename P> QList<P> uniqueById(const QList<P>& items, QString (*idOf)(const P&))
{
    QList<P> out;
    QStringList seen;
    for (const P& p : items) {
        if (!p)
            continue;
        const QString id = idOf(p);
        if (seen.contains(id))
            continue;
        seen.append(id);
        out.append(p);
    }
    return out;
}
inline QString annotationIdOf(const AnnotationPtr& a) { return a->annotationId; }
inline QString polylineIdOf(const PolylinePtr& p) { return p->polylineId; }

// Reading numbers strictly: a float, or (for the zoom read-back) any number.
double requireFloat(const QCborValue& v, const char* what);
double requireNumber(const QCborValue& v, const char* what);

} // namespace zenvoro
