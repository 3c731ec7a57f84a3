#pragma once
// Decides "the device points at the qibla" from (bearing, heading) pairs:
// entered below 3 degrees, kept below 5, and for the first 400 ms after
// entering kept while the difference stays within 20 degrees. Remembers the
// largest miss since the last haptic pulse.
#include <QString>
#include <cmath>
#include <limits>
#include <optional>

namespace zenvoro {

class QiblaFoundGate {
public:
    QiblaFoundGate(double enterDeg = 3, double hysteresisDeg = 2, qint64 holdWindowMs = 400, double holdMaxDeg = 20);

    // tag only labels diagnostics ("compass" or "map").
    bool evaluate(const QString& tag, double qiblaBearing, double heading);
    void noteVibrated() { peakDelta = 0; }
    // Forgets the direction: the next evaluation enters afresh (below the
    // entry threshold, without the hold window). The largest miss since the
    // last pulse is kept.
    void reset();
    // How often the gate was made to forget: a decision taken before a
    // reset no longer stands, so one applied later (after the frame) is
    // dropped when this changed in between.
    int resets() const { return _resets; }

    const double enterDeg;
    const double hysteresisDeg;
    const qint64 holdWindowMs;
    const double holdMaxDeg;

    bool found = false;
    std::optional<qint64> enteredAt; // monotonic ms
    double previousDelta = std::numeric_limits<double>::quiet_NaN();
    int holdCount = 0;
    double peakDelta = 0;
    double lastDelta = std::numeric_limits<double>::quiet_NaN();

private:
    int _resets = 0;
};

} // namespace zenvoro
