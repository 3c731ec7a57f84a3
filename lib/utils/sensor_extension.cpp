/*
 * Angle arithmetic and spherical geometry as functions without state, callable in any order.
 * Bearings and angle differences are folded through positiveModulo, which keeps wrap-around at
 * north in one place. The great-circle functions take degrees, work in radians and convert angles
 * back on return.
 */
#include "lib/utils/sensor_extension.h"

#include <cmath>
#include <numbers>

namespace zenvoro {

namespace {
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kEarthRadiusM = 6378137.0;
} // namespace

double positiveModulo(double x, double m)
{
    // fmod keeps the sign of x: -30 modulo 360 gives -30, and adding m makes it 330.
    double r = std::fmod(x, m);
    if (r < 0)
        r += m;
    // fmod of a tiny negative can round up to m itself.
    if (r >= m)
        r -= m;
    return r;
}

QString bearingText(double degrees)
{
    // Tenths are counted whole, so that the fold sees the value as shown.
    const double tenths = positiveModulo(std::round(degrees * 10.0), 3600.0);
    return QString::number(tenths / 10.0, 'f', 1) + QStringLiteral("\u00B0");
}

double angleDifference(double a, double b)
{
    double m = positiveModulo(a - b, 360.0);
    // Shifts the fold to -180..180 before the sign is dropped: 350 and 10 give 340, then -20, then
    // 20.
    m = positiveModulo(m + 540.0, 360.0) - 180.0;
    return std::fabs(m);
}

double signedAngleDifference(double a, double b)
{
    const double m = positiveModulo(b - a, 360.0);
    return positiveModulo(m + 540.0, 360.0) - 180.0;
}

double lowPassHeading(std::optional<double> previous, double heading, double alpha)
{
    if (!previous)
        return positiveModulo(heading, 360.0);
    const double p = *previous * kDegToRad;
    const double x = heading * kDegToRad;
    // alpha is the weight of the new heading. Halfway between 350 and 10 this gives north, where
    // averaging the numbers would give 180.
    const double s = (1 - alpha) * std::sin(p) + alpha * std::sin(x);
    const double c = (1 - alpha) * std::cos(p) + alpha * std::cos(x);
    return positiveModulo(std::atan2(s, c) * kRadToDeg + 360.0, 360.0);
}

GeoPoint greatCircleInterpolate(double lat1, double lon1, double lat2, double lon2, double f)
{
    const double p1 = lat1 * kDegToRad, l1 = lon1 * kDegToRad;
    const double p2 = lat2 * kDegToRad, l2 = lon2 * kDegToRad;
    const double sdp = std::sin((p2 - p1) / 2), sdl = std::sin((l2 - l1) / 2);
    const double a = sdp * sdp + std::cos(p1) * std::cos(p2) * sdl * sdl;
    // Rounding can lift a just above 1 for opposite points; the max keeps the square root from
    // turning into NaN.
    const double delta = 2 * std::atan2(std::sqrt(a), std::sqrt(std::max(0.0, 1 - a)));
    // Nearly coincident points would divide by a sine close to zero, so they are interpolated
    // linearly. The limit is about 6 mm on the ground.
    if (delta < 1e-9)
        return {lat1 + (lat2 - lat1) * f, lon1 + (lon2 - lon1) * f};
    const double A = std::sin((1 - f) * delta) / std::sin(delta);
    const double B = std::sin(f * delta) / std::sin(delta);
    const double x = A * std::cos(p1) * std::cos(l1) + B * std::cos(p2) * std::cos(l2);
    const double y = A * std::cos(p1) * std::sin(l1) + B * std::cos(p2) * std::sin(l2);
    const double z = A * std::sin(p1) + B * std::sin(p2);
    // This longitude lies in -180..180, so neighbouring points of an arc over the 180th meridian
    // can differ by almost 360.
    return {std::atan2(z, std::sqrt(x * x + y * y)) * kRadToDeg, std::atan2(y, x) * kRadToDeg};
}

QList<GeoPoint> greatCirclePoints(double lat1, double lon1, double lat2, double lon2)
{
    QList<GeoPoint> points;
    points.reserve(65);
    for (int i = 0; i <= 64; ++i)
        points.append(greatCircleInterpolate(lat1, lon1, lat2, lon2, i / 64.0));
    return points;
}

double initialBearing(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad;
    const double dl = (lon2 - lon1) * kDegToRad;
    const double theta = std::atan2(std::sin(dl) * std::cos(p2),
                                    std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
    // atan2 answers in -180..180: due west along the equator is -90, folded to 270.
    return positiveModulo(theta * kRadToDeg + 360.0, 360.0);
}

double haversineDistance(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad;
    const double sdp = std::sin((p2 - p1) / 2), sdl = std::sin((lon2 - lon1) * kDegToRad / 2);
    const double a = sdp * sdp + std::cos(p1) * std::cos(p2) * sdl * sdl;
    // Twice the atan2 is the central angle in radians; a quarter of the equator comes to about
    // 10,019 km.
    return 2 * kEarthRadiusM * std::atan2(std::sqrt(a), std::sqrt(std::max(0.0, 1 - a)));
}

} // namespace zenvoro
