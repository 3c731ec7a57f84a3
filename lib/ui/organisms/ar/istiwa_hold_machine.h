#pragma once
// The rules of the sun-shadow mode, apart from the view: the frame gate and
// shadow hysteresis, the 2 s sun-position cache, and the hold that verifies
// the qibla once the user has held still for two seconds while aligned, with
// a shadow in view and the sun high enough. Every interval is measured on the
// monotonic clock, so a change of the wall clock neither stalls nor shortens
// a hold.
#include "lib/utils/istiwa_sun_calculator.h"

#include <QDateTime>
#include <optional>

namespace zenvoro {

// At most one analysed frame per 300 ms; two present readings in a row make a
// shadow present, two absent ones clear it.
class IstiwaShadowGate {
public:
    static constexpr qint64 kFrameGapMs = 300;
    bool takeFrame(qint64 monotonicMs);
    void onReading(bool present);
    bool shadowPresent() const { return _score >= 2; }
    int score() const { return _score; }
    void reset();

private:
    std::optional<qint64> _lastFrameAt;
    int _score = 0;
};

// The sun position for the user's place, computed at most every 2 s.
class IstiwaSunCache {
public:
    static constexpr qint64 kReuseMs = 2000;
    // Nothing without a fix.
    std::optional<SunPosition> current(qint64 monotonicMs, const QDateTime& now, bool hasFix, double latitude, double longitude);
    int computations() const { return _computations; }

private:
    std::optional<SunPosition> _sun;
    qint64 _computedAt = 0;
    int _computations = 0;
};

struct IstiwaHoldInput {
    bool hasReading = false;
    bool aligned = false;
    double accuracy = -1;
    std::optional<double> sunElevationDeg;
    bool shadowPresent = false;
    bool routeCurrent = true;
    bool capturing = false;

    // Every hold condition but the route and the capture.
    bool ready() const;
};

class IstiwaHoldMachine {
public:
    static constexpr qint64 kTickMs = 90;
    static constexpr qint64 kHoldMs = 2000;
    static constexpr qint64 kGapMs = 150;   // longer gaps do not count as held time
    static constexpr qint64 kGraceMs = 450; // a hold survives failed ticks this long

    enum class Outcome { None, SecondTick, Completed };
    Outcome onTick(qint64 monotonicMs, const IstiwaHoldInput& in);

    double holdProgress() const { return _holdProgress; }
    bool holding() const { return _holdStart.has_value(); }
    bool latched() const { return _latched; }
    void resetDwell();

private:
    std::optional<qint64> _holdStart;
    std::optional<qint64> _lastHoldTick;
    double _holdProgress = 0;
    int _secondsTicked = 0;
    bool _latched = false;
};

// Where an upright stick's shadow must fall relative to the direction the
// camera faces, clockwise, in (-180, 180].
double istiwaShadowDeg(double qiblaBearing, double heading);

} // namespace zenvoro
