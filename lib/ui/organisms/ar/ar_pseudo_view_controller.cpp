/*
 * Runs the camera-based AR view: it opens the camera, follows the heading and keeps the mat's
 * mode, theme and customise panel for the views to bind to. start() sets up the life-cycle
 * listener, the optional view mode, the animation and the heading controller, then launches
 * _bootstrap, which moves the phase from initializing to ready or error. Pausing the app gives the
 * camera back and resuming opens it again. The opening work is asynchronous, so _disposed,
 * _cameraOpening and _phase are checked after waits to see whether a step still applies. dispose()
 * ends it all and cannot be undone.
 */
#include "lib/ui/organisms/ar/ar_pseudo_view_controller.h"
#include "runtime/state_dump.h"
#include "lib/generated/translations.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/platform/host.h"
#include "lib/ui/organisms/ar/ar_analytics.h"
#include "lib/ui/organisms/ar/ar_camera_view_mode.h"
#include "lib/ui/organisms/ar/ar_services.h"
#include "lib/utils/cache_helper.h"
#include "lib/utils/vibration_service.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <QJsonObject>

namespace zenvoro {

namespace {

// The error text of a failed bootstrap, in the user's language.
QString cameraErrorText(const std::exception& e)
{
    // Denied access and a missing camera share one text. Other camera errors, and exceptions of
    // other types, get the general failure text.
    if (auto* ce = dynamic_cast<const CameraError*>(&e)) {
        switch (ce->code()) {
        case CameraErrorCode::accessDenied:
        case CameraErrorCode::unavailable: return tr(QStringLiteral("arCameraNeeded"));
        case CameraErrorCode::failed: return tr(QStringLiteral("arCameraFailed"));
        }
    }
    return tr(QStringLiteral("arCameraFailed"));
}

} // namespace

ArPseudoViewController::ArPseudoViewController(QObject* parent) : QObject(parent)
{
    _theme = SeccadeTheme::decode(CacheHelper::instance().getSeccadeTheme());
}

// dispose() may already have been called by the owner; its own flag makes this second call
// harmless.
ArPseudoViewController::~ArPseudoViewController() { dispose(); }

QObject* ArPseudoViewController::analyticsObject() const { return _analytics.data(); }
ArAnalytics* ArPseudoViewController::analytics() const { return _analytics.data(); }

void ArPseudoViewController::setAnalyticsObject(QObject* analytics)
{
    auto* a = qobject_cast<ArAnalytics*>(analytics);
    if (a == _analytics)
        return;
    _analytics = a;
    emit inputsChanged();
}

void ArPseudoViewController::setIstiwaMode(bool on)
{
    // Fixed for the view's life.
    if (_started || on == _istiwaMode)
        return;
    _istiwaMode = on;
    emit inputsChanged();
}

void ArPseudoViewController::setFullArOffered(bool offered)
{
    if (offered == _fullArOffered)
        return;
    _fullArOffered = offered;
    emit inputsChanged();
}

void ArPseudoViewController::setRouteName(const QString& name)
{
    if (name == _routeName)
        return;
    _routeName = name;
    emit inputsChanged();
}

// When the answer cannot be known, the view counts as current: with no shell, no route name set,
// or no top route reported.
bool ArPseudoViewController::isRouteCurrent() const
{
    ArShell* shell = ArServices::current().shell;
    if (!shell || _routeName.isEmpty())
        return true;
    const QString top = shell->topRouteName();
    return top.isEmpty() || top == _routeName;
}

// Without a life-cycle service the app counts as being in the foreground.
bool ArPseudoViewController::_appPaused() const
{
    auto* lifecycle = platform<LifecyclePlatform>();
    return lifecycle && lifecycle->state() == AppLifecycleState::Paused;
}

void ArPseudoViewController::start()
{
    // Runs once per object: a second call, or one after dispose(), does nothing.
    if (_started || _disposed)
        return;
    _started = true;
    // 1. Life-cycle observer.
    if (auto* lifecycle = platform<LifecyclePlatform>())
        _lifecycle = lifecycle->changes().listen([this](AppLifecycleState s) { onLifecycle(s); });
    // 2. The sun-shadow mode's start.
    if (_istiwaMode) {
        // The mode has to exist before the bootstrap, because _initCamera starts the frame stream
        // only if it finds one. If none can be created, the view carries on without it.
        if (auto* factory = ArServices::current().istiwaModes)
            _viewMode = factory->createIstiwaMode();
        if (_viewMode)
            _viewMode->attach(*this);
        else
            log::d(QStringLiteral("[AR] sun-shadow mode asked for, but none is offered"));
    }
    // 3. The animation clock.
    _startAnimation();
    // 4. The heading controller.
    LocationManager* location = ArServices::current().location;
    // Without a location manager there is no heading controller; hasReading() then stays false and
    // the pill stays at finding.
    if (location) {
        _controller = std::make_unique<ArQiblaController>(*location, ArServices::current().qiblaHeld);
        _controller->onAligned = [this] { _onAligned(); };
        connect(_controller.get(), &ArQiblaController::readingChanged, this, &ArPseudoViewController::readingChanged);
        // A new distance is passed on as readingChanged too, so one signal refreshes the heading,
        // pill and distance texts.
        connect(_controller.get(), &ArQiblaController::distanceChanged, this, &ArPseudoViewController::readingChanged);
    }
    emit inputsChanged();
    StateDump::add(QStringLiteral("arCameraView"), [this]() -> QJsonValue {
        return QJsonObject{{QStringLiteral("phase"), int(_phase)},
                           {QStringLiteral("cameraReady"), _cameraReady},
                           {QStringLiteral("hasReading"), hasReading()},
                           {QStringLiteral("heading"), heading()},
                           {QStringLiteral("aligned"), aligned()},
                           {QStringLiteral("headingText"), headingText()},
                           {QStringLiteral("qiblaText"), qiblaText()},
                           {QStringLiteral("mode"), int(_mode)},
                           {QStringLiteral("theme"), _theme.encode()},
                           {QStringLiteral("panelOpen"), _panelOpen},
                           {QStringLiteral("istiwa"), _istiwaMode}};
    }, this);
    // 6. Bootstrap.
    detach(_bootstrap(), QStringLiteral("[AR] bootstrap"));
}

void ArPseudoViewController::_startAnimation()
{
    // Taking a new start time makes the animation value begin at 0 again, both at the first start
    // and after a pause.
    _animationStartMs = Clock::instance().monotonicMs();
    _animation.startPeriodic(kAnimationFrameMs, [this] { emit animationTick(); });
}

double ArPseudoViewController::animationValue() const
{
    // The value comes from the clock rather than from counting ticks, so late or dropped ticks do
    // not slow the animation. It stays in [0, 1): after one and a quarter periods it is 0.25.
    const qint64 elapsed = Clock::instance().monotonicMs() - _animationStartMs;
    return double(elapsed % kAnimationMs) / double(kAnimationMs);
}

// Used for the first start and for retry(). The heading controller starts before the camera, so a
// camera failure does not keep the readings from running.
Task<void> ArPseudoViewController::_bootstrap()
{
    co_await bindTo(this);
    _setPhase(Phase::initializing);
    try {
        if (_controller)
            _controller->start();
        Task<void> opening = _initCamera();
        co_await opening;
        // The view may have been disposed during the wait; no session must be reported then.
        if (_disposed)
            co_return;
        // Set only once the opening has returned without an error; dispose() reports the end of
        // the view only if this is true.
        _sessionStarted = true;
        if (_analytics)
            _analytics->sessionStart(this);
        // Ready does not promise a camera: _initCamera also returns normally when the app was
        // paused meanwhile. onLifecycle then opens it on resume, which it does only in this phase.
        _setPhase(Phase::ready);
    } catch (const TaskCancelled&) {
        // Cancellation is passed on before the general handler, so that it is not shown to the
        // user as a camera error.
        throw;
    } catch (const std::exception& e) {
        log::d(QStringLiteral("[AR] camera failed: %1").arg(QString::fromUtf8(e.what())));
        if (_analytics)
            _analytics->error(QStringLiteral("camera_unavailable"));
        if (!_disposed)
            _setPhase(Phase::error, cameraErrorText(e));
    }
}

Task<void> ArPseudoViewController::_initCamera()
{
    co_await bindTo(this);
    // Only one opening may run at a time. A second caller returns at once without an error and
    // possibly without a camera, so callers have to look at _camera themselves.
    if (_cameraOpening)
        co_return;
    _cameraOpening = true;
    try {
        auto* cameras = platform<CameraPlatform>();
        if (!cameras)
            throw CameraError(CameraErrorCode::unavailable, QStringLiteral("no camera service"));
        Task<QList<CameraDescription>> listing = cameras->availableCameras();
        const QList<CameraDescription> list = co_await listing;
        if (list.isEmpty())
            throw CameraError(CameraErrorCode::unavailable, QStringLiteral("no camera"));
        // The first camera listed as facing back wins; if there is none, the first in the list is
        // used.
        CameraDescription chosen = list.front();
        for (const CameraDescription& c : list)
            if (c.lensDirection == CameraLensDirection::back) {
                chosen = c;
                break;
            }
        Task<std::unique_ptr<CameraController>> opening = cameras->open(chosen, CameraResolutionPreset::medium);
        std::unique_ptr<CameraController> camera = co_await opening;
        if (_disposed || _appPaused()) {
            // Opened while the app went to the background: give it back at
            // once; the resume opens it again.
            camera.reset();
            _cameraOpening = false;
            co_return;
        }
        _camera = std::move(camera);
        _cameraReady = true;
        if (_viewMode) {
            // The stream callback holds a guarded pointer, so a frame arriving after the mode is
            // destroyed is dropped.
            QPointer<ArCameraViewMode> mode(_viewMode.get());
            const bool started = _camera->startImageStream([mode](const CameraFrame& f) {
                if (mode)
                    mode->onCameraFrame(f);
            });
            // Remembers whether there is a stream to stop; _releaseCamera and onLifecycle both
            // depend on it.
            _frameStreamOn = started;
            if (!started)
                log::d(QStringLiteral("[AR] frame stream could not start; going on with the compass alone"));
        }
        _cameraOpening = false;
        emit cameraChanged();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // The flag has to be cleared before the error travels on, or each later attempt would
        // return at the check above.
        _cameraOpening = false;
        throw;
    }
}

// Opens the camera again after a pause. If no camera results and no error was thrown, for instance
// because another opening is still under way, it tries once more after a frame. The retry argument
// marks that second attempt, which gives up quietly instead of scheduling a third.
Task<void> ArPseudoViewController::_resumeCamera(bool retry)
{
    co_await bindTo(this);
    try {
        Task<void> opening = _initCamera();
        co_await opening;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        if (!_disposed)
            _setPhase(Phase::error, cameraErrorText(e));
        co_return;
    }
    if (_disposed)
        co_return;
    if (_camera) {
        emit cameraChanged();
        co_return;
    }
    if (retry)
        co_return;
    FrameScheduler::instance().addPostFrameCallback(
        [this] {
            // The state is checked again because the view may have been disposed, or the camera
            // opened, before the frame came.
            if (!_disposed && !_camera && _phase == Phase::ready)
                detach(_resumeCamera(true), QStringLiteral("[AR] camera retry"));
        },
        this);
}

void ArPseudoViewController::_releaseCamera()
{
    // The stream is stopped while the camera object still exists.
    if (_frameStreamOn) {
        _frameStreamOn = false;
        if (_camera)
            _camera->stopImageStream();
    }
    // Noted before the members are cleared, so that releasing twice sends one signal. The signal
    // goes out last, when listeners already find the camera gone.
    const bool had = _camera != nullptr || _cameraReady;
    _cameraReady = false;
    _camera.reset();
    if (had)
        emit cameraChanged();
}

// Acts on Paused and Resumed and ignores the other states.
void ArPseudoViewController::onLifecycle(AppLifecycleState state)
{
    if (_disposed)
        return;
    if (state == AppLifecycleState::Paused) {
        // The mode has to hear of the stop before _releaseCamera, which clears the flag tested
        // here.
        if (_frameStreamOn && _viewMode)
            _viewMode->onFrameStreamStopped();
        _releaseCamera();
        _animation.cancel();
    } else if (state == AppLifecycleState::Resumed) {
        if (!_animation.isActive())
            _startAnimation();
        // A view in the error phase is not reopened on resume; it waits for retry().
        if (!_camera && _phase == Phase::ready)
            detach(_resumeCamera(false), QStringLiteral("[AR] camera resume"));
    }
}

void ArPseudoViewController::_setPhase(Phase phase, const QString& error)
{
    // Both values are set before the signal, so a listener reads the phase together with its
    // matching error text.
    _phase = phase;
    _errorText = error;
    emit phaseChanged();
}

void ArPseudoViewController::_onAligned()
{
    // The view mode can turn an alignment down; then there is no vibration, no report and no
    // onAligned call to the mode.
    if (_viewMode && !_viewMode->acceptsAlignment())
        return;
    VibrationService::instance().vibrate();
    if (_analytics)
        _analytics->aligned(_istiwaMode);
    if (_viewMode)
        _viewMode->onAligned();
}

void ArPseudoViewController::dispose()
{
    if (_disposed)
        return;
    // Set first, so that a task or timer that continues later sees it and leaves the view alone.
    _disposed = true;
    if (_sessionStarted && _analytics)
        _analytics->viewEnd(this);
    // The mode is detached before the camera goes, so it takes part in nothing of the teardown
    // that follows.
    if (_viewMode)
        _viewMode->detach();
    _lifecycle.cancel();
    if (_controller)
        _controller->dispose();
    _releaseCamera();
    _animation.cancel();
    _autoClose.cancel();
}

QImage ArPseudoViewController::cameraPicture() const { return _camera ? _camera->previewImage() : QImage(); }

// --- readings -----------------------------------------------------------------

bool ArPseudoViewController::hasReading() const { return _controller && _controller->reading(); }
// Without a reading the heading and the angle are 0 and the accuracy is -1. As 0 is also a real
// heading, callers need hasReading() to tell the two apart.
double ArPseudoViewController::heading() const { return hasReading() ? _controller->reading()->heading : 0; }
double ArPseudoViewController::relDeg() const { return hasReading() ? _controller->reading()->relDeg : 0; }
bool ArPseudoViewController::aligned() const { return hasReading() && _controller->reading()->aligned; }
double ArPseudoViewController::accuracy() const { return hasReading() ? _controller->reading()->accuracy : -1; }

// The bearing does not need a reading: without a controller it comes from the location manager,
// and without that it is 0.
double ArPseudoViewController::qiblaBearing() const
{
    if (_controller)
        return _controller->qiblaBearing();
    LocationManager* location = ArServices::current().location;
    return location ? location->degreeOfQibla() : 0;
}

QString ArPseudoViewController::headingText() const
{
    // Passing no value rather than the fallback 0 makes the text a dash instead of a false north.
    return arHeadingText(hasReading() ? std::optional(heading()) : std::nullopt);
}

QString ArPseudoViewController::qiblaText() const { return arBearingText(qiblaBearing()); }

QString ArPseudoViewController::distanceText() const
{
    // The namespace is spelled out because inside a QObject class a plain tr would find
    // QObject::tr first.
    return arDistanceText(_controller ? _controller->distanceKm() : std::nullopt, zenvoro::tr(QStringLiteral("kmUnit")));
}

int ArPseudoViewController::pillKind() const { return int(arPillKind(hasReading(), aligned(), relDeg())); }
// Goes through pillKind(), so that the text and the kind shown with it follow the same rule.
QString ArPseudoViewController::pillText() const { return arPillText(ArPillKind(pillKind()), relDeg()); }
bool ArPseudoViewController::hasInterference() const { return MagnetismController::instance().hasInterference; }

// --- mat, panel ------------------------------------------------------------------

bool ArPseudoViewController::customizeEnabled() const
{
    return RemoteConfigHelper::instance().getBool(QStringLiteral("ar_seccade_customize"));
}

QUrl ArPseudoViewController::modeOverlay() const { return _viewMode ? _viewMode->overlayComponent() : QUrl(); }
QObject* ArPseudoViewController::modeObject() const { return _viewMode.get(); }

// Runs the whole bootstrap again, so the phase passes through initializing and start() is called
// on the heading controller once more.
void ArPseudoViewController::retry() { detach(_bootstrap(), QStringLiteral("[AR] bootstrap")); }

void ArPseudoViewController::openSettings()
{
    if (ArShell* shell = ArServices::current().shell)
        shell->openAppSettings();
}

void ArPseudoViewController::backToCompass() { emit backToCompassRequested(); }

void ArPseudoViewController::selectMode(int mode)
{
    // The tick comes before the comparison, so tapping the mode already in use still gives
    // feedback.
    VibrationService::instance().tick();
    const SeccadeMode m = mode == 0 ? SeccadeMode::grounded : SeccadeMode::docked;
    if (m == _mode)
        return;
    _mode = m;
    emit modeChanged();
}

void ArPseudoViewController::togglePanel()
{
    if (_panelOpen) {
        // Closing goes through closePanel() so that the pending auto-close timer is cancelled too.
        closePanel();
        return;
    }
    _panelOpen = true;
    _scheduleAutoClose();
    if (_analytics)
        _analytics->customizeOpen();
    emit panelChanged();
}

void ArPseudoViewController::closePanel()
{
    // Cancelled even when the panel is already closed, because chooseTheme() can start the timer
    // without an open panel.
    _autoClose.cancel();
    if (!_panelOpen)
        return;
    _panelOpen = false;
    emit panelChanged();
}

void ArPseudoViewController::_scheduleAutoClose()
{
    // Restarting the timer gives the user the full delay again after each choice.
    _autoClose.cancel();
    _autoClose.start(kPanelAutoCloseMs, [this] {
        if (!_disposed)
            closePanel();
    });
}

void ArPseudoViewController::chooseTheme(const QString& paletteId, int motif)
{
    // A motif outside 0 to 2, such as 5, becomes sade. The encoded theme goes to the cache, from
    // which the constructor of the next view reads it.
    const SeccadeTheme chosen{paletteId, motif >= 0 && motif <= 2 ? SeccadeMotifStyle(motif) : SeccadeMotifStyle::sade};
    _theme = chosen;
    CacheHelper::instance().setSeccadeTheme(chosen.encode());
    _scheduleAutoClose();
    if (_analytics)
        _analytics->themeSelect(chosen.paletteId, seccadeMotifName(chosen.motif));
    emit themeChanged();
}

void ArPseudoViewController::enterFullAr()
{
    // Without the offer the request ends here, with neither a tick nor a signal.
    if (!_fullArOffered)
        return;
    VibrationService::instance().tick();
    emit enterFullArRequested();
}

} // namespace zenvoro
