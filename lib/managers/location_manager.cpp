/*
 * Keeps the position, the location permission and service state, and the health of the compass,
 * and runs the onboarding steps around the permission request. A streamed fix passes from _onFix
 * through getLocation to _takePosition, which stores it; compass events are relayed with a serial
 * number, and trackCompassAnomalies hands them to the reliability, quality and raw-heading checks.
 * The service and permission flags gate the position work, so they must be up to date before a
 * stream is started or a fix is requested. The health checks keep their counters and start times
 * in fields between events, so their results depend on the order of the readings.
 */
#include "lib/managers/location_manager.h"
#include "lib/collaborators/missing.h"
#include "lib/managers/platform_location_permission.h"
#include "runtime/state_dump.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/compass_anomaly_reporter.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "lib/utils/sensor_extension.h"
#include "runtime/log.h"

#include <QJsonObject>
#include <cmath>
#include <limits>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Location] ");

qint64 nowMs() { return Clock::instance().monotonicMs(); }

// Accuracy thresholds of the compass health checks, degrees.
constexpr double kUnreliableAbove = 30;
// The gap up to kUnreliableAbove keeps the state from flickering: a reading of 20 ends a run of
// bad ones but does not clear an unreliable state.
constexpr double kRecoverBelow = 15;
constexpr int kUnreliableRun = 5;
constexpr double kSevereFrom = 60;
// Works the same way against kSevereFrom: at 50 a severe state stays as it is.
constexpr double kSevereClearBelow = 45;
constexpr int kSevereRun = 5;
// Readings from 18 to 25 count neither as good nor as bad.
constexpr double kQualityGoodBelow = 18;
constexpr double kQualityBadAbove = 25;
constexpr int kQualityRun = 4;
constexpr qint64 kQualityWarmUpMs = 3000;
constexpr qint64 kWatchdogPeriodMs = 2000;
constexpr qint64 kWatchdogLimitMs = 20000;
constexpr qint64 kJumpWindowMs = 600;
constexpr double kJumpDeg = 45;
constexpr double kStuckMoveDeg = 0.5;
constexpr double kStuckSameDeg = 0.05;
constexpr int kStuckCount = 8;
constexpr qint64 kStuckMs = 5000;
constexpr qint64 kNullHeadingMs = 3000;

qint64 roundedAccuracy(double x) { return qint64(std::llround(x)); }
} // namespace

QString sensorQualityName(SensorQuality q)
{
    switch (q) {
    case SensorQuality::good: return QStringLiteral("good");
    case SensorQuality::poor: return QStringLiteral("poor");
    // Leaves the switch for the return below, so a value outside the enumeration also reads as
    // none.
    case SensorQuality::none: break;
    }
    return QStringLiteral("none");
}

LocationManager::LocationManager(QObject* parent) : QObject(parent)
{
    // The platform's compass stream, shared: the sensor is listened to only
    // while some consumer listens here.
    _compassController.setOnListen([this] {
        if (auto* compass = platform<CompassPlatform>())
            _platformCompassSubscription = compass->compassEvents().listen(
                [this](const CompassEvent& e) { _relayCompassEvent(e); },
                [this](const StreamError& err) {
                    // Every consumer hears of it: the compass page shows it
                    // in place of the dial until the next reading. What the
                    // readings before it decided is dropped first, so no
                    // consumer still says found when the error reaches it.
                    log::d(kTag + QStringLiteral("compass error: ") + err.code);
                    _compassError = err;
                    emit compassFailed();
                    _compassController.addError(err);
                });
    });
    _compassController.setOnCancel([this] { _platformCompassSubscription.cancel(); });

    StateDump::add(QStringLiteral("position"), [this] {
        return QJsonObject{{QStringLiteral("lat"), _position.latitude}, {QStringLiteral("lon"), _position.longitude}};
    }, this);
    StateDump::add(QStringLiteral("heading"), [this] {
        // Null until filterHeading has run once.
        return _filteredHeading ? QJsonValue(*_filteredHeading) : QJsonValue(QJsonValue::Null);
    }, this);
    StateDump::add(QStringLiteral("qiblaBearing"), [this] { return QJsonValue(degreeOfQibla()); }, this);
    StateDump::add(QStringLiteral("hasFix"), [this] { return QJsonValue(_hasFix); }, this);
    StateDump::add(QStringLiteral("hasPosition"), [this] { return QJsonValue(hasPosition()); }, this);
    StateDump::add(QStringLiteral("permission"), [this] { return QJsonValue(permissionName()); }, this);

    detach(checkServiceStatus(), QStringLiteral("[Location] service status"));
    listenLocationService();
}

