/*
 * Drives the map's camera, markers and qibla line from compass readings, touches and buttons. An
 * accepted reading updates _heading, is judged against the qibla by _evaluateFound, and then turns
 * the camera through _rotateCameraSmooth unless a touch or a compass lock holds it back. Longer
 * moves ordered by the app go through animateCamera, which keeps a lock until the camera rests.
 * _commandedZoom is the zoom sent with camera moves, and syncActualZoom corrects it from the real
 * one. buildMapLayer turns this state into the values the view shows. The follow starts with
 * mapCreated; before that a warm-up subscription keeps _heading current.
 */
#include "lib/managers/map_manager_apple1.h"
#include "lib/core/constants/application_constants.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/macca_found.h"
#include "lib/managers/map_fallback_watchdog.h"
#include "lib/managers/map_mosques.h"
#include "lib/managers/map_style_bridge.h"
#include "lib/utils/cache_helper.h"
#include "lib/utils/image_util.h"
#include "lib/utils/png_bytes.h"
#include "lib/utils/sensor_extension.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <QPainter>
#include <cmath>

namespace zenvoro {

namespace {
constexpr double kPi = 3.14159265358979323846;
// The manager built last, whose snapshot the static snapshotImage reads. It turns null by itself
// when that manager is destroyed.
QPointer<MapManagerApple> g_snapshotOwner;

qint64 nowMs() { return Clock::instance().monotonicMs(); }
// A stored or chosen marker style, within the styles there are.
int markerStyleIn(int style) { return std::clamp(style, 0, ApplicationConstants::markerStyleCount - 1); }

double normalise360(double deg) { return positiveModulo(deg, 360.0); }

// Halves away from zero.
int roundHalfAway(double v) { return int(std::round(v)); }
} // namespace

double MapManagerApple::metresPerPoint(double latitude, double zoom)
{
    return std::cos(latitude * kPi / 180.0) * kMetresPerPointZ0 / std::pow(2.0, zoom);
}

// --- pan recogniser ------------------------------------------------------------

void OnMapDragRecognizer::onPanStart()
{
    if (!_manager)
        return;
    // The person takes the map off the mosque tapped last: the follow keeps
    // to the user again, as after any pan (the map moves under an overlay too).
    _manager->followUser();
    // The end and cancel handlers have no such check, so they stamp the touch time and set compass
    // mode even when this start was not taken as a touch.
    if (_manager->_env->isAvailable())
        _manager->beginUserTouch();
}

void OnMapDragRecognizer::onPanEnd()
{
    if (_manager)
        _manager->endUserTouch();
}

void OnMapDragRecognizer::onPanCancel()
{
    if (_manager)
        _manager->endUserTouch();
}

// --- construction ----------------------------------------------------------------

MapManagerApple::MapManagerApple(LocationManager* location, MaccaFound* maccaFound, MapEnvironment* environment,
                                 QObject* parent)
    : MapManager(parent), _location(location), _maccaFound(maccaFound), _env(environment)
{
    g_snapshotOwner = this;
    connect(&_lineColorAnimator, &QiblaLineColorAnimator::changed, this, [this] {
        emit lineLevelChanged();
        emit layerChanged();
    });
    connect(this, &MapManager::changed, this, &MapManagerApple::layerChanged);
    if (_location)
        connect(_location, &LocationManager::changed, this, &MapManagerApple::layerChanged);
    if (_maccaFound) {
        connect(_maccaFound, &MaccaFound::changed, this, [this] {
            emit layerChanged();
            emit changed();
        });
        // The found state makes the map's gate forget when the sensor fails.
        _foundGateLink = _maccaFound->attachGate(_foundGate);
    }
    if (_location)
        connect(_location, &LocationManager::compassFailed, this, &MapManagerApple::_onHeadingLost);
    // The stored marker style. Its icons (drawn, then handed over as PNG
    // bytes, as the native map takes them) are made on the turn after the
    // next frame: the map is built with the root, whose first frame does not
    // show it, and the work after that frame is not held up by them either.
    _markerStyle = markerStyleIn(CacheHelper::instance().getSelectedAvatar());
    FrameScheduler::instance().addPostFrameCallback([this] {
        Clock::instance().singleShot(this, 0, [this] {
            // A generation above 0 means changeAvatar has already asked for icons, and this first
            // load would only repeat that work.
            if (!_iconGeneration)
                detach(loadIcon(_markerStyle), QStringLiteral("[Map] marker icons"));
        });
    }, this);
    _warmUpCompass();
}

MapManagerApple::~MapManagerApple()
{
    // A newer manager may have taken the slot, and then it keeps it.
    if (g_snapshotOwner == this)
        g_snapshotOwner = nullptr;
}

void MapManagerApple::setMosqueSource(MapMosqueSource* mosques)
{
    _mosques = mosques;
    notifyListeners();
}

bool MapManagerApple::mosqueLoading() const { return _mosques && _mosques->isFetching(); }
bool MapManagerApple::mosquesShown() const { return _mosques && _mosques->mosquesVisible(); }

// --- modes and touch ---------------------------------------------------------------

void MapManagerApple::changeMode(MapModes mode)
{
    if (mode == _interactionMode)
        return;
    _interactionMode = mode;
    notifyListeners();
}

void MapManagerApple::beginUserTouch()
{
    _lastTouchAt = nowMs();
    changeMode(MapModes::userInteract);
}

// Compass mode returns at once, but the fresh time stamp keeps isUserTouching true for
// kTouchWindowMs more, so the camera does not turn back the moment the finger lifts.
void MapManagerApple::endUserTouch()
{
    _lastTouchAt = nowMs();
    changeMode(MapModes::compassMode);
}

bool MapManagerApple::isUserTouching() const { return _lastTouchAt && nowMs() - *_lastTouchAt < kTouchWindowMs; }

void MapManagerApple::toggleZoom(bool zoomedIn)
{
    if (zoomedIn == _zoomedIn)
        return;
    _zoomedIn = zoomedIn;
    notifyListeners();
}

// --- camera events -------------------------------------------------------------------

void MapManagerApple::onCameraMoveStarted()
{
    // An idle event completes only the waiters marked here. Without the mark, the idle event of an
    // earlier move could end the wait of an animation that has not begun to move yet.
    for (auto& w : _idleWaiters)
        w->moveStarted = true;
}

void MapManagerApple::onCameraMove(const CameraPosition& position)
{
    // Nothing here tells who moved the camera: a reported move counts as a touch, so follow turns
    // rest until kTouchWindowMs after the last report.
    _lastTouchAt = nowMs();
    _cameraBearing = position.heading;
    _cameraTarget = position.target;
    _followZoomFlag(position.zoom);
    const qint64 now = nowMs();
    // Listeners hear of a long move only once per kMoveNotifyMs. onCameraIdle clears the stamp and
    // notifies, so the final position is not lost and the next move is announced at once.
    if (!_lastMoveNotifyAt || now - *_lastMoveNotifyAt > kMoveNotifyMs) {
        _lastMoveNotifyAt = now;
        notifyListeners();
    }
}

// The flag follows the camera's zoom at most every 500 ms, and the last move
// of a burst still counts when the pause ends: otherwise a gesture or an
// animation that ends within the pause leaves the flag at its first frame.
// While the zoom button's press runs, the press itself decides the flag; the
// early frames of its own animation would undo it.
void MapManagerApple::_followZoomFlag(double zoom)
{
    if (_zoomButtonBusy)
        return;
    if (_zoomFlagDebounce) {
        _pendingFlagZoom = zoom;
        return;
    }
    _zoomFlagDebounce = true;
    _pendingFlagZoom.reset();
    toggleZoom(zoom > kZoomedInAbove);
    _zoomFlagTimer.start(kZoomFlagDebounceMs, [this] {
        _zoomFlagDebounce = false;
        // Taking the waiting zoom out first lets the call below start a new pause. Zooms 12, 9 and
        // 8 within one pause set the flag from 12 at once and from 8 when the timer fires; the 9
        // is overwritten.
        if (const std::optional<double> z = std::exchange(_pendingFlagZoom, std::nullopt))
            _followZoomFlag(*z);
    });
}

void MapManagerApple::onCameraIdle()
{
    _signalCameraIdle();
    if (auto* watchdog = MapFallbackWatchdog::liveInstance())
        detach(watchdog->onCameraIdle(), QStringLiteral("[Map] reachability probe"));
    emit cameraIdled();
    _lastMoveNotifyAt.reset();
    notifyListeners();
}

void MapManagerApple::mapCreated(AppleMapController* controller)
{
    // The controller is set first, because a heading handled without one would have its turn
    // refused.
    init(controller);
    listenCompassEvents();
}

void MapManagerApple::init(AppleMapController* controller)
{
    _controller = controller;
    QPointer<MapManagerApple> self(this);
    FrameScheduler::instance().addPostFrameCallback(
        [self] {
            if (self && self->_env)
                detach(MapStyleBridge::forceMapStyle(self->_env->isDarkMode()), QStringLiteral("[Map] forceMapStyle"));
        },
        this);
    notifyListeners();
}

LatLng MapManagerApple::_userLatLng() const
{
    // Without a location manager the Kaaba stands in for the user's position.
    const Position p = _location ? _location->position() : kKaabaPosition;
    return LatLng(p.latitude, p.longitude);
}

LatLng MapManagerApple::_followLatLng() const { return _followTarget.value_or(_userLatLng()); }

void MapManagerApple::followUser() { _followTarget.reset(); }

// Used after moves the app has ordered. It stores the bearing as both shown and commanded and
// judges the qibla from it at once. The location check belongs here because _evaluateFound uses
// _location without testing it.
void MapManagerApple::_recordCameraBearing(double bearing)
{
    _cameraBearing = bearing;
    _lastCommandedBearing = bearing;
    if (_location)
        _evaluateFound(bearing);
}

// Puts the camera back on the user through setHeading, which is given no zoom. When there is no
// controller or the map refuses, it returns false and the recorded bearing and camera target stay
// as they were, though the followed mosque is already dropped.
Task<bool> MapManagerApple::recenterKeepingZoom()
{
    co_await bindTo(this);
    // A return to the app brings the camera back to the user.
    followUser();
    const LatLng target = _userLatLng();
    if (!_controller)
        co_return false;
    const double bearing = normalise360(_heading);
    const Task<bool> call = _controller->setHeading(target, bearing, false);
    const bool ok = co_await call;
    if (!ok)
        co_return false;
    _recordCameraBearing(bearing);
    _cameraTarget = target;
    notifyListeners();
    co_return true;
}

void MapManagerApple::dispose()
{
    _compassSubscription.cancel();
    _warmUpSubscription.cancel();
    _compassLockTimer.cancel();
    _trailingTurnTimer.cancel();
    _lineColorAnimator.dispose();
    MapManager::dispose();
}

// --- heading follow -----------------------------------------------------------------------

void MapManagerApple::_warmUpCompass()
{
    // The warm-up only stores the heading, so that initialCameraPos can start the map at the
    // phone's bearing. It neither judges the qibla nor turns a camera, and it is not needed once
    // the follow's own subscription runs.
    if (_compassSubscription.isActive() || _warmUpSubscription.isActive() || !_location)
        return;
    _warmUpSubscription = _location->compassEvents().listen(
        [this](const CompassEvent& e) {
            // The declination turns the sensor's magnetic heading into one measured from true
            // north, as the map's bearings are.
            if (e.heading)
                _heading = normalise360(*e.heading + _location->declination());
        },
        [](const StreamError&) {});
}

void MapManagerApple::listenCompassEvents()
{
    if (_compassSubscription.isActive() || !_location)
        return;
    _lastAppliedHeading = 0;
    _compassSubscription = _location->compassEvents().listen([this](const CompassEvent& e) { _onCompassEvent(e); },
                                                             [](const StreamError&) {});
    // Cancelled only after the new subscription is in place, so the compass stream keeps a
    // listener throughout.
    _warmUpSubscription.cancel();
}

void MapManagerApple::_onCompassEvent(const CompassEvent& event)
{
    detach(handleCompassEvent(event), QStringLiteral("[Map] heading follow"));
}

void MapManagerApple::_setTurnHint(std::optional<int> value)
{
    if (value == _turnHint)
        return;
    _turnHint = value;
    emit turnHintChanged();
}

// The found gate, the turn pill and the line colour, from reference bearing r.
void MapManagerApple::_evaluateFound(double r)
{
    // Before a fix or a stored position the map stands at the Kaaba: there
    // is no qibla to point at, so nothing is evaluated or declared found.
    if (!_location->hasPosition()) {
        _setTurnHint(std::nullopt);
        return;
    }
    const double qibla = _location->degreeOfQibla();
    const bool found = _foundGate.evaluate(QStringLiteral("map"), qibla, r);
    const double d = signedAngleDifference(r, qibla);
    // A difference that is not a finite number leaves the hint as it was.
    if (std::isfinite(d)) {
        const int t = roundHalfAway(d);
        // A hint that is not 0 keeps its side while the difference is below kPillHoldDeg, so
        // jitter near the qibla does not flip it. With a hint of 1 and a difference of -0.6 inside
        // that limit, the rounded -1 is shown as 1. Once the hint has reached 0, the next
        // difference picks the side anew.
        if (_turnHint && *_turnHint != 0 && std::abs(d) < kPillHoldDeg)
            _setTurnHint(*_turnHint > 0 ? std::abs(t) : -std::abs(t));
        else
            _setTurnHint(t);
    }
    if (_maccaFound && _maccaFound->isFound(found, _foundGate.peakDelta))
        _foundGate.noteVibrated();
    // Read after isFound, which has just been given this verdict. While the app-wide state is
    // found, the line aims for 1.0 whatever the angle; otherwise its target depends on the angle
    // left to turn.
    const bool appFound = _maccaFound && _maccaFound->found();
    _lineColorAnimator.setTarget(appFound ? 1.0 : qiblaLineGreenness(std::abs(d)));
}

// The sensor failed. The map shows no notice of its own: it says nothing
// about the qibla until the next reading, as before its first one (no turn
// to make, the line easing back to its far colour), and that reading is
// judged by itself: not from the camera's bearing of before, not smoothed
// with the readings before the failure, and not dropped as the same degree.
void MapManagerApple::_onHeadingLost()
{
    _decideAfresh = true;
    _smoothedHeading.reset();
    _lastCommandedBearing.reset();
    _setTurnHint(std::nullopt);
    _lineColorAnimator.setTarget(0);
    notifyListeners();
}

// Takes one reading through the follow: it filters spikes, drops readings too close to the last
// applied degree, judges the qibla and then turns the camera. _lastAppliedHeading is written only
// at the end, so a reading whose turn did not happen leaves the same degree open for a later
// event.
Task<void> MapManagerApple::handleCompassEvent(CompassEvent event)
{
    co_await bindTo(this);
    const bool onMap = _env->currentPageIndex() == 0;
    if (onMap)
        _location->trackCompassAnomalies(event);
    if (!event.heading)
        co_return;
    if (!onMap) {
        // Away from the map the filter's history goes stale, so it is dropped. The first turn
        // after the return is animated, since the phone may by then point somewhere quite
        // different from the camera.
        _spikeFilter.reset();
        _lastEventAt.reset();
        _animateNextTurn = true;
        co_return;
    }
    const double h = normalise360(*event.heading + _location->declination());
    const qint64 now = nowMs();
    // A silence longer than kGapResetMs is treated like a page change: the readings before it say
    // little about this one.
    if (!_lastEventAt || now - *_lastEventAt > kGapResetMs) {
        _spikeFilter.reset();
        _animateNextTurn = true;
    }
    _lastEventAt = now;
    if (!_spikeFilter.accept(event.accuracy, now, h))
        co_return;
    // Truncated, not rounded: 12.7 gives 12 and 359.9 gives 359. The whole degree serves for
    // comparing and for _heading, while smoothing and the camera turn use the exact value h.
    const int w = int(std::trunc(h));
    if (!_decideAfresh) {
        if (w == _lastAppliedHeading)
            co_return;
        // Until a first heading has been applied, and within kSkipWindowMs of the last one,
        // changes below _skipThreshold are ignored. The difference is a plain one, not taken
        // around the circle: 359 against 1 counts as 358 and passes.
        if ((!_lastAppliedAt || now - *_lastAppliedAt <= kSkipWindowMs) && std::abs(w - _lastAppliedHeading) < _skipThreshold)
            co_return;
    }
    _decideAfresh = false;
    const double headingBefore = _heading;
    _heading = w;
    _smoothedHeading = lowPassHeading(_smoothedHeading, h, kLowPassWeight);
    // The last commanded bearing is preferred because it is the direction the map shows under the
    // line. The smoothed heading serves only while no command has been recorded, as at the start
    // or after the sensor failed.
    _evaluateFound(_lastCommandedBearing ? *_lastCommandedBearing : *_smoothedHeading);
    // During a touch or a lock the heading and the verdict move on but the camera does not. The
    // reading is not recorded as applied, so the same degree can still turn the camera, animated,
    // when the hold ends.
    if (isUserTouching() || compassLocked()) {
        _animateNextTurn = true;
        notifyListeners();
        co_return;
    }
    if (_interactionMode == MapModes::compassMode) {
        _skipThreshold = 0;
        const Task<TurnOutcome> turn = _rotateCameraSmooth(h);
        const TurnOutcome outcome = co_await turn;
        // This reading came too soon after the last turn. It is kept for later, because a phone
        // that stops here may send no further change of degree to bring the camera round.
        if (outcome == TurnOutcome::paced)
            _scheduleTrailingTurn(h, w);
        // Only a turn the map took (or a zoom lift that ran) counts as
        // applied: a refused, held back or dropped one is tried again by a
        // later event.
        if (outcome != TurnOutcome::turned && outcome != TurnOutcome::lifted) {
            // A turn held back while the map refuses turns shows nothing
            // new unless this event moved the heading.
            if (outcome != TurnOutcome::heldBack || _heading != headingBefore)
                notifyListeners();
            co_return;
        }
        // The camera now shows this heading: judge the qibla from it, so a
        // phone that comes to rest does not keep the previous turn's verdict.
        if (outcome == TurnOutcome::turned && _lastCommandedBearing)
            _evaluateFound(*_lastCommandedBearing);
    } else {
        // Reached when a pan is still open but the touch window has run out. The camera stays put,
        // and from now on small changes of heading are skipped within the skip window.
        _skipThreshold = kUserModeSkipThreshold;
    }
    _lastAppliedHeading = w;
    _lastAppliedAt = nowMs();
    notifyListeners();
}

void MapManagerApple::_scheduleTrailingTurn(double h, int w)
{
    // The newest heading replaces a waiting one, while a timer already running keeps its time.
    // Several paced readings therefore end in one turn, to the last of them.
    _trailing = std::make_pair(h, w);
    if (_trailingTurnTimer.isActive())
        return;
    // Waits only for the rest of the pause: with the last turn at 1000 and the clock at 1040, that
    // is kTurnPacingMs - 40. A pause already over gives 0, not a negative wait.
    const qint64 wait = _lastRotateAt ? std::max<qint64>(0, *_lastRotateAt + kTurnPacingMs - nowMs()) : 0;
    _trailingTurnTimer.start(wait, [this] { detach(_trailingTurn(), QStringLiteral("[Map] trailing turn")); });
}

Task<void> MapManagerApple::_trailingTurn()
{
    co_await bindTo(this);
    // Tested again here, since a touch, a lock or a mode change may have come during the wait.
    if (!_trailing || _interactionMode != MapModes::compassMode || isUserTouching() || compassLocked())
        co_return;
    // Copied and cleared before the turn, because a newer heading may be stored while the turn is
    // awaited.
    const auto [h, w] = *_trailing;
    _trailing.reset();
    const Task<TurnOutcome> turn = _rotateCameraSmooth(h);
    const TurnOutcome outcome = co_await turn;
    if (outcome == TurnOutcome::paced) {
        _scheduleTrailingTurn(h, w);
        co_return;
    }
    if (outcome == TurnOutcome::turned || outcome == TurnOutcome::lifted) {
        if (outcome == TurnOutcome::turned && _lastCommandedBearing)
            _evaluateFound(*_lastCommandedBearing);
        // Recorded as in handleCompassEvent, so the next reading of the same degree does not
        // repeat this turn.
        _lastAppliedHeading = w;
        _lastAppliedAt = nowMs();
        notifyListeners();
    }
}

// Turns the camera to h and reports how it went: paced when too soon after the last attempt,
// lifted or liftBusy when the zoom is too low to turn, heldBack soon after a refusal, otherwise
// refused or turned. The pause is stamped right after the pace check, so attempts that end without
// a turn also start a new one.
Task<MapManagerApple::TurnOutcome> MapManagerApple::_rotateCameraSmooth(double h)
{
    co_await bindTo(this);
    const qint64 now = nowMs();
    if (_lastRotateAt && now - *_lastRotateAt < kTurnPacingMs)
        co_return TurnOutcome::paced;
    _lastRotateAt = now;
    // This attempt carries a newer heading, so a turn still waiting is dropped; left in place, it
    // would swing the camera back.
    _trailingTurnTimer.cancel();
    _trailing.reset();
    detach(syncActualZoom(false), QStringLiteral("[Map] zoom sync"));
    const double limit = _rotatableZoom.value_or(kFallbackRotatableZoom);
    // Below this zoom the map is not asked to turn. moveCamera raises the zoom first and sets the
    // bearing along with it.
    if (limit > _commandedZoom) {
        // Readings keep coming while a lift is awaited; they are answered with liftBusy instead of
        // starting a second lift.
        if (_liftingZoom)
            co_return TurnOutcome::liftBusy;
        _liftingZoom = true;
        try {
            const Task<void> move = moveCamera(h);
            co_await move;
        } catch (...) {
            // The flag must fall on failure too, or later turns below the limit would be answered
            // with liftBusy from then on.
            _liftingZoom = false;
            throw;
        }
        _liftingZoom = false;
        co_return TurnOutcome::lifted;
    }
    // After a refusal a similar bearing waits until waitMs has passed. A bearing at least
    // kRefusedRetryTurnDeg away from the refused one is tried without that wait.
    if (_refusedTurn && now - _refusedTurn->at < _refusedTurn->waitMs &&
        std::abs(signedAngleDifference(_refusedTurn->bearing, h)) < kRefusedRetryTurnDeg)
        co_return TurnOutcome::heldBack;
    std::optional<LatLng> target;
    // The measured centre counts only while it is at most kCentreFreshMs old. After that, the last
    // reported or ordered camera target is used.
    const bool centreFresh = _actualCentre && _actualCentreAt && now - *_actualCentreAt <= kCentreFreshMs;
    const std::optional<LatLng> centre = centreFresh ? _actualCentre : _cameraTarget;
    if (centre) {
        // The camera is brought back to what it follows: the user, or the
        // mosque tapped last.
        const LatLng focus = _followLatLng();
        const double dist = haversineDistance(centre->latitude, centre->longitude, focus.latitude, focus.longitude);
        const double m = metresPerPoint(focus.latitude, _commandedZoom);
        // The drift allowed is 40 screen points or 30 metres, whichever is more. At 2 metres per
        // point that is 80 metres; at 0.5 it would be 20, so 30 applies.
        const double limitM = std::max({40.0 * m, 0.0, 30.0}); // the position carries no accuracy
        // Within the limit the target stays empty and the call carries only the bearing, so a
        // small drift is not corrected on every turn.
        if (dist > limitM) {
            target = focus;
            _cameraTarget = focus;
            _actualCentre = focus;
            _actualCentreAt = now;
        }
    }
    const bool animated = _animateNextTurn;
    if (!_controller)
        co_return TurnOutcome::refused;
    const Task<bool> call = _controller->setHeading(target, h, animated);
    const bool ok = co_await call;
    if (!ok) {
        // The wait doubles with refusals in a row: kRefusedRetryFirstMs, then twice and four times
        // that, up to kRefusedRetryMaxMs. An accepted turn clears it.
        const qint64 wait = _refusedTurn ? std::min(2 * _refusedTurn->waitMs, kRefusedRetryMaxMs) : kRefusedRetryFirstMs;
        _refusedTurn = RefusedTurn{h, nowMs(), wait};
        co_return TurnOutcome::refused;
    }
    _refusedTurn.reset();
    // Cleared only once an animated turn was taken, so a refused one is animated again on its next
    // try.
    if (animated)
        _animateNextTurn = false;
    _lastCommandedBearing = h;
    _cameraBearing = h;
    _midLineEnabled = true;
    _interactionMode = MapModes::compassMode;
    co_return TurnOutcome::turned;
}

// Sets the bearing with the camera on what it follows. When the zoom is low and nobody touches the
// map, it animates up to the zoom that allows turning; otherwise it moves at the current zoom.
Task<void> MapManagerApple::moveCamera(double bearing)
{
    co_await bindTo(this);
    _midLineEnabled = true;
    _interactionMode = MapModes::compassMode;
    const double b = normalise360(bearing);
    if (_commandedZoom < kLiftBelowZoom && !isUserTouching()) {
        const Task<double> zt = zoomOutTargetZoom();
        const double z = co_await zt;
        if (_commandedZoom < z) {
            const Task<void> anim = animateCamera(_followLatLng(), b, kLiftIdleWaitMs, z);
            co_await anim;
            // animateCamera has already recorded the bearing and notified, so the plain move below
            // is left out.
            co_return;
        }
    }
    if (_controller) {
        CameraPosition p;
        p.target = _followLatLng();
        p.heading = b;
        p.pitch = 0;
        p.zoom = _commandedZoom;
        const Task<void> move = _controller->moveCamera(CameraUpdate::newCameraPosition(p));
        co_await move;
        // The map carried out a move, so an earlier refusal no longer holds turns back.
        _refusedTurn.reset();
    }
    _recordCameraBearing(b);
    notifyListeners();
}

// Gives the zoom below which a turn needs a lift, asking the map at most once and keeping a usable
// answer. A reply of 6.2 is kept as 6.7, and 11 becomes 11.5 and is cut to 10. A missing, failed
// or non-positive reply gives kFallbackRotatableZoom.
Task<double> MapManagerApple::zoomOutTargetZoom()
{
    co_await bindTo(this);
    if (_rotatableZoom)
        co_return *_rotatableZoom;
    if (!_rotatableZoomTried) {
        // Set before the wait, so a second caller in the meantime takes the fallback instead of
        // asking again.
        _rotatableZoomTried = true;
        if (_controller) {
            try {
                const Task<std::optional<QCborMap>> ask = _controller->maxRotatableZoom();
                const std::optional<QCborMap> reply = co_await ask;
                if (reply) {
                    double z = requireNumber(reply->value(QStringLiteral("zoom")), "zoom");
                    if (z > 0)
                        z += 0.5;
                    if (z > 0) {
                        z = std::clamp(z, 0.0, 10.0);
                        _rotatableZoom = z;
                        co_return z;
                    }
                }
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                log::d(QStringLiteral("[Map] rotatable zoom not measured: ") + describeException(std::current_exception()));
            }
        }
    }
    co_return kFallbackRotatableZoom;
}

// Reads the camera's real zoom and centre into _commandedZoom and _actualCentre. Unless forced, it
// asks at most once per kZoomSyncEveryMs. A failure other than cancellation turns the sync off for
// this manager's life, and with it the polling in _awaitCameraSettled, which needs the same call.
Task<void> MapManagerApple::syncActualZoom(bool force)
{
    co_await bindTo(this);
    if (!_zoomSyncEnabled || !_controller)
        co_return;
    const qint64 now = nowMs();
    if (!force && _lastZoomSyncAt && now - *_lastZoomSyncAt < kZoomSyncEveryMs)
        co_return;
    _lastZoomSyncAt = now;
    try {
        const Task<std::optional<ActualZoom>> ask = _controller->actualZoom();
        const std::optional<ActualZoom> z = co_await ask;
        if (!z)
            co_return;
        if (z->centre) {
            _actualCentre = z->centre;
            _actualCentreAt = nowMs();
        }
        // Values at the ends of the zoom range and tiny differences are ignored. With 12.00
        // commanded, a real zoom of 12.03 changes nothing, while 12.10 replaces it and notifies.
        if (std::isfinite(z->zoom) && z->zoom > 1.01 && z->zoom < 20.99 && std::abs(z->zoom - _commandedZoom) >= 0.05) {
            _commandedZoom = z->zoom;
            notifyListeners();
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        _zoomSyncEnabled = false;
    }
}

// Overlapping holders get a token each, so one release does not undo another's lock. A new lock
// restarts the timer, which drops the remaining tokens after kCompassLockMs, so a camera call that
// never ends cannot stop the follow for good.
int MapManagerApple::_lockCompass()
{
    const int token = _nextLockToken++;
    _lockTokens.insert(token);
    _compassLockTimer.start(kCompassLockMs, [this] {
        if (_lockTokens.empty())
            return;
        _lockTokens.clear();
        notifyListeners();
    });
    return token;
}

void MapManagerApple::_unlockCompass(int token)
{
    // A token the timer has already dropped is no longer in the set, and releasing it late changes
    // nothing.
    _lockTokens.erase(token);
    if (_lockTokens.empty())
        _compassLockTimer.cancel();
}

// Arm the waiter before ordering the move: the start event marks only waiters already in the list,
// and an unmarked one is not completed by the idle event. The list and the waiting task share
// ownership.
std::shared_ptr<MapManagerApple::IdleWaiter> MapManagerApple::_armCameraIdleWait()
{
    auto w = std::make_shared<IdleWaiter>();
    _idleWaiters.push_back(w);
    return w;
}

void MapManagerApple::_signalCameraIdle()
{
    // Completing a waiter resumes its animation at once, which may end and
    // leave the list: walk a copy.
    const auto waiters = _idleWaiters;
    for (const auto& w : waiters)
        if (w->moveStarted && !w->completer.isCompleted())
            w->completer.complete();
}

// Waits up to ms for the waiter's idle event. If none comes, it polls the real zoom until the
// camera seems at rest, and at the end it takes the waiter off the list.
Task<void> MapManagerApple::_holdForCameraIdle(std::shared_ptr<IdleWaiter> waiter, qint64 ms)
{
    co_await bindTo(this);
    if (!waiter->completer.isCompleted()) {
        // C++ does not allow co_await inside a catch handler, so the timeout is only noted there
        // and the polling follows after it.
        bool timedOut = false;
        try {
            const Task<void> wait = timeout(waiter->completer.task(), ms);
            co_await wait;
        } catch (const TimeoutError&) {
            timedOut = true;
        }
        if (timedOut) {
            const Task<bool> settle = _awaitCameraSettled();
            co_await settle;
        }
    }
    _idleWaiters.remove(waiter);
}

// Polls the real zoom every kSettlePollMs until two readings in a row differ by less than 0.02,
// for about kSettleMaxMs at most. Readings of 10.0, 10.5 and 10.51 settle at the third. Only the
// zoom is compared, so a move that merely turns or shifts the map can count as settled at the
// second reading.
Task<bool> MapManagerApple::_awaitCameraSettled()
{
    co_await bindTo(this);
    if (!_controller || !_zoomSyncEnabled)
        co_return false;
    const qint64 start = nowMs();
    std::optional<double> previous;
    while (nowMs() - start < kSettleMaxMs) {
        co_await delay(kSettlePollMs);
        if (!_controller)
            co_return false;
        std::optional<ActualZoom> z;
        try {
            const Task<std::optional<ActualZoom>> ask = _controller->actualZoom();
            z = co_await ask;
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            co_return false;
        }
        if (!z || !std::isfinite(z->zoom))
            co_return false;
        if (previous && std::abs(*previous - z->zoom) < 0.02)
            co_return true;
        previous = z->zoom;
    }
    co_return false;
}

// Moves the camera and returns only after it has come to rest, or the wait has run out, and the
// zoom was synced; callers that must not wait detach it. Left out, the target becomes the Kaaba,
// the bearing _heading, the wait kIdleWaitMs, and the zoom stays as last commanded.
Task<void> MapManagerApple::animateCamera(std::optional<LatLng> target, std::optional<double> bearing,
                                          std::optional<qint64> timeMs, std::optional<double> zoomLevel)
{
    co_await bindTo(this);
    if (zoomLevel)
        _commandedZoom = *zoomLevel;
    // Each call holds its own lock and waits for its own idle, so two
    // overlapping animations never release each other.
    const int token = _lockCompass();
    auto waiter = _armCameraIdleWait();
    try {
        if (_controller) {
            CameraPosition p;
            p.target = target.value_or(LatLng(kKaabaPosition.latitude, kKaabaPosition.longitude));
            p.heading = bearing.value_or(_heading);
            p.pitch = 0;
            p.zoom = _commandedZoom;
            const Task<void> anim = _controller->animateCamera(CameraUpdate::newCameraPosition(p));
            co_await anim;
            // The camera turns to this bearing now: the map is judged from
            // it at once, not from a turn made before the move (the follow
            // waits for the move's end).
            _recordCameraBearing(normalise360(p.heading));
            notifyListeners();
        }
        const Task<void> hold = _holdForCameraIdle(waiter, timeMs.value_or(kIdleWaitMs));
        co_await hold;
        // Forced, because a recent sync would otherwise make this one return early and leave the
        // ordered zoom standing where the camera stopped at another.
        const Task<void> sync = syncActualZoom(true);
        co_await sync;
    } catch (...) {
        // A failed call must give back its waiter and its token, or the follow would stay locked
        // until the timer clears it.
        _idleWaiters.remove(waiter);
        _unlockCompass(token);
        throw;
    }
    // The camera moved at the app's word (its zoom may have changed): a map
    // that refused turns before is asked again at the next heading.
    if (_controller)
        _refusedTurn.reset();
    _unlockCompass(token);
}

CameraPosition MapManagerApple::initialCameraPos() const
{
    CameraPosition p;
    p.target = _userLatLng();
    // A heading that is not finite starts the map facing north instead of passing an invalid
    // bearing on.
    p.heading = (std::isfinite(_heading) && _heading != 0) ? normalise360(_heading) : 0.0;
    p.pitch = 0;
    p.zoom = kInitialZoom;
    return p;
}

// --- markers and line ------------------------------------------------------------------------

void MapManagerApple::changeAvatar(int style)
{
    // Limited first, because loadIcon uses the style as an index into the list of marker images.
    style = markerStyleIn(style);
    _markerStyle = style;
    detach(loadIcon(style), QStringLiteral("[Map] marker icons"));
    CacheHelper::instance().setSelectedAvatar(style);
    notifyListeners();
}

// Loads the images of one style, builds the found marker and swaps the user icons in together, so
// the plain and found looks belong to the same style. The intermediate shades follow in a separate
// task, and the markers can be shown before those are ready.
Task<void> MapManagerApple::loadIcon(int style)
{
    co_await bindTo(this);
    // A newer style request wins: results of an older one are dropped.
    const int generation = ++_iconGeneration;
    const MarkerUIModel& model = ApplicationConstants::markerImages().at(style);
    const Task<QByteArray> plainTask = ImageUtil::getBytesFromAsset(model.plainImage.path(), 130);
    const QByteArray plain = co_await plainTask;
    const Task<QByteArray> activeTask = ImageUtil::getBytesFromAsset(model.activeImage.path(), 130);
    const QByteArray active = co_await activeTask;
    const Task<QByteArray> kaabaTask = ImageUtil::getBytesFromAsset(QStringLiteral("asset/image/kaabeicon.png"), 110);
    const QByteArray kaaba = co_await kaabaTask;
    if (generation != _iconGeneration)
        co_return;
    _kaabaIcon = BitmapDescriptor::fromBytes(kaaba);
    const Task<QByteArray> flatTask = ImageUtil::getBytesFromAsset(QStringLiteral("asset/image/kaabeicon_flat.png"), 130);
    const QByteArray flat = co_await flatTask;
    // Checked again, since a newer request may have come in during the wait just above.
    if (generation != _iconGeneration)
        co_return;
    const QByteArray found = composeFoundMarker(active, flat);
    _userIcon = BitmapDescriptor::fromBytes(plain);
    _foundUserIcon = BitmapDescriptor::fromBytes(found);
    // From here on buildMapLayer adds the Kaaba and user markers; before this there are no icons
    // to give them.
    _iconsLoaded = true;
    // The cached mid-line marker still holds the former icon, and its key does not cover icons, so
    // it has to be dropped by hand.
    _midLineMarker.reset();
    _midLineKey.reset();
    notifyListeners();
    detach(_prepareCursorLevels(plain, active), QStringLiteral("[Map] marker blends"));
}

Task<void> MapManagerApple::_prepareCursorLevels(QByteArray plain, QByteArray active)
{
    co_await bindTo(this);
    // The old blends belong to the former style. Until new ones arrive, or if none come,
    // getUserAnnotation uses the plain icon.
    _cursorLevels.reset();
    const Task<std::shared_ptr<const QiblaCursorLevels>> load = _blendLoader.load(plain, active);
    std::shared_ptr<const QiblaCursorLevels> levels = co_await load;
    if (!levels)
        co_return;
    _cursorLevels = std::move(levels);
    notifyListeners();
}

// Draws the flat Kaaba onto the active marker and returns the result as PNG bytes. If an image
// cannot be read or the result cannot be written, the active marker comes back unchanged, so the
// found state still has an icon.
QByteArray MapManagerApple::composeFoundMarker(const QByteArray& active, const QByteArray& flatKaaba)
{
    QImage a = readPng(active);
    QImage k = readPng(flatKaaba);
    if (a.isNull() || k.isNull() || k.width() <= 0)
        return active;
    QImage canvas(a.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The painter lives in its own block, so it has finished with the canvas before the image
        // is encoded.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(0, 0, a);
        // The Kaaba takes 0.34 of the marker's width, keeps its proportions, and is centred half
        // way across and 0.6 of the way down. On a 130 x 130 marker a square Kaaba is 44.2 wide
        // with its corner at 42.9, 55.9.
        const double w = 0.34 * a.width();
        const double h = w * k.height() / k.width();
        const QRectF r(0.5 * a.width() - w / 2, 0.6 * a.height() - h / 2, w, h);
        p.drawImage(r, k);
    }
    const QByteArray out = storedPng(canvas);
    return out.isEmpty() ? active : out;
}

// Builds the user's marker with the found icon, else the blend for this level, else the plain
// icon. The rotation is not part of the annotation: it is stored here and sent by a separate call
// after the frame.
AnnotationPtr MapManagerApple::getUserAnnotation(bool found, int level, double rotation)
{
    // In compass mode the camera itself turns with the phone, so the marker stays upright on the
    // screen.
    _userRotation = _interactionMode == MapModes::compassMode ? 0.0 : rotation;
    BitmapDescriptor icon = _userIcon;
    if (found)
        icon = _foundUserIcon;
    else if (_cursorLevels)
        icon = BitmapDescriptor::fromBytes(_cursorLevels->at(qiblaCursorLevelFor(level)));
    if (!_shownUserIcon || !(*_shownUserIcon == icon)) {
        _shownUserIcon = icon;
        // Forgetting the rotation sent for the former icon makes the next apply send it again,
        // even if the angle is the same.
        _appliedUserRotation.reset();
    }
    _scheduleUserRotationApply();
    auto a = std::make_shared<Annotation>();
    a->annotationId = QStringLiteral("UserLocationId");
    a->anchor = {0.48, 0.5};
    a->draggable = false;
    a->icon = icon;
    a->position = _userLatLng();
    a->visible = true;
    return a;
}

void MapManagerApple::_scheduleUserRotationApply()
{
    // Several builds within one frame share one callback, which sends the rotation stored last.
    if (_rotationApplyScheduled)
        return;
    _rotationApplyScheduled = true;
    QPointer<MapManagerApple> self(this);
    FrameScheduler::instance().addPostFrameCallback(
        [self] {
            if (!self)
                return;
            self->_rotationApplyScheduled = false;
            self->applyUserAnnotationRotation();
        },
        this);
}

void MapManagerApple::applyUserAnnotationRotation()
{
    if (!_controller)
        return;
    const double r = normalise360(_userRotation);
    // Compared with the last rotation sent, so small steps add up: after 10, a rotation of 10.3 is
    // held back and 10.6 is sent.
    if (_appliedUserRotation && angleDifference(r, *_appliedUserRotation) < 0.5)
        return;
    _appliedUserRotation = r;
    detach(_controller->rotateAnnotation(r), QStringLiteral("[Map] rotate user marker"));
}

AnnotationPtr MapManagerApple::kaabaAnnotation()
{
    auto a = std::make_shared<Annotation>();
    a->annotationId = QStringLiteral("mecca_original");
    a->anchor = {0.48, 0.5};
    a->draggable = true;
    a->icon = _kaabaIcon;
    a->position = LatLng(kKaabaPosition.latitude, kKaabaPosition.longitude);
    a->visible = true;
    // The annotation is handed to the view and may outlive the manager, so its tap handler holds
    // the manager weakly.
    QPointer<MapManagerApple> self(this);
    a->onTap = [self] {
        detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("kabaa_icon_map")), QStringLiteral("[Map] event"));
        if (self)
            self->_env->openLivePage();
    };
    return a;
}

