// Simulated position and location service.
//   --location LAT,LON                 where the device stands (default Istanbul)
//   --set fix_delay=MS                 how long the device takes to find its
//                                      position (default 150 ms; 0 for
//                                      measurements without the wait)
// The permission and the service switch are the shared simulated state
// (host/sim_permission_state.h: location_permission, location_service,
// after_settings); the permission prompt is sim_permissions.cpp.
#include "host/sim_permission_state.h"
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
    SimLocation(const HostOptions& o, SimPermissionState& state) : _state(state)
    {
        if (const auto fixDelay = o.whole(QStringLiteral("fix_delay"))) {
            _fixDelayMs = *fixDelay;
            _lastKnown = false; // a device still finding its position knows none yet
        }
        if (o.latitude && o.longitude)
            _position = Position{*o.latitude, *o.longitude};
        QObject::connect(&_state, &SimPermissionState::serviceChanged, this, [this](bool on) {
            _status.add(on ? LocationServiceStatus::enabled : LocationServiceStatus::disabled);
            if (on)
                deliverSoon();
        });
        QObject::connect(&_state, &SimPermissionState::locationChanged, this, [this] {
            // Access taken away while fixes are being delivered: the stream
            // reports it, as the phone's does.
            if (!isLocationPermissionGranted(_state.location()) && _positions.hasListener())
                _positions.addError(StreamError{QStringLiteral("PERMISSION_DENIED"), QStringLiteral("location permission revoked")});
            deliverSoon();
        });

        // A fresh subscriber gets the current fix shortly after it listens.
        _positions.setOnListen([this] { deliverSoon(); });
        _positions.setOnCancel([this] { _streamTimer.cancel(); });
    }

    Task<bool> isLocationServiceEnabled() override { return Task<bool>::fromValue(_state.serviceOn()); }
    Stream<LocationServiceStatus> serviceStatusStream() override { return _status.stream(); }

    Task<LocationPermission> checkPermission() override { return Task<LocationPermission>::fromValue(_state.location()); }

    // Without the prompt (that is the permissions platform's): the state as it is.
    Task<LocationPermission> requestPermission() override { return Task<LocationPermission>::fromValue(_state.location()); }

    Task<Position> getCurrentPosition() override
    {
        co_await bindTo(this);
        co_await delay(_fixDelayMs);
        if (!_state.serviceOn())
            throw std::runtime_error("location service disabled");
        if (!isLocationPermissionGranted(_state.location()))
            throw std::runtime_error("location permission denied");
        _lastKnown = true;
        co_return _position;
    }

    Task<std::optional<Position>> getLastKnownPosition() override
    {
        if (!_lastKnown || !_state.serviceOn() || !isLocationPermissionGranted(_state.location()))
            return Task<std::optional<Position>>::fromValue(std::nullopt);
        return Task<std::optional<Position>>::fromValue(_position);
    }

    Stream<Position> positionStream(const LocationSettings&) override { return _positions.stream(); }

private:
    void deliverSoon()
    {
        if (!_positions.hasListener())
            return;
        _streamTimer.start(_fixDelayMs, [this] {
            if (_state.serviceOn() && isLocationPermissionGranted(_state.location())) {
                _lastKnown = true;
                _positions.add(_position);
            }
        });
    }

    SimPermissionState& _state;
    qint64 _fixDelayMs = kDefaultFixDelayMs;
    Position _position{41.0082, 28.9784};
    StreamController<LocationServiceStatus> _status;
    StreamController<Position> _positions;
    Timer _streamTimer;
    bool _lastKnown = true;
};

const bool registered = SimulatedPlatform::registerInstaller("location", [](SimulatedPlatform& p, Host& host) {
    auto* sim = p.keep(std::make_unique<SimLocation>(p.options(), SimPermissionState::of(p, host)));
    host.provide<LocationPlatform>(sim);
});

} // namespace

} // namespace zenvoro::host