LocationManager::~LocationManager() { dispose(); }

// The destructor runs this too, so it must stay harmless when repeated.
void LocationManager::dispose()
{
    _positionSubscription.cancel();
    _serviceStatusSubscription.cancel();
    _compassCheckTimer.cancel();
}

// --- service and permission -------------------------------------------------

void LocationManager::listenLocationService()
{
    auto* loc = platform<LocationPlatform>();
    if (!loc)
        return;
    _serviceStatusSubscription = loc->serviceStatusStream().listen(
        [this](const LocationServiceStatus& s) { detach(_onServiceStatus(s), QStringLiteral("[Location] status")); },
        [](const StreamError& err) { log::d(kTag + QStringLiteral("service status error: ") + err.code); });
}

Task<void> LocationManager::_onServiceStatus(LocationServiceStatus status)
{
    co_await bindTo(this);
    // Set before checkPermission runs, because updateLocation inside it does nothing while this
    // flag is false.
    _serviceEnabled = status == LocationServiceStatus::enabled;
    if (_serviceEnabled) {
        co_await checkPermission();
    } else if (_positionSubscription.isActive()) {
        // Paused, not cancelled: only refreshOnMapEntry replaces it.
        _positionPaused = true;
    }
    emit changed();
}

Task<void> LocationManager::checkServiceStatus()
{
    co_await bindTo(this);
    // Stays false when there is no location platform or the query throws, so an unknown state
    // counts as disabled.
    bool enabled = false;
    if (auto* loc = platform<LocationPlatform>()) {
        try {
            enabled = co_await loc->isLocationServiceEnabled();
        } catch (...) {
            log::d(kTag + QStringLiteral("service check failed: ") + describeException(std::current_exception()));
        }
    }
    _serviceEnabled = enabled;
    emit changed();
}

// The permission helper reports through this callback; the bool it returns to the caller is
// separate and changes no field here.
void LocationManager::_onPermissionResult(LocationPermission permission, bool granted)
{
    _permission = permission;
    _permissionGranted = granted;
    emit changed();
}

Task<bool> LocationManager::_checkPermissionWithUtil()
{
    co_await bindTo(this);
    PermissionCallback cb = [this](LocationPermission p, bool g) { _onPermissionResult(p, g); };
    if (!_c.permissionHelper)
        co_return false;
    co_return co_await _c.permissionHelper->checkLocationPermission(cb);
}

// A grant is remembered, so the helper is asked only while _permissionGranted is false.
Task<bool> LocationManager::checkPermission()
{
    co_await bindTo(this);
    detach(updateLocation(), QStringLiteral("[Location] update"));
    if (_permissionGranted)
        co_return true;
    co_return co_await _checkPermissionWithUtil();
}

Task<bool> LocationManager::requestLocationPermission(bool kullaniciJesti)
{
    co_await bindTo(this);
    if (_permissionGranted)
        co_return true;
    PermissionCallback cb = [this](LocationPermission p, bool g) { _onPermissionResult(p, g); };
    if (!_c.permissionHelper)
        co_return false;
    co_return co_await _c.permissionHelper->requestLocationPermission(kullaniciJesti, cb);
}

// --- position ---------------------------------------------------------------

LocationSettings LocationManager::buildLocationSettings(int distanceFilter)
{
    return LocationSettings{LocationAccuracy::best, distanceFilter};
}

// Starts the position stream at most once. Repeated calls are harmless, because an active
// subscription ends them early; a paused one still counts as active, so this call does not wake
// it.
Task<void> LocationManager::updateLocation()
{
    if (!_serviceEnabled || !_permissionGranted || _positionSubscription.isActive())
        return Task<void>::done();
    auto* loc = platform<LocationPlatform>();
    if (!loc)
        return Task<void>::done();
    _positionPaused = false;
    _positionSubscription = loc->positionStream(buildLocationSettings(int(kMinMoveMetres)))
                                .listen([this](const Position& p) { _onFix(p); },
                                        [this](const StreamError& e) { _onPositionError(e); });
    return Task<void>::done();
}