// Places a Kaaba icon on the great circle towards the Kaaba, kMidLinePoints screen points from the
// user but at most half way. The marker is kept and reused until its key changes.
AnnotationPtr MapManagerApple::getMiddleQiblaIcon(bool enabled, double zoom)
{
    const LatLng user = _userLatLng();
    // The key rounds the position to 0.00001 degrees, about a metre, and the zoom to tenths, so
    // tiny changes reuse the marker. A latitude of 41.008238 becomes 4100824.
    const auto key = std::make_tuple(qint64(std::llround(user.latitude * 100000)), qint64(std::llround(user.longitude * 100000)),
                                     enabled, qint64(std::llround(zoom * 10)));
    if (_midLineMarker && _midLineKey == key)
        return _midLineMarker;
    const double m = metresPerPoint(user.latitude, zoom);
    const double dist = haversineDistance(user.latitude, user.longitude, kKaabaPosition.latitude, kKaabaPosition.longitude);
    // The share of the way to the Kaaba: at 10 metres per point and 100 km away it is
    // kMidLinePoints / 10000. At the Kaaba itself the distance is 0 and so is the share, which
    // avoids a division by zero.
    const double t = dist > 0 ? std::clamp(m * kMidLinePoints / dist, 0.0, 0.5) : 0.0;
    // The same distance turned back into screen points. It is less than kMidLinePoints only where
    // the half-way limit cut it, which happens close to the Kaaba or zoomed far out; below
    // kMidLineMinPoints the marker is hidden.
    const double p = m > 0 ? t * dist / m : 0.0;
    const GeoPoint at = greatCircleInterpolate(user.latitude, user.longitude, kKaabaPosition.latitude, kKaabaPosition.longitude, t);
    auto a = std::make_shared<Annotation>();
    a->annotationId = QStringLiteral("mecca2");
    a->anchor = {0.5, 0.5};
    a->draggable = false;
    a->icon = _kaabaIcon;
    a->position = LatLng(at.latitude, at.longitude);
    a->visible = p >= kMidLineMinPoints && enabled;
    QPointer<MapManagerApple> self(this);
    a->onTap = [self] {
        detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("kabaa_icon_line")), QStringLiteral("[Map] event"));
        if (!self)
            return;
        self->_env->openLivePage();
        self->notifyListeners();
    };
    _midLineMarker = a;
    _midLineKey = key;
    return a;
}

