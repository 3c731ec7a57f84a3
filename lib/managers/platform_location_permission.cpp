/*
 * Turns the location platform's answer into a permission state and a yes or no. Both methods start
 * from unableToDetermine, let the platform call overwrite it, and hand the state to onState before
 * returning; they differ only in whether they await checkPermission() or requestPermission().
 */
#include "lib/managers/platform_location_permission.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

namespace zenvoro {

PlatformLocationPermissionHelper& PlatformLocationPermissionHelper::instance()
{
    static PlatformLocationPermissionHelper helper;
    return helper;
}

Task<bool> PlatformLocationPermissionHelper::checkLocationPermission(Callback onState)
{
    LocationPermission p = LocationPermission::unableToDetermine;
    if (auto* loc = platform<LocationPlatform>()) {
        try {
            p = co_await loc->checkPermission();
        } catch (...) {
            log::d(QStringLiteral("[Location] permission check failed: ") + describeException(std::current_exception()));
        }
    }
    // Reached on every path: without a platform, or after a throw, p still holds its starting
    // value and onState is called with that.
    const bool granted = isLocationPermissionGranted(p);
    onState(p, granted);
    co_return granted;
}

// The gesture flag is left unnamed because nothing here depends on it.
Task<bool> PlatformLocationPermissionHelper::requestLocationPermission(bool, Callback onState)
{
    LocationPermission p = LocationPermission::unableToDetermine;
    if (auto* loc = platform<LocationPlatform>()) {
        try {
            p = co_await loc->requestPermission();
        } catch (...) {
            log::d(QStringLiteral("[Location] permission request failed: ") + describeException(std::current_exception()));
        }
    }
    const bool granted = isLocationPermissionGranted(p);
    onState(p, granted);
    co_return granted;
}

} // namespace zenvoro
