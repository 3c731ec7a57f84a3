#pragma once
// The sun's azimuth and elevation for one instant and one place: the NOAA
// solar-calculator chain (after Meeus) evaluated at the exact instant, with no
// refraction correction. Pure; the sun-shadow mode calls it at most every 2 s.
#include <QDateTime>

namespace zenvoro {

struct SunPosition {
    double azimuthDeg = 0;   // clockwise from true north, [0, 360)
    double elevationDeg = 0; // geometric, [-90, 90]; negative at night
};

class IstiwaSunCalculator {
public:
    IstiwaSunCalculator() = delete;

    // `time` may be in any zone; only the instant counts.
    static SunPosition sunPosition(const QDateTime& time, double latitude, double longitude);
    // Same, from whole milliseconds since the Unix epoch (UTC).
    static SunPosition sunPositionAtMs(qint64 msSinceEpoch, double latitude, double longitude);
    // x wrapped into [0, 360).
    static double _norm360(double x);
};

} // namespace zenvoro
