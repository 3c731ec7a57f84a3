#pragma once
// The permission helper that asks the location platform directly and stores
// the answer through the manager's callback. A failed platform call reads as
// "unable to determine".
#include "lib/collaborators/location_permission_helper.h"

namespace zenvoro {

class PlatformLocationPermissionHelper : public LocationPermissionHelper {
public:
    // The process-wide one, the location manager's default.
    static PlatformLocationPermissionHelper& instance();
    Task<bool> checkLocationPermission(Callback onState) override;
    Task<bool> requestLocationPermission(bool userGesture, Callback onState) override;
};

} // namespace zenvoro
