#pragma once
// Small filters for sensor signals: the heading spike filter used before the
// map turns its camera, and the median window and sustained flag used by the
// magnetic-interference detector.
#include <QList>
#include <optional>

namespace zenvoro {

// Drops heading turns that are faster than a device can turn; a recovering
// compass (bad accuracy followed by good) may jump, and the third fast sample
// in a row is believed.
class HeadingSpikeFilter {
public:
    HeadingSpikeFilter(double maxRateDegPerSec = 1200, int maxConsecutiveRejects = 2, double goodAccuracyDeg = 25,
                       qint64 windowMs = 300);

    // Times in milliseconds. Answers the heading when accepted, none otherwise.
    std::optional<double> accept(std::optional<double> accuracy, qint64 timeMs, double heading);
    void reset();

    int rejectCount() const { return _rejectCount; }

private:
    void commit(std::optional<double> accuracy, qint64 timeMs, double heading);

    double _maxRateDegPerSec;
    int _maxConsecutiveRejects;
    double _goodAccuracyDeg;
    qint64 _windowMs;
    std::optional<double> _lastHeading;
    std::optional<double> _lastAccuracy;
    std::optional<qint64> _lastTime;
    int _rejectCount = 0;
};

// The median of the last `capacity` samples; absent until the window is full.
class MedianWindow {
public:
    explicit MedianWindow(int capacity = 7) : _capacity(capacity) {}
    void add(double sample);
    std::optional<double> value() const;
    void reset() { _samples.clear(); }
    int count() const { return int(_samples.size()); }

private:
    int _capacity;
    QList<double> _samples;
};

// A flag that flips only after `required` consecutive inputs opposite to it.
class SustainedBool {
public:
    explicit SustainedBool(int required = 4) : _required(required) {}
    // Answers true when this input flipped the value.
    bool update(bool input);
    void reset();
    bool value() const { return _value; }

private:
    int _required;
    bool _value = false;
    bool _candidate = false;
    int _count = 0;
};

} // namespace zenvoro