// The qibla line is two polylines over the same points: a wide white one below and a narrower
// coloured one above it, which leaves a white edge. The great circle and the white line are
// computed again only when the position changes; a new colour level replaces just the inner line.
QList<PolylinePtr> MapManagerApple::getPolylines(LatLng position, int level)
{
    const auto key = std::make_tuple(level, position.latitude, position.longitude);
    if (_lineKey && *_lineKey == key && !_linePolylines.isEmpty())
        return _linePolylines;
    if (_linePoints.isEmpty() || !_lineKey || std::get<1>(*_lineKey) != position.latitude
        || std::get<2>(*_lineKey) != position.longitude || !_outerLine) {
        _linePoints.clear();
        for (const GeoPoint& g : greatCirclePoints(position.latitude, position.longitude, kKaabaPosition.latitude,
                                                   kKaabaPosition.longitude))
            _linePoints.append(LatLng(g.latitude, g.longitude));
        auto outer = std::make_shared<Polyline>();
        outer->polylineId = QStringLiteral("QiblaLine1");
        outer->color = 0xFFFFFFFF;
        outer->width = 7;
        outer->zIndex = 4;
        outer->points = _linePoints;
        _outerLine = outer;
    }
    auto inner = std::make_shared<Polyline>();
    inner->polylineId = QStringLiteral("QiblaLine");
    inner->color = qiblaLineColorForLevel(level);
    inner->width = 5;
    inner->zIndex = 5;
    inner->points = _linePoints;
    _lineKey = key;
    _linePolylines = {_outerLine, inner};
    return _linePolylines;
}

