#pragma once
// Decides whether the watch may show the compass: reads the device's location
// services and the authorisation with a location manager of its own, and
// reports a refused permission to the watch's one event log.
#include "watch/platform/location_manager.h"
#include "watch/watch_event_log.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace zenvoro::watch {

class LocationPermissionManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLocationPermissionGranted READ isLocationPermissionGranted NOTIFY changed)
    Q_PROPERTY(QString locationError READ locationError NOTIFY changed)
public:
    // eventLog: the compass model's log; may be nullptr (nothing is logged).
    LocationPermissionManager(LocationService& locations, WatchEventLog* eventLog, QObject* parent = nullptr);

    bool isLocationPermissionGranted() const { return _isLocationPermissionGranted; }
    QString locationError() const { return _locationError.value_or(QString()); }
    bool hasLocationError() const { return _locationError.has_value(); }
    LocationManager* locationManager() const { return _locationManager; }

    Q_INVOKABLE void checkPermission();

signals:
    void changed();

private:
    void didFailWithError(const LocationError& error);
    bool _isLocationPermissionGranted = false;
    std::optional<QString> _locationError;
    LocationManager* _locationManager = nullptr;
    LocationService& _locations;
    QPointer<WatchEventLog> _eventLog;
};

} // namespace zenvoro::watch
