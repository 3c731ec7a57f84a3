/*
 * Turns an instant into Julian centuries, from these the sun's declination and the equation of
 * time, and from the local hour angle its elevation and azimuth. sunPosition() only converts to
 * epoch milliseconds; sunPositionAtMs() does the work and keeps no state. Angles are in degrees
 * except where rad() has been applied for the trigonometric calls.
 */
#include "lib/utils/istiwa_sun_calculator.h"

#include <algorithm>
#include <cmath>

namespace zenvoro {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr qint64 kMsPerDay = 86400000;

double rad(double deg) { return deg * kPi / 180.0; }
double deg(double rad) { return rad * 180.0 / kPi; }

// Rounds toward minus infinity, where C++ division rounds toward zero. One millisecond before the
// epoch thus belongs to day -1 and has a time of day of 86399999 ms.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

double IstiwaSunCalculator::_norm360(double x)
{
    // fmod keeps the sign of its argument, so 360 is added and the result reduced again: -30 gives
    // 330.
    return std::fmod(std::fmod(x, 360.0) + 360.0, 360.0);
}

SunPosition IstiwaSunCalculator::sunPosition(const QDateTime& time, double latitude, double longitude)
{
    return sunPositionAtMs(time.toMSecsSinceEpoch(), latitude, longitude);
}

SunPosition IstiwaSunCalculator::sunPositionAtMs(qint64 ms, double latitude, double longitude)
{
    // 2440587.5 is the Julian date of the Unix epoch, and 2451545.0 is that of J2000.0, from which
    // t counts centuries.
    const double jd = double(ms) / double(kMsPerDay) + 2440587.5;
    const double t = (jd - 2451545.0) / 36525.0;

    const double l0 = _norm360(280.46646 + t * (36000.76983 + 0.0003032 * t));
    const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double mr = rad(m);
    const double omega = 125.04 - 1934.136 * t;
    const double eps = 23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - 0.001813 * t))) / 60.0) / 60.0
                       + 0.00256 * std::cos(rad(omega));
    const double c = std::sin(mr) * (1.914602 - t * (0.004817 + 0.000014 * t))
                     + std::sin(2 * mr) * (0.019993 - 0.000101 * t) + 0.000289 * std::sin(3 * mr);
    const double lambda = l0 + c - 0.00569 - 0.00478 * std::sin(rad(omega));
    const double delta = std::asin(std::sin(rad(eps)) * std::sin(rad(lambda)));

    const double y = std::pow(std::tan(rad(eps) / 2.0), 2);
    const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double l0r = rad(l0);
    const double eqTime = 4.0 * deg(y * std::sin(2 * l0r) - 2 * e * std::sin(mr) + 4 * e * y * std::sin(mr) * std::cos(2 * l0r)
                                    - 0.5 * y * y * std::sin(4 * l0r) - 1.25 * e * e * std::sin(2 * mr));

    // UTC clock fields of the instant.
    const qint64 msOfDay = ms - floorDiv(ms, kMsPerDay) * kMsPerDay;
    const double clockMinutes = double(msOfDay) / 60000.0;
    // True solar time in minutes; the sun covers one degree in four, with east longitudes
    // positive. At 12:00 UTC and 15° east, ignoring eqTime, this is 780, so h is 15: past solar
    // noon.
    double tst = std::fmod(clockMinutes + eqTime + 4.0 * longitude, 1440.0);
    if (tst < 0)
        tst += 1440.0;
    const double h = tst / 4.0 - 180.0;

    const double latr = rad(latitude);
    const double cosZ = std::clamp(std::sin(latr) * std::sin(delta) + std::cos(latr) * std::cos(delta) * std::cos(rad(h)), -1.0, 1.0);
    const double z = std::acos(cosZ);
    SunPosition out;
    out.elevationDeg = 90.0 - deg(z);
    const double sinZ = std::sin(z);
    // With the sun straight overhead or underfoot the azimuth is undefined and the next division
    // would be by almost zero, so it is reported as 0.
    if (sinZ == 0 || std::abs(sinZ) < 1e-6) {
        out.azimuthDeg = 0;
        return out;
    }
    const double q = std::clamp((std::sin(latr) * cosZ - std::sin(delta)) / (std::cos(latr) * sinZ), -1.0, 1.0);
    const double a = deg(std::acos(q));
    // acos cannot tell east from west, so the sign of the hour angle decides: for a = 60, the
    // afternoon gives 240 and the morning 120.
    out.azimuthDeg = h > 0 ? _norm360(a + 180.0) : _norm360(540.0 - a);
    return out;
}

} // namespace zenvoro