// Collects the camera start, map type, markers and lines for one build of the view. While a
// snapshot is taken, the user's marker loses its found look and the mid-line marker is left out,
// so the picture does not contain them.
MapViewValues MapManagerApple::buildMapLayer()
{
    // While this is set, _notifyOutsideBuildPhase puts its notification off to the end of the
    // frame, so a mode change made during the build does not start another build from inside this
    // one.
    _inBuildPhase = true;
    MapViewValues v;
    v.initialCameraPosition = initialCameraPos();
    v.mapType = _displayMode == MapDisplayMode::normal ? MapType::standard : MapType::satellite;
    const bool found = _maccaFound && _maccaFound->found();
    const int level = _takingSnapshot ? 0 : _lineColorAnimator.level();
    QList<AnnotationPtr> markers;
    if (_mosques && _mosques->mosquesVisible())
        markers += _mosques->shownAnnotations();
    if (_iconsLoaded) {
        markers.append(kaabaAnnotation());
        // The marker's angle on the screen is the heading less the camera's turn: a phone at 90 on
        // a map turned to 60 gives 30.
        markers.append(getUserAnnotation(found && !_takingSnapshot, level, _heading - _cameraBearing));
        if (!_takingSnapshot)
            markers.append(getMiddleQiblaIcon(_midLineEnabled && !found && _commandedZoom > kMidLineMinZoom, _commandedZoom));
    }
    // A marker whose icon is still the default one is left out until it has its own.
    for (const AnnotationPtr& a : markers)
        if (a && !a->icon.isDefault())
            v.annotations.append(a);
    v.polylines = getPolylines(_userLatLng(), _lineColorAnimator.level());
    _inBuildPhase = false;
    return v;
}

