#pragma once
// The runtime permissions the app asks for: location (five states),
// notifications and app tracking. A request opens the system's prompt when
// the system still may ask, and answers the resulting state; asking again
// after a decision answers at once with the stored one. Requests may fail
// (throw when awaited). The desktop host simulates them, with a prompt drawn
// in its window (host/sim_permissions.cpp).
#include "lib/platform/location_platform.h"
#include "runtime/task.h"

#include <QString>

namespace zenvoro {

enum class NotificationPermissionStatus { notDetermined, denied, authorized, provisional };
enum class TrackingStatus { notDetermined, restricted, denied, authorized, notSupported };

inline bool isNotificationPermissionGranted(NotificationPermissionStatus s)
{
    return s == NotificationPermissionStatus::authorized || s == NotificationPermissionStatus::provisional;
}

inline QString notificationStatusName(NotificationPermissionStatus s)
{
    switch (s) {
    case NotificationPermissionStatus::notDetermined: return QStringLiteral("notDetermined");
    case NotificationPermissionStatus::denied: return QStringLiteral("denied");
    case NotificationPermissionStatus::authorized: return QStringLiteral("authorized");
    case NotificationPermissionStatus::provisional: return QStringLiteral("provisional");
    }
    return QStringLiteral("notDetermined");
}

inline QString trackingStatusName(TrackingStatus s)
{
    switch (s) {
    case TrackingStatus::notDetermined: return QStringLiteral("notDetermined");
    case TrackingStatus::restricted: return QStringLiteral("restricted");
    case TrackingStatus::denied: return QStringLiteral("denied");
    case TrackingStatus::authorized: return QStringLiteral("authorized");
    case TrackingStatus::notSupported: return QStringLiteral("notSupported");
    }
    return QStringLiteral("notDetermined");
}

class PermissionsPlatform {
public:
    virtual ~PermissionsPlatform() = default;

    // The current location permission, without asking.
    virtual Task<LocationPermission> checkLocationPermission() = 0;
    // Asks the user when the system still may (the prompt), else answers the
    // current state.
    virtual Task<LocationPermission> requestLocationPermission() = 0;

    virtual Task<NotificationPermissionStatus> notificationPermissionStatus() = 0;
    // Alert, badge and sound.
    virtual Task<NotificationPermissionStatus> requestNotificationPermission() = 0;

    virtual Task<TrackingStatus> trackingStatus() = 0;
    virtual Task<TrackingStatus> requestTrackingAuthorization() = 0;
};

} // namespace zenvoro
