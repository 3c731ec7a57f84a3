/*
 * Keeps a granted flag and an error text in step with the device's location state. checkPermission
 * runs at construction and again on each authorisation change the manager signals; it looks at the
 * device-wide switch first and the authorisation second. A failure reported by the manager
 * replaces the text and leaves the flag as it was.
 */
#include "watch/location_permission_manager.h"
#include "watch/watch_keys.h"

namespace zenvoro::watch {

LocationPermissionManager::LocationPermissionManager(LocationService& locations, WatchEventLog* eventLog, QObject* parent)
    : QObject(parent), _locations(locations), _eventLog(eventLog)
{
    _locationManager = locations.createLocationManager(this);
    // Connected before the first check, because that check may ask for authorisation and the
    // answer arrives through this signal.
    connect(_locationManager, &LocationManager::didChangeAuthorization, this, &LocationPermissionManager::checkPermission);
    connect(_locationManager, &LocationManager::didFailWithError, this, &LocationPermissionManager::didFailWithError);
    checkPermission();
}

void LocationPermissionManager::checkPermission()
{
    if (!_locations.locationServicesEnabled()) {
        _isLocationPermissionGranted = false;
        _locationError = QStringLiteral("Location services are disabled. Please enable them in Settings.");
        emit changed();
        return;
    }
    switch (_locationManager->authorizationStatus()) {
    // Still undecided, so flag and text stay as they are; the answer brings checkPermission round
    // again.
    case AuthorizationStatus::NotDetermined:
        _locationManager->requestWhenInUseAuthorization();
        return;
    case AuthorizationStatus::Denied:
    case AuthorizationStatus::Restricted:
        _isLocationPermissionGranted = false;
        emit changed();
        // Null when no log was given or the log has since been destroyed.
        if (_eventLog)
            _eventLog->logEvent(kEventPermissionIssue);
        _locationError = QStringLiteral("Location access denied. Please enable location services in Settings.");
        emit changed();
        return;
    case AuthorizationStatus::AuthorizedAlways:
    case AuthorizationStatus::AuthorizedWhenInUse:
        _isLocationPermissionGranted = true;
        emit changed();
        return;
    }
}

void LocationPermissionManager::didFailWithError(const LocationError& error)
{
    _locationError = error.localizedDescription;
    emit changed();
}

} // namespace zenvoro::watch
