#include "lib/apple_map/apple_map_types.h"

#include <algorithm>
#include <cmath>

namespace zenvoro {

namespace {
QCborArray floats(std::initializer_list<double> values)
{
    QCborArray a;
    for (double v : values)
        a.append(QCborValue(v));
    return a;
}
} // namespace

double requireFloat(const QCborValue& v, const char* what)
{
    if (!v.isDouble())
        throw MapArgumentError(std::string(what) + " must be a float");
    return v.toDouble();
}

double requireNumber(const QCborValue& v, const char* what)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isInteger())
        return double(v.toInteger());
    throw MapArgumentError(std::string(what) + " must be a number");
}

LatLng::LatLng(double lat, double lng)
{
    // NaN stays NaN: clamping would turn it into a pole.
    latitude = std::isnan(lat) ? lat : std::clamp(lat, -90.0, 90.0);
    double wrapped = std::fmod(lng + 180.0, 360.0);
    if (wrapped < 0)
        wrapped += 360.0;
    longitude = wrapped - 180.0;
}

QCborValue LatLng::toCbor() const { return floats({latitude, longitude}); }

LatLng LatLng::fromCbor(const QCborValue& v)
{
    if (!v.isArray() || v.toArray().size() != 2)
        throw MapArgumentError("a coordinate must be a list of two floats");
    const QCborArray a = v.toArray();
    return LatLng(requireFloat(a.at(0), "latitude"), requireFloat(a.at(1), "longitude"));
}

QString LatLng::toString() const { return QStringLiteral("LatLng(%1, %2)").arg(latitude).arg(longitude); }

QCborMap CameraPosition::toCbor() const
{
    QCborMap m;
    m.insert(QStringLiteral("target"), target.toCbor());
    m.insert(QStringLiteral("heading"), QCborValue(heading));
    m.insert(QStringLiteral("pitch"), QCborValue(pitch));
    m.insert(QStringLiteral("zoom"), QCborValue(zoom));
    return m;
}

CameraPosition CameraPosition::fromCbor(const QCborValue& v)
{
    if (!v.isMap())
        throw MapArgumentError("a camera position must be a map");
    const QCborMap m = v.toMap();
    CameraPosition p;
    p.target = LatLng::fromCbor(m.value(QStringLiteral("target")));
    p.heading = requireFloat(m.value(QStringLiteral("heading")), "heading");
    p.pitch = requireFloat(m.value(QStringLiteral("pitch")), "pitch");
    p.zoom = requireFloat(m.value(QStringLiteral("zoom")), "zoom");
    return p;
}

QString CameraPosition::toString() const
{
    return QStringLiteral("CameraPosition(heading: %1, target: %2, pitch: %3, zoom: %4)")
        .arg(heading)
        .arg(target.toString())
        .arg(pitch)
        .arg(zoom);
}

QCborArray CameraUpdate::newCameraPosition(const CameraPosition& position)
{
    return QCborArray{QStringLiteral("newCameraPosition"), position.toCbor()};
}

BitmapDescriptor BitmapDescriptor::defaultAnnotation() { return {}; }

BitmapDescriptor BitmapDescriptor::fromAssetImage(const QString& assetPath)
{
    BitmapDescriptor d;
    d._kind = Kind::Asset;
    d._asset = assetPath;
    return d;
}

BitmapDescriptor BitmapDescriptor::fromBytes(const QByteArray& png)
{
    BitmapDescriptor d;
    d._kind = Kind::Bytes;
    d._bytes = png;
    return d;
}

QCborArray BitmapDescriptor::toCbor() const
{
    switch (_kind) {
    case Kind::Asset: return QCborArray{QStringLiteral("fromAssetImage"), _asset, QCborValue(1.0)};
    case Kind::Bytes: return QCborArray{QStringLiteral("fromBytes"), QCborValue(_bytes)};
    case Kind::Default: break;
    }
    return QCborArray{QStringLiteral("defaultAnnotation")};
}

QCborMap Annotation::toCbor() const
{
    QCborMap m;
    m.insert(QStringLiteral("annotationId"), annotationId);
    m.insert(QStringLiteral("alpha"), QCborValue(alpha));
    m.insert(QStringLiteral("rotation"), QCborValue(qint64(0)));
    m.insert(QStringLiteral("anchor"), floats({anchor.dx, anchor.dy}));
    m.insert(QStringLiteral("draggable"), draggable);
    m.insert(QStringLiteral("icon"), icon.toCbor());
    QCborMap info;
    info.insert(QStringLiteral("anchor"), floats({0.5, 0.0}));
    info.insert(QStringLiteral("consumesTapEvents"), false);
    m.insert(QStringLiteral("infoWindow"), info);
    m.insert(QStringLiteral("visible"), visible);
    m.insert(QStringLiteral("position"), position.toCbor());
    return m;
}

std::shared_ptr<const Annotation> Annotation::copyWith(const BitmapDescriptor& newIcon) const
{
    auto copy = std::make_shared<Annotation>(*this);
    copy->icon = newIcon;
    copy->alpha = 1.0;
    return copy;
}

QCborMap Polyline::toCbor() const
{
    QCborMap m;
    m.insert(QStringLiteral("polylineId"), polylineId);
    m.insert(QStringLiteral("consumeTapEvents"), false);
    m.insert(QStringLiteral("color"), QCborValue(qint64(quint32(color))));
    m.insert(QStringLiteral("polylineCap"), QStringLiteral("buttCap"));
    m.insert(QStringLiteral("jointType"), QCborValue(qint64(2)));
    m.insert(QStringLiteral("visible"), true);
    m.insert(QStringLiteral("width"), QCborValue(qint64(width)));
    m.insert(QStringLiteral("zIndex"), QCborValue(qint64(zIndex)));
    QCborArray pts;
    for (const LatLng& p : points)
        pts.append(p.toCbor());
    m.insert(QStringLiteral("points"), pts);
    m.insert(QStringLiteral("pattern"), QCborArray());
    return m;
}

QCborMap MapOptions::toCbor() const
{
    QCborMap m;
    m.insert(QStringLiteral("compassEnabled"), false);
    m.insert(QStringLiteral("trafficEnabled"), false);
    m.insert(QStringLiteral("mapType"), QCborValue(qint64(int(mapType))));
    m.insert(QStringLiteral("minMaxZoomPreference"), floats({1.0, 19.0}));
    m.insert(QStringLiteral("rotateGesturesEnabled"), false);
    m.insert(QStringLiteral("scrollGesturesEnabled"), true);
    m.insert(QStringLiteral("pitchGesturesEnabled"), true);
    m.insert(QStringLiteral("zoomGesturesEnabled"), true);
    m.insert(QStringLiteral("trackingMode"), QCborValue(qint64(0)));
    m.insert(QStringLiteral("myLocationEnabled"), false);
    m.insert(QStringLiteral("myLocationButtonEnabled"), false);
    m.insert(QStringLiteral("padding"), floats({5.0, 5.0, 5.0, 5.0}));
    return m;
}

} // namespace zenvoro
