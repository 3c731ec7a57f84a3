/*
 * Turns a stream of bearing and heading pairs into a steady yes or no. Each evaluation measures
 * the angle between the two, picks a threshold from the state the previous one left, and stores
 * the new state, so the answer depends on call history and timing.
 */
#include "lib/utils/qibla_found_gate.h"
#include "lib/utils/sensor_extension.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <algorithm>

namespace zenvoro {

QiblaFoundGate::QiblaFoundGate(double enterDeg, double hysteresisDeg, qint64 holdWindowMs, double holdMaxDeg)
    : enterDeg(enterDeg), hysteresisDeg(hysteresisDeg), holdWindowMs(holdWindowMs), holdMaxDeg(holdMaxDeg)
{
}

void QiblaFoundGate::reset()
{
    found = false;
    enteredAt.reset();
    holdCount = 0;
    previousDelta = std::numeric_limits<double>::quiet_NaN();
    lastDelta = std::numeric_limits<double>::quiet_NaN();
    ++_resets;
}

bool QiblaFoundGate::evaluate(const QString& tag, double qiblaBearing, double heading)
{
    const qint64 now = Clock::instance().monotonicMs();
    const double d = angleDifference(qiblaBearing, heading);
    lastDelta = d;
    // A NaN difference leaves the old peak standing, because std::max answers its first argument
    // when the comparison fails.
    peakDelta = std::max(peakDelta, d);

    const double threshold = found ? enterDeg + hysteresisDeg : enterDeg;
    bool decision = d < threshold;
    // With the defaults, a 12 degree miss holds at 300 ms after entry but not at 400. A hold
    // leaves enteredAt alone, so it cannot prolong itself.
    if (found && !decision && d <= holdMaxDeg && enteredAt && now - *enteredAt < holdWindowMs) {
        ++holdCount;
        decision = true;
    }
    if (decision != found) {
        found = decision;
        if (found) {
            enteredAt = now;
            holdCount = 0;
        }
        log::d(QStringLiteral("[QiblaGate:%1] %2 at delta %3").arg(tag, QString::fromLatin1(found ? "found" : "lost")).arg(d, 0, 'f', 1));
    }
    previousDelta = d;
    return decision;
}

} // namespace zenvoro