// --- page and buttons --------------------------------------------------------------------------

void MapManagerApple::toggleMapDisplayMode()
{
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("map_view_change_icon")), QStringLiteral("[Map] event"));
    _env->offerTransitionInterstitial();
    MapManager::toggleMapDisplayMode();
}

void MapManagerApple::setLocation() { detach(_setLocationTask(), QStringLiteral("[Map] my location")); }

Task<void> MapManagerApple::_setLocationTask()
{
    co_await bindTo(this);
    followUser();
    const Task<double> zt = zoomOutTargetZoom();
    const double z = co_await zt;
    // The zoom is only raised here, never lowered: with a turning zoom of 7, a map at 4 goes to 7
    // and a map at 14 stays at 14.
    if (_commandedZoom < z)
        _commandedZoom = z;
    // Detached, so that compass mode is set now and not when the camera has come to rest.
    detach(animateCamera(_userLatLng(), _heading, std::nullopt, _commandedZoom), QStringLiteral("[Map] my location"));
    changeMode(MapModes::compassMode);
}

void MapManagerApple::zoomButtonTap() { detach(zoomOutButtonPress(), QStringLiteral("[Map] zoom button")); }

// Switches between a close and a far view. At or below kZoomedInAbove it goes in to kInitialZoom;
// above that it goes out to the zoom from zoomOutTargetZoom. A second press is ignored while the
// first one runs.
Task<void> MapManagerApple::zoomOutButtonPress()
{
    co_await bindTo(this);
    if (_zoomButtonBusy)
        co_return;
    // This lock covers the sync and the snapshot before animateCamera takes its own. Without it a
    // compass turn could move the camera in between.
    const int token = _lockCompass();
    _midLineEnabled = false;
    _zoomButtonBusy = true;
    followUser();
    notifyListeners();
    // The button is released on every path, a failed camera call included.
    // (A press cut short by the manager's end touches nothing.)
    struct Release {
        QPointer<MapManagerApple> m;
        int token;
        ~Release()
        {
            if (!m)
                return;
            m->_unlockCompass(token);
            m->_zoomButtonBusy = false;
            m->notifyListeners();
        }
    } release{QPointer<MapManagerApple>(this), token};
    // The direction depends on the zoom the person sees, and a pinch may have changed it since the
    // last command.
    const Task<void> sync = syncActualZoom(true);
    co_await sync;
    const bool zoomIn = _commandedZoom <= kZoomedInAbove;
    _zoomedIn = zoomIn;
    if (!zoomIn) {
        // Taken before the zoom goes out, while the map still shows the close view.
        const Task<void> shot = _takeScreenShot();
        co_await shot;
    } else {
        // On the way in, the mid-line marker returns after a fixed delay. On the way out no timer
        // is set, and it returns with the next camera turn.
        _midLineReenableTimer.start(kMidLineReenableMs, [this] {
            _midLineEnabled = true;
            notifyListeners();
        });
    }
    if (zoomIn) {
        _commandedZoom = kInitialZoom;
    } else {
        const Task<double> zt = zoomOutTargetZoom();
        _commandedZoom = co_await zt;
    }
    _interactionMode = MapModes::compassMode;
    const Task<void> anim = animateCamera(_userLatLng(), _heading, std::nullopt, _commandedZoom);
    co_await anim;
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("zoom_out_circle")), QStringLiteral("[Map] event"));
}

