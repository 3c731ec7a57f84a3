/*
 * Stateful filters, fed one sample at a time in order of arrival. The spike filter judges a
 * heading by its turn rate since the last accepted one, the window sorts its recent samples, and
 * the flag counts inputs that contradict it.
 */
#include "lib/utils/signal_filters.h"
#include "lib/utils/sensor_extension.h"

#include <algorithm>

namespace zenvoro {

HeadingSpikeFilter::HeadingSpikeFilter(double maxRateDegPerSec, int maxConsecutiveRejects, double goodAccuracyDeg,
                                       qint64 windowMs)
    : _maxRateDegPerSec(maxRateDegPerSec), _maxConsecutiveRejects(maxConsecutiveRejects),
      _goodAccuracyDeg(goodAccuracyDeg), _windowMs(windowMs)
{
}

void HeadingSpikeFilter::commit(std::optional<double> accuracy, qint64 timeMs, double heading)
{
    _lastHeading = heading;
    _lastTime = timeMs;
    _lastAccuracy = accuracy;
}

std::optional<double> HeadingSpikeFilter::accept(std::optional<double> accuracy, qint64 timeMs, double heading)
{
    if (!_lastHeading || !_lastTime) {
        commit(accuracy, timeMs, heading);
        return heading;
    }
    const qint64 dt = timeMs - *_lastTime;
    // Without a positive, recent time step there is no meaningful rate, so the sample becomes the
    // new reference.
    if (dt <= 0 || dt > _windowMs) {
        commit(accuracy, timeMs, heading);
        return heading;
    }
    // A missing or negative accuracy counts as bad.
    const bool previousBad = !_lastAccuracy || *_lastAccuracy < 0 || *_lastAccuracy > _goodAccuracyDeg;
    const bool newGood = accuracy && *accuracy >= 0 && *accuracy <= _goodAccuracyDeg;
    if (previousBad && newGood) {
        _rejectCount = 0;
        commit(accuracy, timeMs, heading);
        return heading;
    }
    const double rate = angleDifference(*_lastHeading, heading) / (double(dt) / 1000.0);
    // With the defaults, 60 degrees in 50 ms is exactly 1200 and passes; 61 is refused. Refused
    // samples are not committed, so the next is still measured from the last accepted heading.
    if (rate > _maxRateDegPerSec) {
        ++_rejectCount;
        if (_rejectCount <= _maxConsecutiveRejects)
            return std::nullopt;
    }
    _rejectCount = 0;
    commit(accuracy, timeMs, heading);
    return heading;
}

void HeadingSpikeFilter::reset()
{
    _lastHeading.reset();
    _lastAccuracy.reset();
    _lastTime.reset();
    _rejectCount = 0;
}

void MedianWindow::add(double sample)
{
    _samples.append(sample);
    while (_samples.size() > _capacity)
        _samples.removeFirst();
}

std::optional<double> MedianWindow::value() const
{
    if (_samples.size() < _capacity)
        return std::nullopt;
    // Sorts a copy, since _samples must stay in order of age for add() to drop the oldest.
    QList<double> sorted = _samples;
    std::sort(sorted.begin(), sorted.end());
    return sorted.at(sorted.size() / 2);
}

bool SustainedBool::update(bool input)
{
    if (input != _candidate) {
        _candidate = input;
        _count = 0;
    }
    // One agreeing input clears the run: with four required, three opposite inputs, one agreeing
    // and one opposite leave the count at 1.
    if (input == _value) {
        _count = 0;
        return false;
    }
    if (++_count >= _required) {
        _value = input;
        _count = 0;
        return true;
    }
    return false;
}

void SustainedBool::reset()
{
    _value = false;
    _candidate = false;
    _count = 0;
}

} // namespace zenvoro