void LocationManager::_onFix(const Position& fix)
{
    if (_positionPaused || !_permissionGranted)
        return;
    // Measured from the last accepted position, not the last received one, so small steps in one
    // direction add up until they pass the limit.
    const double moved = haversineDistance(_position.latitude, _position.longitude, fix.latitude, fix.longitude);
    // Written as a negation so that a distance that is not a number is dropped as well.
    if (!(moved > kMinMoveMetres))
        return;
    // Set at once, before the detached getLocation has run, so the next fix is already measured
    // from this one.
    _position = fix;
    detach(getLocation(fix), QStringLiteral("[Location] fix"));
}

void LocationManager::_onPositionError(const StreamError& error)
{
    // A stream error says nothing certain about permission: read it again
    // instead of assuming it was withdrawn.
    log::d(kTag + QStringLiteral("position stream error: ") + error.code);
    detach(_rereadPermission(), QStringLiteral("[Location] permission"));
}

Task<void> LocationManager::_rereadPermission()
{
    co_await bindTo(this);
    co_await _checkPermissionWithUtil();
}

// The one place where a fix from the device is accepted and saved to the cache. It does not emit
// changed for the position; the callers do that afterwards.
void LocationManager::_takePosition(const Position& p)
{
    _position = p;
    // Must be true before _refreshDeclination below, which returns early without a fix.
    _hasFix = true;
    _fixFromThisRun = true;
    _isFetching = false;
    CacheHelper::instance().saveLocation(p.latitude, p.longitude);
    detach(_refreshDeclination(), QStringLiteral("[Location] declination"));
}

// With a given fix no request is made; without one the platform is asked for the current position.
// When the service or the permission is missing, even a given fix is ignored and the cached
// position is used if there is one.
Task<void> LocationManager::getLocation(std::optional<Position> given)
{
    co_await bindTo(this);
    if (_serviceEnabled && _permissionGranted) {
        // Announced before the wait so that listeners can show the request in progress; both
        // outcomes below clear it again.
        _isFetching = true;
        emit changed();
        std::optional<Position> fix = given;
        if (!fix) {
            if (auto* loc = platform<LocationPlatform>()) {
                try {
                    fix = co_await loc->getCurrentPosition();
                } catch (...) {
                    log::d(kTag + QStringLiteral("position request failed: ")
                           + describeException(std::current_exception()));
                }
            }
        }
        if (fix) {
            _takePosition(*fix);
        } else {
            // No fix: the old position is not a fix and is not stored (on a
            // first run it is the Kaaba, which would freeze a bearing of 0).
            _isFetching = false;
        }
    } else if (auto cached = CacheHelper::instance().getCachedLocation()) {
        // _hasFix is left alone, so a position from the cache does not pass for a fix here.
        _position = *cached;
        _positionFromStore = true;
    }
    emit changed();
}

// Tries the last known position first and makes a full request only when there is none or the
// query throws. A last known position is treated as a full fix: it sets _hasFix and is saved.
Task<void> LocationManager::getQuickLocation()
{
    co_await bindTo(this);
    if (!_serviceEnabled || !_permissionGranted)
        co_return;
    std::optional<Position> last;
    if (auto* loc = platform<LocationPlatform>()) {
        try {
            last = co_await loc->getLastKnownPosition();
        } catch (...) {
            log::d(kTag + QStringLiteral("last known position failed: ")
                   + describeException(std::current_exception()));
        }
    }
    if (!last) {
        co_await getLocation();
        co_return;
    }
    _takePosition(*last);
    emit changed();
}

// Brings in a position for callers that need _hasFix, and returns at once when it is already set.
Task<void> LocationManager::ensureLocationForAr()
{
    co_await bindTo(this);
    if (_hasFix)
        co_return;
    // The order matters: the service check and the permission check set the two flags that
    // getQuickLocation tests before it does anything.
    co_await checkServiceStatus();
    co_await checkPermission();
    co_await getQuickLocation();
    if (_hasFix)
        co_return;
    // Last resort. Unlike in getLocation, the cached position sets _hasFix here, so later calls
    // return at the top; _fixFromThisRun is left unchanged.
    if (auto cached = CacheHelper::instance().getCachedLocation()) {
        _position = *cached;
        _positionFromStore = true;
        _hasFix = true;
        _isFetching = false;
        detach(_refreshDeclination(), QStringLiteral("[Location] declination"));
        emit changed();
    }
}

