#pragma once
// What the screens need of the location manager: permission, service and
// position, and the refreshes they start.
#include "runtime/task.h"

#include <optional>
#include <utility>

namespace zenvoro {

class LocationAccess {
public:
    virtual ~LocationAccess() = default;
    virtual Task<void> checkPermission() = 0;
    virtual Task<void> requestLocationPermission() = 0;
    virtual Task<void> updateLocation() = 0;
    virtual bool permissionGranted() = 0;
    virtual bool serviceEnabled() = 0;
    // Latitude and longitude of the current fix, if there is one.
    virtual std::optional<std::pair<double, double>> position() = 0;
    virtual void refreshOnMapEntry() = 0;
    virtual void startCompassWatchdog() = 0;
    virtual bool isAccuracyUnreliable() = 0;
};

} // namespace zenvoro
