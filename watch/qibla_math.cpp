/*
 * Computes the direction from one coordinate to another and tests whether a heading matches it,
 * using pure functions without state.
 */
#include "watch/qibla_math.h"
#include <cmath>

namespace zenvoro::watch {

double QiblaMath::bearing(Coordinate from, Coordinate to)
{
    const double rad = kPi / 180.0;
    const double phi1 = from.latitude * rad;
    const double phi2 = to.latitude * rad;
    const double dLambda = to.longitude * rad - from.longitude * rad;
    // atan2 takes the eastward part first and the northward part second, which makes the angle
    // clockwise from north. From 41.0082, 28.9784 to the default target it gives about 151.6; for
    // two equal points it gives 0.
    const double theta = std::atan2(std::sin(dLambda) * std::cos(phi2),
                                    std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
    return theta * 180.0 / kPi;
}

bool QiblaMath::isPointing(double heading, double bearing)
{
    // Heading 358 and bearing 2 differ by 356, which is above 355 and so counts as pointing. A
    // difference of exactly 5 does not.
    const double d = std::fmod(std::fabs(heading - bearing), 360.0);
    return d < kToleranceDegrees || d > 360.0 - kToleranceDegrees;
}

bool QiblaMath::isValidHeading(double trueHeading) { return std::isfinite(trueHeading) && trueHeading >= 0; }

} // namespace zenvoro::watch
