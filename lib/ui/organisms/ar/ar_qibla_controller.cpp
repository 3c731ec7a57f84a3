#include "lib/ui/organisms/ar/ar_qibla_controller.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/location_manager.h"
#include "lib/platform/host.h"
#include "lib/utils/qibla_declination.h"
#include "lib/utils/sensor_extension.h"
#include "runtime/log.h"

#include <cmath>

namespace zenvoro {

ArQiblaController::ArQiblaController(LocationManager& location, QiblaHeldSink* held, QObject* parent)
    : QObject(parent), _location(location), _held(held)
{
}

ArQiblaController::~ArQiblaController() { dispose(); }

double ArQiblaController::qiblaBearing() const { return _location.degreeOfQibla(); }

double ArQiblaController::headingPublishDeg()
{
    if (!_headingPublishDeg)
        _headingPublishDeg = RemoteConfigHelper::instance().getInt(QStringLiteral("ar_heading_publish_centideg")) / 100.0;
    return *_headingPublishDeg;
}

double ArQiblaController::signedDelta(double heading, double qibla)
{
    double d = positiveModulo(qibla - heading, 360);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

bool ArQiblaController::nextAligned(bool wasAligned, double relDeg)
{
    const double a = std::abs(relDeg);
    return wasAligned ? a <= kAlignExitDeg : a <= kAlignEnterDeg;
}

void ArQiblaController::start()
{
    if (_started || _disposed)
        return;
    _started = true;
    if (!_location.hasFix())
        detach(_location.ensureLocationForAr(), QStringLiteral("[AR] location"));
    if (!platform<CompassPlatform>())
        return; // no compass: nothing is ever published
    connect(&_location, &LocationManager::compassFailed, this, &ArQiblaController::_onHeadingLost);
    _subscription = _location.compassEvents().listen(
        [this](const CompassEvent& e) { handleEvent(e); },
        [](const StreamError& error) { log::d(QStringLiteral("[AR] compass error: %1").arg(error.message)); });
}

// The sensor failed: nothing is aligned while no reading comes, and the next
// reading decides afresh (entering only within 3 degrees, unsmoothed by the
// readings before the failure). The views show their waiting state meanwhile.
void ArQiblaController::_onHeadingLost()
{
    if (_disposed)
        return;
    _smoothed.reset();
    _aligned = false;
    _sustainTimer.cancel();
    if (_reading) {
        _reading.reset();
        emit readingChanged();
    }
}

void ArQiblaController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _subscription.cancel();
    _sustainTimer.cancel();
    _pending.reset();
    onAligned = nullptr;
}

Task<void> ArQiblaController::_resolveLocationDerived()
{
    co_await bindTo(this);
    const Position p = _location.position();
    _distanceKm = haversineDistance(p.latitude, p.longitude, kKaabaPosition.latitude, kKaabaPosition.longitude) / 1000.0;
    emit distanceChanged();
    try {
        Task<double> declination = QiblaDeclination::forLocation(p.latitude, p.longitude);
        _declinationDeg = co_await declination;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        log::d(QStringLiteral("[AR] declination failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void ArQiblaController::handleEvent(const CompassEvent& event)
{
    if (_disposed)
        return;
    // 1. Nothing before the first fix.
    if (!_location.hasFix())
        return;
    // 2. The derived values are resolved once; the latest event waits.
    if (!_gateCleared) {
        _pending = event;
        if (_resolving)
            return;
        _resolving = true;
        QPointer<ArQiblaController> self(this);
        Task<void> resolution = _resolveLocationDerived();
        resolution.then([self] {
            // A controller disposed meanwhile stays quiet: no replay, no timer.
            if (!self || self->_disposed)
                return;
            self->_gateCleared = true;
            if (auto pending = std::exchange(self->_pending, std::nullopt))
                self->handleEvent(*pending);
        });
        return;
    }
    // 3. The heading for camera mode, unless absent or exactly 0.
    std::optional<double> raw = event.headingForCameraMode;
    if (!raw || *raw == 0)
        raw = event.heading;
    if (!raw)
        return;
    // 4.-5. True heading, smoothed on the circle.
    const double h = positiveModulo(*raw + _declinationDeg, 360);
    const bool first = !_smoothed.has_value();
    const double heading = lowPassHeading(_smoothed, h, kSmoothingAlpha);
    _smoothed = heading;
    // 6. Signed angle to the qibla.
    const double relDeg = signedDelta(heading, qiblaBearing());
    // 7.-8. Alignment with hysteresis; entry arms the sustain timer.
    const bool wasAligned = _aligned;
    const bool aligned = nextAligned(wasAligned, relDeg);
    if (aligned && !wasAligned) {
        _aligned = true;
        if (onAligned)
            onAligned();
        if (_disposed)
            return;
        _sustainTimer.cancel();
        _sustainTimer.start(kSustainMs, [this] {
            if (!_disposed && _held)
                _held->onQiblaFound();
        });
    } else if (!aligned && wasAligned) {
        _sustainTimer.cancel();
    }
    _aligned = aligned;
    // 9. Publish the first reading and alignment flips at once, other moves
    // when large enough and not too soon (on the monotonic clock).
    const qint64 now = Clock::instance().monotonicMs();
    const bool changed = !_reading || angleDifference(_reading->heading, heading) > headingPublishDeg();
    const bool forced = first || !_reading || aligned != _reading->aligned;
    const bool spaced = !_lastPublishedAtMs || now - *_lastPublishedAtMs >= kMinPublishIntervalMs;
    if (!forced && !(changed && spaced))
        return;
    _lastPublishedAtMs = now;
    _reading = ArReading{heading, relDeg, aligned, event.accuracy.value_or(-1)};
    emit readingChanged();
}

} // namespace zenvoro