Task<void> MapManagerApple::_takeScreenShot()
{
    co_await bindTo(this);
    // A snapshot already held is kept; later presses do not take another.
    if (!_snapshot.isEmpty() || !_controller)
        co_return;
    _takingSnapshot = true;
    notifyListeners();
    // Let the map drop the found look and the mid-line marker first.
    co_await delay(0);
    try {
        const Task<QByteArray> shot = _controller->takeSnapshot();
        _snapshot = co_await shot;
        ++_snapshotRevision;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A failed snapshot is only logged, so the zoom out that waits for it still goes ahead.
        log::console(QStringLiteral("_takeScreenShot - Map snapshot failed: ") + describeException(std::current_exception()));
    }
    // Reset after a failed call as well, or the found look and the mid-line marker would stay
    // away.
    _takingSnapshot = false;
    notifyListeners();
}

// Decodes the latest manager's snapshot anew on each call. The image is null when no such manager
// is alive or it has no snapshot yet.
QImage MapManagerApple::snapshotImage()
{
    if (!g_snapshotOwner || g_snapshotOwner->_snapshot.isEmpty())
        return {};
    return readPng(g_snapshotOwner->_snapshot);
}

void MapManagerApple::mosqueButtonTapped() { detach(mosqueButtonTap(), QStringLiteral("[Map] mosque button")); }