Task<void> LocationManager::refreshOnMapEntry()
{
    co_await bindTo(this);
    // Cancelled first, because updateLocation below does nothing while a subscription is active.
    // This is also how a stream paused by a disabled service is replaced.
    _positionSubscription.cancel();
    _positionPaused = false;
    co_await getLocation();
    co_await updateLocation();
    auto& magnetism = MagnetismController::instance();
    magnetism.stop();
    magnetism.startMagnetometer();
}

// Worked out from _position on each call, so nothing needs refreshing when a fix arrives.
double LocationManager::degreeOfQibla() const
{
    return initialBearing(_position.latitude, _position.longitude, kKaabaPosition.latitude, kKaabaPosition.longitude);
}

Task<void> LocationManager::_refreshDeclination()
{
    if (!_hasFix)
        return Task<void>::done();
    // Headings are referenced to true north on this platform: the declination
    // is always 0.
    const double value = 0;
    if (value != _declination) {
        _declination = value;
        emit changed();
    }
    return Task<void>::done();
}

// --- compass ----------------------------------------------------------------

void LocationManager::_relayCompassEvent(const CompassEvent& event)
{
    CompassEvent e = event;
    // An accuracy of exactly -1 is passed on as no accuracy, so the reliability and quality checks
    // skip it. Other negative values stay, and the reliability check counts them as bad.
    if (e.accuracy && *e.accuracy == -1)
        e.accuracy.reset();
    // Lets trackCompassAnomalies recognize an event that it is given more than once.
    e.serial = _nextCompassSerial++;
    _compassError.reset();
    _compassController.add(e);
}

// Each call moves the filter, since the result is the starting point of the next one. Passing the
// same reading twice therefore gives it extra weight.
double LocationManager::filterHeading(double heading)
{
    _filteredHeading = lowPassHeading(_filteredHeading, heading, kHeadingFilterWeight);
    return *_filteredHeading;
}

// --- compass health ---------------------------------------------------------

bool LocationManager::_appResumed() const
{
    // An unknown state counts as resumed: without a lifecycle platform or a reported state, the
    // raw-heading checks still run.
    auto* lifecycle = platform<LifecyclePlatform>();
    if (!lifecycle)
        return true;
    const auto state = lifecycle->state();
    return !state || *state == AppLifecycleState::Resumed;
}

// Entry point of the health checks. An event with the serial of the one before is dropped, so
// several consumers may pass on the same event without counting it twice. Serial 0 is exempt from
// this test.
void LocationManager::trackCompassAnomalies(const CompassEvent& event)
{
    if (_lastCompassEvent && event.serial != 0 && _lastCompassEvent->serial == event.serial)
        return;
    _lastCompassEvent = event;

    // These two run in the background as well; only the raw-heading checks below depend on the app
    // being resumed.
    _updateCompassReliability(event);
    _updateSensorQuality(event);

    if (!_appResumed()) {
        // Starting afresh keeps time spent in the background from counting towards a missing or
        // stuck heading once the app returns.
        _clearRawAnomalyState();
        return;
    }
    if (event.heading) {
        _nullHeadingSince.reset();
        _nullHeadingReported = false;
        _detectRawHeadingAnomalies(event.accuracy, *event.heading);
        return;
    }
    const qint64 now = nowMs();
    if (!_nullHeadingSince)
        _nullHeadingSince = now;
    // Reported once per gap, and only when an event arrives. With the first missing heading at
    // 10000 ms, an event at 12900 is too early and one at 13000 reports a duration of 3000.
    if (!_nullHeadingReported && now - *_nullHeadingSince >= kNullHeadingMs) {
        _nullHeadingReported = true;
        CompassAnomalyValues v;
        v.qiblaBearing = degreeOfQibla();
        v.durationMs = now - *_nullHeadingSince;
        CompassAnomalyReporter::report(QStringLiteral("null_heading"), v);
    }
}

void LocationManager::_clearRawAnomalyState()
{
    _lastRawHeading.reset();
    _lastRawHeadingAt.reset();
    _stuckReference.reset();
    _stuckReferenceAt.reset();
    _nullHeadingSince.reset();
    _stuckCount = 0;
    _stuckReported = false;
    _nullHeadingReported = false;
}

