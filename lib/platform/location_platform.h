#pragma once
// The device's position, location permission and location-service state.
// The desktop host simulates them (host/sim_location.cpp).
#include "lib/models/position.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace zenvoro {

enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

inline bool isLocationPermissionGranted(LocationPermission p)
{
    return p == LocationPermission::whileInUse || p == LocationPermission::always;
}

inline QString locationPermissionName(LocationPermission p)
{
    switch (p) {
    case LocationPermission::denied: return QStringLiteral("denied");
    case LocationPermission::deniedForever: return QStringLiteral("deniedForever");
    case LocationPermission::whileInUse: return QStringLiteral("whileInUse");
    case LocationPermission::always: return QStringLiteral("always");
    case LocationPermission::unableToDetermine: break;
    }
    return QStringLiteral("unableToDetermine");
}

enum class LocationServiceStatus { enabled, disabled };

enum class LocationAccuracy { lowest, low, medium, high, best };

// What a position stream should deliver: the accuracy asked for, and the
// smallest move in metres worth an update.
struct LocationSettings {
    LocationAccuracy accuracy = LocationAccuracy::best;
    int distanceFilter = 0;
};

class LocationPlatform {
public:
    virtual ~LocationPlatform() = default;

    virtual Task<bool> isLocationServiceEnabled() = 0;
    virtual Stream<LocationServiceStatus> serviceStatusStream() = 0;

    // The current permission, without asking the user.
    virtual Task<LocationPermission> checkPermission() = 0;
    // Asks the user when the system still may; answers the resulting state.
    virtual Task<LocationPermission> requestPermission() = 0;

    // A one-shot fix with default settings; fails (throws when awaited) when
    // no fix can be had.
    virtual Task<Position> getCurrentPosition() = 0;
    // The platform's last known position, if any.
    virtual Task<std::optional<Position>> getLastKnownPosition() = 0;
    // Fixes as the device moves; errors arrive on the stream.
    virtual Stream<Position> positionStream(const LocationSettings& settings) = 0;
};

} // namespace zenvoro