Task<void> MapManagerApple::mosqueButtonTap()
{
    co_await bindTo(this);
    if (!_mosques || _mosques->isFetching())
        co_return;
    // Read before the fetch, so the switch at the end reverses what the person saw when tapping.
    const bool shown = _mosques->mosquesVisible();
    // Shown or hidden, the mosques bring the camera back to the user: to
    // look for them around the user, or because the one looked at is gone.
    followUser();
    if (!shown) {
        const Position at = _location ? _location->position() : kKaabaPosition;
        QPointer<MapManagerApple> self(this);
        const Task<void> fetch = _mosques->getMosqueLocation(at, _env->languageCode(), [self](AnnotationPtr marker) {
            if (self)
                detach(self->onMosqueTapped(marker), QStringLiteral("[Map] mosque tap"));
        });
        // Notified between the request and the wait for it, so that views can show the loading
        // state meanwhile.
        notifyListeners();
        co_await fetch;
        // Comes before the camera move below, which is given no zoom of its own and therefore uses
        // the 12 set here.
        updateZoomFactor();
    }
    // At once, the hide too: waiting for the phone's next whole-degree turn
    // leaves a phone at rest on the spot of a pin that is gone.
    detach(animateCamera(_userLatLng()), QStringLiteral("[Map] mosques"));
    _mosques->toggleMosquesOnMap(!shown);
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("mosques_icon")), QStringLiteral("[Map] event"));
    notifyListeners();
}

// Changes only the stored zoom. The camera itself goes there with the next move that carries
// _commandedZoom.
void MapManagerApple::updateZoomFactor()
{
    if (_commandedZoom == 12)
        return;
    _commandedZoom = 12;
    notifyListeners();
}

Task<void> MapManagerApple::onMosqueTapped(AnnotationPtr marker)
{
    co_await bindTo(this);
    if (!marker)
        co_return;
    // The camera turns to the phone's heading on its way to the mosque and
    // goes on following the phone there: it turns with the heading and is
    // kept on the mosque until my-location, the zoom button, a return to the
    // app or hiding the mosques brings it back to the user, or a pan takes
    // it off. The heading stays the compass's.
    _followTarget = marker->position;
    // Closer than the 12 used for the overview of mosques. animateCamera stores the 14 as the
    // commanded zoom, so later moves that set no other keep it, and the bearing left out here
    // becomes the phone's heading.
    const Task<void> anim = animateCamera(marker->position, std::nullopt, std::nullopt, 14.0);
    co_await anim;
    notifyListeners();
}

} // namespace zenvoro
