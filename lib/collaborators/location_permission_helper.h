#pragma once
// The permission helper's two location calls. Each receives the callback that
// stores the new state in the location manager.
#include "lib/platform/location_platform.h"
#include "runtime/task.h"

#include <functional>

namespace zenvoro {

class LocationPermissionHelper {
public:
    using Callback = std::function<void(LocationPermission permission, bool granted)>;
    virtual ~LocationPermissionHelper() = default;
    virtual Task<bool> checkLocationPermission(Callback onState) = 0;
    virtual Task<bool> requestLocationPermission(bool userGesture, Callback onState) = 0;
};

} // namespace zenvoro
