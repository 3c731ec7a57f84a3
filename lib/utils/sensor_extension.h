#pragma once
// Angles and great circles, in degrees; bearings and headings clockwise from
// north. "x modulo 360" is always the remainder in [0, 360).
#include <QList>
#include <QString>
#include <optional>

namespace zenvoro {

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

// x modulo m with the sign of m (a value in [0, m) for m > 0).
double positiveModulo(double x, double m);

// A bearing as the app shows it: one decimal and the degree sign, rounded
// before it is folded into [0, 360), so 359.95 reads "0.0°", never "360.0°".
// Every view that shows a bearing in degrees takes its text from here.
QString bearingText(double degrees);

// Unsigned smallest difference of two angles, in [0, 180].
double angleDifference(double a, double b);
// Signed difference from a to b, in [-180, 180); positive when b lies
// clockwise of a. Opposite directions give -180.
double signedAngleDifference(double a, double b);
// Circular low-pass: averages on the unit circle so that it crosses north
// without a jump. No previous value: the new heading modulo 360.
double lowPassHeading(std::optional<double> previous, double heading, double alpha);

// The point at fraction f of the great-circle arc between two points.
GeoPoint greatCircleInterpolate(double lat1, double lon1, double lat2, double lon2, double f);
// The 65 points at fractions i/64, i = 0..64, from start to end.
QList<GeoPoint> greatCirclePoints(double lat1, double lon1, double lat2, double lon2);

// Initial great-circle bearing from one point to another, in [0, 360).
double initialBearing(double lat1, double lon1, double lat2, double lon2);
// Haversine distance in metres on a sphere of radius 6,378,137 m.
double haversineDistance(double lat1, double lon1, double lat2, double lon2);

} // namespace zenvoro
