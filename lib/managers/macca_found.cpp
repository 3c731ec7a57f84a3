/*
 * Turns the found decisions passed to isFound into side effects that run once per change, since a
 * call repeating the current state returns at once. Becoming found reports, pulses and sends its
 * event straight away, while the rating trigger and the magnetometer change wait on two timers
 * that a quick loss cancels or redirects. A compass failure in the connected location manager
 * takes the same route through headingLost, after the attached gates are reset.
 */
#include "lib/managers/macca_found.h"
#include "runtime/state_dump.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/compass_anomaly_reporter.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/managers/rating_manager.h"
#include "lib/utils/qibla_found_gate.h"
#include "lib/utils/vibration_service.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
qint64 nowMs() { return Clock::instance().monotonicMs(); }
} // namespace

MaccaFound::MaccaFound(LocationManager* locationManager, QObject* parent)
    : QObject(parent)
{
    StateDump::add(QStringLiteral("found"), [this] { return QJsonValue(_found); }, this);
    setLocationManager(locationManager);
}

MaccaFound::~MaccaFound() { dispose(); }

LocationManager* MaccaFound::_locationManager() const { return _locationManagerRef.data(); }

void MaccaFound::setLocationManager(LocationManager* lm)
{
    // The old connection goes first, so a replaced manager's sensor failure no longer ends found
    // here; a null manager leaves nothing connected.
    disconnect(_compassFailed);
    _locationManagerRef = lm;
    if (lm)
        _compassFailed = connect(lm, &LocationManager::compassFailed, this, &MaccaFound::headingLost);
}

Subscription MaccaFound::attachGate(QiblaFoundGate& gate)
{
    QiblaFoundGate* g = &gate;
    _gates.push_back(g);
    // The subscription may outlive this object, hence the QPointer. A gate must stay alive while
    // attached, as headingLost calls it through the raw pointer.
    return Subscription([self = QPointer<MaccaFound>(this), g] {
        if (self)
            std::erase(self->_gates, g);
    });
}

void MaccaFound::headingLost()
{
    for (QiblaFoundGate* gate : _gates)
        gate->reset();
    // A change to not found: the review prompt's timer stops and the
    // magnetometer decision follows, as for any loss.
    isFound(false, 0);
}

void MaccaFound::dispose()
{
    _ratingTimer.cancel();
    _magnetismTimer.cancel();
}

bool MaccaFound::isFound(bool found, double peakDelta)
{
    if (found == _found)
        return false;
    _found = found;
    bool vibrated = false;
    if (found) {
        _reportFoundWhileUnreliable();
        vibrated = onMaccaFound(peakDelta);
        // A loss at 1400 ms cancels this, and the next found waits the full 1500 ms again.
        _ratingTimer.start(kRatingDelayMs, [this] {
            if (_onRatingTrigger)
                _onRatingTrigger();
            else
                RatingManager::instance().onQiblaFound();
        });
    } else {
        _ratingTimer.cancel();
    }
    _scheduleMagnetismForFound(found);
    emit changed();
    return vibrated;
}

bool MaccaFound::onMaccaFound(double peakDelta)
{
    const qint64 now = nowMs();
    bool vibrated = false;
    // The first pulse needs no swing; later ones need both limits. 500 ms after a pulse, a
    // peakDelta of 6 gives none and 12 gives another.
    const bool due = !_lastVibrationAt || (now - *_lastVibrationAt >= kVibrationSpacingMs && peakDelta >= kVibrationPeakDeg);
    if (due && VibrationService::instance().vibrate()) {
        _lastVibrationAt = now;
        vibrated = true;
    }
    if (!_lastQiblaFoundEventAt || now - *_lastQiblaFoundEventAt >= kEventSpacingMs) {
        _lastQiblaFoundEventAt = now;
        detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("qibla_found")), QStringLiteral("[MaccaFound]"));
    }
    return vibrated;
}

void MaccaFound::_reportFoundWhileUnreliable()
{
    const bool interference = MagnetismController::instance().hasInterference;
    LocationManager* lm = _locationManager();
    const bool unreliable = lm && lm->isAccuracyUnreliable();
    if (!interference && !unreliable)
        return;
    CompassAnomalyValues v;
    if (lm) {
        if (const auto e = lm->lastCompassEvent()) {
            v.heading = e->heading;
            v.accuracyDeg = e->accuracy;
        }
        v.qiblaBearing = lm->degreeOfQibla();
    }
    v.interference = interference;
    CompassAnomalyReporter::report(QStringLiteral("found_while_unreliable"), v);
}

void MaccaFound::_scheduleMagnetismForFound(bool found)
{
    _magnetismTimer.cancel();
    // Nothing is applied at first, so found at 0 ms and lost at 300 ms still starts the
    // magnetometer at 900 ms. Once false has been applied, the same flicker only cancels the
    // timer.
    if (_appliedMagnetismFound == found)
        return;
    _magnetismTimer.start(kMagnetismDelayMs, [this, found] {
        if (_appliedMagnetismFound == found)
            return;
        _appliedMagnetismFound = found;
        auto& magnetism = MagnetismController::instance();
        if (found) {
            // pause() would stop the check that clears hasInterference and leave the flag set, so
            // the magnetometer keeps running while there is interference.
            if (!magnetism.hasInterference)
                magnetism.pause();
        } else {
            magnetism.startMagnetometer();
        }
    });
}

} // namespace zenvoro