// Turns single accuracy readings into a lasting state. Five readings of 35 in a row set it on the
// fifth; a 20 then resets the count but keeps the state, and a single 12 clears it. Events without
// an accuracy change nothing.
void LocationManager::_updateCompassReliability(const CompassEvent& event)
{
    if (!event.accuracy)
        return;
    const double x = *event.accuracy;
    const qint64 now = nowMs();
    // The first episode starts with the first reading that has an accuracy; later ones start at
    // each change of state.
    if (!_reliabilityEpisodeStart)
        _reliabilityEpisodeStart = now;
    // A negative accuracy is passed on as 999, so it counts as severe instead of looking like a
    // very good reading.
    _updateSevereUnreliability(x < 0 ? 999 : x);

    auto episodeValues = [&] {
        CompassAnomalyValues v;
        v.heading = event.heading;
        v.qiblaBearing = degreeOfQibla();
        v.accuracyDeg = x;
        v.durationMs = now - *_reliabilityEpisodeStart;
        return v;
    };
    if (x < 0 || x > kUnreliableAbove) {
        ++_unreliableCount;
        if (_unreliableCount >= kUnreliableRun && !_isAccuracyUnreliable) {
            _isAccuracyUnreliable = true;
            detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("calibration_prompt_viewed"),
                                                        {{QStringLiteral("accuracy_deg"), roundedAccuracy(x)}}),
                   QStringLiteral("[Location] analytics"));
            // The values must be taken before the episode start is moved, or the reported duration
            // would be 0.
            CompassAnomalyReporter::report(QStringLiteral("accuracy_drop"), episodeValues());
            _reliabilityEpisodeStart = now;
            emit changed();
        }
        return;
    }
    _unreliableCount = 0;
    if (_isAccuracyUnreliable && x < kRecoverBelow) {
        _isAccuracyUnreliable = false;
        detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("calibration_success"),
                                                    {{QStringLiteral("accuracy_deg"), roundedAccuracy(x)}}),
               QStringLiteral("[Location] analytics"));
        CompassAnomalyReporter::report(QStringLiteral("accuracy_recovered"), episodeValues());
        _reliabilityEpisodeStart = now;
        emit changed();
    }
}

// Needs five readings in a row of 60 or more to set the state, but one below 45 to clear it.
// Calibration is requested only at the change, so a long severe spell asks once.
void LocationManager::_updateSevereUnreliability(double x)
{
    if (x >= kSevereFrom) {
        ++_severeCount;
        if (_severeCount >= kSevereRun && !_isSeverelyUnreliable) {
            _isSeverelyUnreliable = true;
            MagnetismController::instance().requestCalibrationForUnreliableAccuracy();
            emit changed();
        }
        return;
    }
    _severeCount = 0;
    if (_isSeverelyUnreliable && x < kSevereClearBelow) {
        _isSeverelyUnreliable = false;
        emit changed();
    }
}

// Rates the sensor from runs of good and bad readings. Middle values and missing accuracies leave
// both counters alone, so 16, 16, 20, 16, 16 still makes a run of four good ones.
void LocationManager::_updateSensorQuality(const CompassEvent& event)
{
    const qint64 now = nowMs();
    if (!_qualityStartedAt)
        _qualityStartedAt = now;
    const bool warmUpOver = now - *_qualityStartedAt >= kQualityWarmUpMs;
    if (event.accuracy && *event.accuracy >= 0) {
        const double x = *event.accuracy;
        if (x < kQualityGoodBelow) {
            ++_okCount;
            _badCount = 0;
        } else if (x > kQualityBadAbove) {
            ++_badCount;
            _okCount = 0;
        }
    }
    // The bad count is kept while interference or the warm-up holds this back, so the rating can
    // turn poor on the first event after both are over.
    if (_sensorQuality != SensorQuality::poor && _badCount >= kQualityRun
        && !MagnetismController::instance().hasInterference && warmUpOver) {
        _setSensorQuality(SensorQuality::poor);
        return;
    }
    // A change to good needs no warm-up. The second branch covers a field that already holds good
    // but was never set: that rating is confirmed only once the warm-up is over.
    if (_sensorQuality != SensorQuality::good && _okCount >= kQualityRun)
        _setSensorQuality(SensorQuality::good);
    else if (!_sensorQualitySet && warmUpOver && _okCount >= kQualityRun)
        _setSensorQuality(SensorQuality::good);
}

