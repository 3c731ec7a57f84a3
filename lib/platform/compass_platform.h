#pragma once
// Compass heading events and raw magnetometer samples. Headings are in
// degrees clockwise from true north. The desktop host simulates both
// (host/sim_compass.cpp).
#include "runtime/stream.h"

#include <optional>

namespace zenvoro {

// One compass reading. Each value may be absent; an accuracy of -1 from the
// sensor means "no accuracy" and arrives as absent.
struct CompassEvent {
    std::optional<double> heading;
    std::optional<double> headingForCameraMode;
    std::optional<double> accuracy; // degrees
    // Stamped by LocationManager when it relays the event: equal serials are
    // the same event seen twice (a view rebuilt for the same reading).
    quint64 serial = 0;
};

// One magnetometer sample, microtesla.
struct MagnetometerEvent {
    double x = 0;
    double y = 0;
    double z = 0;
};

class CompassPlatform {
public:
    virtual ~CompassPlatform() = default;
    // False on a device without a compass: its heading stream never delivers.
    virtual bool hasCompass() const { return true; }
    // Runs while it has listeners.
    virtual Stream<CompassEvent> compassEvents() = 0;
    // Samples about every samplingPeriodUs microseconds while listened to.
    virtual Stream<MagnetometerEvent> magnetometerEvents(qint64 samplingPeriodUs) = 0;
};

} // namespace zenvoro
