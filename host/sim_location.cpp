// Simulated position, location permission and location service.
//   --location LAT,LON                 where the device stands (default Istanbul)
//   --set location_permission=granted|denied|denied_forever|ask
//                                      "ask" answers not determined until the
//                                      app asks, then grants
//   --set location_service=on|off
//   --set fix_delay=MS                 how long a fix takes (default 150); 0
//                                      for measurements without the wait
#include "host/simulated_platform.h"
#include "lib/platform/location_platform.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/task.h"

#include <stdexcept>

namespace zenvoro::host {

namespace {

constexpr qint64 kDefaultFixDelayMs = 150;

class SimLocation : public QObject, public LocationPlatform {
public:
    explicit SimLocation(const HostOptions& o)
    {
        if (o.latitude && o.longitude)
            _position = Position{*o.latitude, *o.longitude};
        const QString perm = o.value(QStringLiteral("location_permission"));
        if (perm == QLatin1String("denied"))
            _permission = LocationPermission::denied;
        else if (perm == QLatin1String("denied_forever"))
            _permission = LocationPermission::deniedForever;
        else if (perm == QLatin1String("ask"))
            _permission = LocationPermission::denied, _askGrants = true;
        else
            _permission = LocationPermission::whileInUse;
        _serviceOn = o.value(QStringLiteral("location_service")) != QLatin1String("off");
        bool ok = false;
        const qint64 fixDelay = o.value(QStringLiteral("fix_delay")).toLongLong(&ok);
        if (ok && fixDelay >= 0)
            _fixDelayMs = fixDelay;

        _positions.setOnListen([this] {
            // A fresh subscriber gets the current fix shortly after it listens.
            _streamTimer.start(_fixDelayMs, [this] {
                if (_serviceOn && isLocationPermissionGranted(_permission))
                    _positions.add(_position);
            });
        });
        _positions.setOnCancel([this] { _streamTimer.cancel(); });
    }

    Task<bool> isLocationServiceEnabled() override { return Task<bool>::fromValue(_serviceOn); }
    Stream<LocationServiceStatus> serviceStatusStream() override { return _status.stream(); }

    Task<LocationPermission> checkPermission() override { return Task<LocationPermission>::fromValue(_permission); }

    Task<LocationPermission> requestPermission() override
    {
        if (_askGrants && _permission == LocationPermission::denied) {
            _permission = LocationPermission::whileInUse;
            _askGrants = false;
        }
        return Task<LocationPermission>::fromValue(_permission);
    }

    Task<Position> getCurrentPosition() override
    {
        co_await bindTo(this);
        co_await delay(_fixDelayMs);
        if (!_serviceOn)
            throw std::runtime_error("location service disabled");
        if (!isLocationPermissionGranted(_permission))
            throw std::runtime_error("location permission denied");
        co_return _position;
    }

    Task<std::optional<Position>> getLastKnownPosition() override
    {
        if (!_serviceOn || !isLocationPermissionGranted(_permission))
            return Task<std::optional<Position>>::fromValue(std::nullopt);
        return Task<std::optional<Position>>::fromValue(_position);
    }

    Stream<Position> positionStream(const LocationSettings&) override { return _positions.stream(); }

private:
    Position _position{41.0082, 28.9784};
    LocationPermission _permission = LocationPermission::whileInUse;
    bool _askGrants = false;
    bool _serviceOn = true;
    qint64 _fixDelayMs = kDefaultFixDelayMs;
    StreamController<LocationServiceStatus> _status;
    StreamController<Position> _positions;
    Timer _streamTimer;
};

const bool registered = SimulatedPlatform::registerInstaller("location", [](SimulatedPlatform& p, Host& host) {
    auto* sim = p.keep(std::make_unique<SimLocation>(p.options()));
    host.provide<LocationPlatform>(sim);
});

} // namespace

} // namespace zenvoro::host