// The first call goes through even when the value equals the initial one, so the property is sent
// at least once; after that only changes are sent.
void LocationManager::_setSensorQuality(SensorQuality quality)
{
    if (quality == _sensorQuality && _sensorQualitySet)
        return;
    _sensorQuality = quality;
    _sensorQualitySet = true;
    detach(AnalyticsManager::setUserProperty(QStringLiteral("sensor_quality"), sensorQualityName(quality)),
           QStringLiteral("[Location] analytics"));
}

// Gives no answer itself: it starts a watchdog, and a missing compass shows up later as
// SensorQuality::none. Calling it again restarts the time limit.
Task<void> LocationManager::isCompassAvailable()
{
    _compassCheckTimer.cancel();
    _compassCheckStartedAt = nowMs();
    _compassCheckTimer.startPeriodic(kWatchdogPeriodMs, [this] { _compassWatchdogTick(); });
    return Task<void>::done();
}

void LocationManager::_compassWatchdogTick()
{
    // A single tracked event is enough to show that a compass exists, whatever its accuracy.
    if (_lastCompassEvent || _sensorQualitySet) {
        _compassCheckTimer.cancel();
        return;
    }
    // Tested only on ticks, so the verdict falls on the first tick at or after 20 seconds.
    if (nowMs() - _compassCheckStartedAt < kWatchdogLimitMs)
        return;
    _setSensorQuality(SensorQuality::none);
    _compassCheckTimer.cancel();
}

// Looks for two faults in the unfiltered heading: a sudden jump between neighbouring readings and
// a value that stops changing.
void LocationManager::_detectRawHeadingAnomalies(std::optional<double> accuracy, double x)
{
    const qint64 now = nowMs();
    if (_lastRawHeading && _lastRawHeadingAt) {
        const qint64 gap = now - *_lastRawHeadingAt;
        // Both limits must hold: from 100 to 150 degrees within 400 ms is reported, while the same
        // turn over 700 ms is taken as ordinary movement.
        if (gap <= kJumpWindowMs && angleDifference(x, *_lastRawHeading) >= kJumpDeg) {
            CompassAnomalyValues v;
            v.heading = x;
            v.qiblaBearing = degreeOfQibla();
            v.accuracyDeg = accuracy;
            v.durationMs = gap;
            CompassAnomalyReporter::report(QStringLiteral("heading_jump"), v);
        }
    }
    // Updated after the comparison and also after a jump, so the next reading is compared with the
    // new heading and one jump is not reported again.
    _lastRawHeading = x;
    _lastRawHeadingAt = now;

    // Without a reference the difference is infinite, so the first reading takes the branch below
    // and becomes the reference.
    const double d = _stuckReference ? angleDifference(x, *_stuckReference) : std::numeric_limits<double>::infinity();
    // Only a move of more than 0.5 degrees allows another stuck report.
    if (d > kStuckMoveDeg) {
        _stuckReference = x;
        _stuckReferenceAt = now;
        _stuckCount = 1;
        _stuckReported = false;
    } else if (d > kStuckSameDeg) {
        // Small jitter, such as 0.2 degrees, restarts the count and the time but keeps
        // _stuckReported, so a sensor that trembles after a report does not cause a second one.
        _stuckReference = x;
        _stuckReferenceAt = now;
        _stuckCount = 1;
    } else {
        ++_stuckCount;
        // Both the count and the time are needed. At ten readings a second the eighth comes after
        // 0.7 s, so the 5 s decide; at one a second 5 s pass first and the eighth reading decides.
        if (!_stuckReported && _stuckCount >= kStuckCount && now - *_stuckReferenceAt >= kStuckMs) {
            _stuckReported = true;
            CompassAnomalyValues v;
            v.heading = x;
            v.qiblaBearing = degreeOfQibla();
            v.accuracyDeg = accuracy;
            v.durationMs = now - *_stuckReferenceAt;
            CompassAnomalyReporter::report(QStringLiteral("heading_stuck"), v);
        }
    }
}

// --- onboarding steps -------------------------------------------------------

