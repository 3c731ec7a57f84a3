#pragma once
// A location manager of the watch: authorisation, fixes and heading samples.
// Each model owns one; they all read the same device. Signals stand in for
// the delegate callbacks and arrive on the main thread.
#include "watch/platform/location_types.h"

#include <QList>
#include <QObject>

namespace zenvoro::watch {

class LocationManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LocationManager() override = default;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    virtual void requestWhenInUseAuthorization() = 0;
    virtual void startUpdatingLocation() = 0;
    virtual void startUpdatingHeading() = 0;
    // Best accuracy and no distance filter are the only settings the watch uses.
    virtual void setDesiredAccuracyBest() {}
    virtual void setDistanceFilterNone() {}

signals:
    void didChangeAuthorization();
    void didUpdateLocations(const QList<zenvoro::watch::Coordinate>& locations);
    void didUpdateHeading(const zenvoro::watch::HeadingSample& heading);
    void didFailWithError(const zenvoro::watch::LocationError& error);
};

// Device-wide location facts and the factory of managers.
class LocationService {
public:
    virtual ~LocationService() = default;
    virtual bool locationServicesEnabled() const = 0;
    // The caller owns the manager (give it a parent).
    virtual LocationManager* createLocationManager(QObject* parent) = 0;
};

} // namespace zenvoro::watch
