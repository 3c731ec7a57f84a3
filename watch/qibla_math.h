#pragma once
// The watch's qibla geometry: the initial great-circle bearing to the Kaaba
// and the alignment test, which works on the difference modulo 360 so that a
// bearing in -180..180 and a heading in 0..360 compare correctly.
#include "watch/platform/location_types.h"

namespace zenvoro::watch {

struct QiblaMath {
    static constexpr double kPi = 3.141592653589793;
    static constexpr double kToleranceDegrees = 5.0;
    static constexpr Coordinate kKaaba{21.4225, 39.8262};

    // Degrees clockwise from true north, in -180..180.
    static double bearing(Coordinate from, Coordinate to = kKaaba);
    // d = fmod(|heading - bearing|, 360); pointing when d < 5 or d > 355.
    static bool isPointing(double heading, double bearing);
    // A true heading the platform marks as invalid (negative) or that is no number.
    static bool isValidHeading(double trueHeading);
};

} // namespace zenvoro::watch