void LocationManager::locateMeButtonStatus()
{
    // Blocks the button for the cooldown, whatever the outcome of the request that follows.
    _locateMeEnabled = false;
    emit changed();
    Clock::instance().singleShot(this, kLocateMeCooldownMs, [this] {
        _locateMeEnabled = true;
        emit changed();
    });
}

QString LocationManager::_onboardingRoute() const
{
    // Calibration is shown only when the remote switch is on and it has not been completed before.
    const bool calibrate = RemoteConfigHelper::instance().getBool(QStringLiteral("calibrate_device_screen"))
        && !CacheHelper::instance().hasCompletedOnboardingCalibration();
    return calibrate ? QStringLiteral("/calibrate") : QStringLiteral("/home");
}

Task<void> LocationManager::locateMeButton(QObject* page)
{
    co_await bindTo(this);
    // Tells a caller that passed no page, which may still navigate, from one whose page was
    // destroyed during the wait, which may not.
    const bool hadPage = page != nullptr;
    QPointer<QObject> pageGuard(page);
    auto mounted = [&] { return !hadPage || !pageGuard.isNull(); };

    locateMeButtonStatus();
    // Kept in a field because continueAfterNotificationPermission reads it in a later step.
    _firstOpenSplashInterstitialStatus =
        RemoteConfigHelper::instance().getInt(QStringLiteral("first_open_splash_interstitial_status"));
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("location_continue")), QStringLiteral("[Location]"));
    if (_c.quickActions && _c.quickActions->isLaunchedFromQuickAction())
        detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("quick_action_locate_me")),
               QStringLiteral("[Location]"));
    if (_c.fullScreenAds) {
        // Requested before the wait for the permission answer, so loading can go on while the user
        // decides.
        _c.fullScreenAds->loadInterstitialAd(QStringLiteral("first_open_interstitial"));
        _c.fullScreenAds->loadInterstitialAd(QStringLiteral("transition_interstitial"));
    }
    const bool granted = co_await requestLocationPermission(true);
    if (!granted) {
        if (mounted() && _c.navigator)
            _c.navigator->pushRouteClearingStack(QStringLiteral("/location_rationale"));
        co_return;
    }
    // The request only records the grant, so the position stream has to be started here.
    detach(updateLocation(), QStringLiteral("[Location] update"));
    if (mounted() && _c.navigator)
        _c.navigator->pushRoute(QStringLiteral("/notification_permission"));
}

void LocationManager::continueAfterNotificationPermission(QObject* /*page*/)
{
    if (_firstOpenSplashInterstitialStatus == 0 || !_c.fullScreenAds) {
        detach(navigateAfterLocateMe(), QStringLiteral("[Location] onboarding"));
        return;
    }
    // The ad may end after the manager is gone, so the callback holds a guarded pointer instead of
    // this.
    QPointer<LocationManager> self(this);
    // Onboarding moves on however the ad ends.
    const auto next = [self] {
        if (self)
            detach(self->navigateAfterLocateMe(), QStringLiteral("[Location] onboarding"));
    };
    _c.fullScreenAds->showOnboardingInterstitial(QStringLiteral("first_open_interstitial"), AdShowCallbacks{next, next});
}

Task<void> LocationManager::navigateAfterLocateMe()
{
    co_await bindTo(this);
    co_await delay(kOnboardingNavigationDelayMs);
    // Read after the delay, so a calibration completed in the meantime is taken into account.
    const QString route = _onboardingRoute();
    if (_c.navigator)
        _c.navigator->pushRoute(route);
}

// Waits for getLocation before moving on, so a fix or, without the permission, a cached position
// is in place first. The stack is cleared, so the user can't go back to the earlier pages.
Task<void> LocationManager::navigateHomeFromRationale()
{
    co_await bindTo(this);
    co_await getLocation();
    detach(updateLocation(), QStringLiteral("[Location] update"));
    co_await delay(kOnboardingNavigationDelayMs);
    const QString route = _onboardingRoute();
    if (_c.navigator)
        _c.navigator->pushRouteClearingStack(route);
}

LocationPermissionHelper* LocationManager::defaultPermissionHelper() { return &PlatformLocationPermissionHelper::instance(); }

QStringList LocationManager::Collaborators::missing() const
{
    return missingCollaborators(
        {{"permissionHelper", permissionHelper}, {"navigator", navigator}, {"fullScreenAds", fullScreenAds}, {"quickActions", quickActions}});
}

} // namespace zenvoro
