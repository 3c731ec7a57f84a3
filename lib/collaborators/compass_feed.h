#pragma once
// The compass readings and the qibla bearing as the compass page sees them.
#include "runtime/stream.h"

#include <QString>
#include <functional>
#include <optional>

namespace zenvoro {

class CompassFeed {
public:
    struct Reading {
        std::optional<double> heading;
        // Runs the compass health tracking for this reading.
        std::function<void()> trackAnomalies;
    };
    virtual ~CompassFeed() = default;
    virtual Subscription listen(std::function<void(const Reading&)> onReading, std::function<void(const QString& error)> onError) = 0;
    // The text of the sensor's error when no reading has come since it
    // (it came before the caller listened).
    virtual std::optional<QString> currentError() { return std::nullopt; }
    virtual double filterHeading(double heading) = 0;
    virtual void resetHeadingFilter() = 0;
    virtual double declination() = 0;
    // Bearing of the qibla from the current or stored position; absent
    // while there is neither.
    virtual std::optional<double> degreeOfQibla() = 0;
    // Called whenever the position (and so the bearing) may have changed.
    virtual Subscription listenPosition(std::function<void()> onChange) = 0;
};

} // namespace zenvoro
