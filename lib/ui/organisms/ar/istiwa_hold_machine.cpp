/*
 * Applies the timing rules of the sun-shadow mode to times passed in by the caller. The gate's
 * shadow flag and the cached sun height become parts of an IstiwaHoldInput, which onTick() turns
 * into a growing hold, a tick per full second and one completion.
 */
#include "lib/ui/organisms/ar/istiwa_hold_machine.h"

#include <algorithm>
#include <cmath>

namespace zenvoro {

bool IstiwaShadowGate::takeFrame(qint64 now)
{
    // Refused frames leave the time alone: of frames at 0, 200 and 310 ms, the first and third
    // pass.
    if (_lastFrameAt && now - *_lastFrameAt < kFrameGapMs)
        return false;
    _lastFrameAt = now;
    return true;
}

// The cap of 3 lets a steady shadow survive one absent reading (2) but not two (1).
void IstiwaShadowGate::onReading(bool present) { _score = std::clamp(_score + (present ? 1 : -1), 0, 3); }

void IstiwaShadowGate::reset()
{
    _score = 0;
    _lastFrameAt.reset();
}

std::optional<SunPosition> IstiwaSunCache::current(qint64 monotonicMs, const QDateTime& now, bool hasFix, double latitude,
                                                   double longitude)
{
    if (!hasFix)
        return std::nullopt;
    // The place is not compared, so a new position takes effect once the cached value is over 2 s
    // old.
    if (_sun && monotonicMs - _computedAt <= kReuseMs && monotonicMs >= _computedAt)
        return _sun;
    _sun = IstiwaSunCalculator::sunPosition(now.toUTC(), latitude, longitude);
    _computedAt = monotonicMs;
    ++_computations;
    return _sun;
}

bool IstiwaHoldInput::ready() const
{
    return hasReading && aligned && accuracy >= 0 && accuracy <= 30 && sunElevationDeg && *sunElevationDeg >= 5 && shadowPresent;
}

void IstiwaHoldMachine::resetDwell()
{
    _holdStart.reset();
    _holdProgress = 0;
}

IstiwaHoldMachine::Outcome IstiwaHoldMachine::onTick(qint64 now, const IstiwaHoldInput& in)
{
    if (_latched) {
        // Re-armed only once alignment or the shadow has been lost.
        if (!in.hasReading || !in.aligned || !in.shadowPresent)
            _latched = false;
        resetDwell();
        return Outcome::None;
    }
    if (in.ready() && in.routeCurrent && !in.capturing) {
        if (!_holdStart) {
            _holdStart = now;
            _secondsTicked = 0;
        } else if (_lastHoldTick && now - *_lastHoldTick > kGapMs) {
            // Moves the start by the gap: start 0, last good tick 900 and now 1300 give start 400,
            // so 900 ms stay held.
            _holdStart = std::min(*_holdStart + (now - *_lastHoldTick), now);
        }
        _lastHoldTick = now;
        const qint64 elapsed = now - *_holdStart;
        _holdProgress = std::clamp(double(elapsed) / kHoldMs, 0.0, 1.0);
        if (elapsed < kHoldMs) {
            const int seconds = int(elapsed / 1000);
            if (seconds > _secondsTicked) {
                _secondsTicked = seconds;
                return Outcome::SecondTick;
            }
            return Outcome::None;
        }
        _latched = true;
        resetDwell();
        return Outcome::Completed;
    }
    if (!_holdStart)
        return Outcome::None;
    // Within the grace time the progress stands still instead of falling to 0.
    if (_lastHoldTick && now - *_lastHoldTick <= kGraceMs)
        return Outcome::None;
    resetDwell();
    return Outcome::None;
}

double istiwaShadowDeg(double qiblaBearing, double heading)
{
    auto mod = [](double x) { return std::fmod(std::fmod(x, 360.0) + 360.0, 360.0); };
    // The shadow points away from the qibla, hence the 180. Qibla 150 and heading 100 give 330 -
    // 100 = 230, which wraps to -130.
    double d = mod(mod(qiblaBearing + 180.0) - heading);
    if (d > 180.0)
        d -= 360.0;
    return d;
}

} // namespace zenvoro
