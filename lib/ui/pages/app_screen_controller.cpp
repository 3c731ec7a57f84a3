/*
 * Runs the main screen from start() to dispose(). start() works once: it calls the collaborators
 * that are set, queues post-frame steps and subscribes to life-cycle and app-state changes, which
 * then drive onLifecycle() and onAppStateChanged(). The post-frame chain and the returns to the
 * foreground both lead to app-open ads and the map page view. Work that waits is held by timers,
 * by the _disposed flag and by _resumeGeneration, a number that outdates an unfinished resume as
 * soon as the app pauses, resumes again or the screen is disposed.
 */
#include "lib/ui/pages/app_screen_controller.h"
#include "lib/collaborators/missing.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <cmath>

namespace zenvoro {

namespace {
// A function-local static is made at first use, so the defaults can be set or read from other
// files' static initialisers in whatever order these run.
AppScreenController::Collaborators& defaults()
{
    static AppScreenController::Collaborators c;
    return c;
}

void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), QStringLiteral("[AppScreen]"));
}
} // namespace

// Reaches only controllers built afterwards, since the constructor copies the defaults into _c.
void AppScreenController::setDefaultCollaborators(const Collaborators& c) { defaults() = c; }
const AppScreenController::Collaborators& AppScreenController::defaultCollaborators() { return defaults(); }

// The list is kept by hand next to the struct: a collaborator added there needs an entry here too,
// or its absence goes unreported.
QStringList AppScreenController::Collaborators::missing() const
{
    return missingCollaborators({{"startExperience", startExperience},
                                 {"remoteValues", remoteValues},
                                 {"reviewTriggers", reviewTriggers},
                                 {"lifecycle", lifecycle},
                                 {"magnetometer", magnetometer},
                                 {"location", location},
                                 {"liveVideo", liveVideo},
                                 {"map", map},
                                 {"appState", appState},
                                 {"adSlots", adSlots},
                                 {"fullScreenAd", fullScreenAd},
                                 {"notificationPermission", notificationPermission},
                                 {"quickActions", quickActions},
                                 {"userRecords", userRecords},
                                 {"watch", watch},
                                 {"engagement", engagement},
                                 {"deepLinks", deepLinks},
                                 {"orientation", orientation}});
}

AppScreenController::AppScreenController(QObject* parent) : QObject(parent), _c(defaults()) {}

AppScreenController::~AppScreenController() { dispose(); }

// Collaborators must be in place before this runs, because the subscriptions and first calls are
// made here once. From QML it is called by componentComplete(). After dispose() it does nothing,
// even if the screen had never started.
void AppScreenController::start()
{
    if (_started || _disposed)
        return;
    _started = true;
    AppManager& app = AppManager::instance();

    if (_c.startExperience)
        _c.startExperience->resolveStartExperience();
    if (app.currentIndex() == AppManager::Compass)
        app._sendPageView(AppManager::Compass);
    // The watchdog needs both the map and a remote flag that is on; without remote values the flag
    // counts as off.
    if (_c.map && _c.remoteValues && _c.remoteValues->getBool(QStringLiteral("dynamic_ob_enabled")))
        _c.map->startFallbackWatchdog();
    if (_c.reviewTriggers)
        _c.reviewTriggers->onColdStartAppOpen();

    FrameScheduler& frames = FrameScheduler::instance();
    // These callbacks test _disposed before touching the app, because dispose() can run before the
    // frame comes while the object itself lives on.
    frames.addPostFrameCallback([this] { _postFrameA(); }, this);
    frames.addPostFrameCallback([this] { _postFrameB(); }, this);
    frames.addPostFrameCallback([this] { _postFrameC(); }, this);

    if (_c.lifecycle)
        _lifecycleSubscription = _c.lifecycle->changes().listen([this](AppLifecycleState s) { onLifecycle(s); });
    if (_c.appState)
        _appStateSubscription = _c.appState->listenAppState([this](bool fg) { onAppStateChanged(fg); });

    if (_c.magnetometer)
        _c.magnetometer->startMagnetometer();
    if (_c.location)
        _c.location->startCompassWatchdog();
    if (_c.notificationPermission)
        _c.notificationPermission->requestNotificationPermission();
    frames.addPostFrameCallback([this] {
        if (_c.location)
            _c.location->refreshOnMapEntry();
    }, this);

    // The page the screen opens on counts as visited from the beginning. notePageShown() stays
    // silent for an index it doesn't keep, so the signal below is still needed to announce the
    // started property.
    notePageShown(app.currentIndex());
    emit changed();
}

// Can be called more than once, as the destructor calls it again. _disposed is set before the
// _started test, so a screen disposed before its start can't be started later; it has nothing else
// to undo.
void AppScreenController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    if (!_started)
        return;
    AppManager::instance().setHomeMounted(false);
    _lifecycleSubscription.cancel();
    _appStateSubscription.cancel();
    if (_c.magnetometer)
        _c.magnetometer->stopMagnetometer();
    if (_c.map)
        _c.map->disposeFallbackWatchdog();
    // Pending delays die with the screen rather than acting on a gone page.
    _livePauseTimer.cancel();
    _recenterTimer.cancel();
    _inAppEventTimer.cancel();
    _interstitialLoadTimer.cancel();
    _appOpenStepTimer.cancel();
    // A resume waiting on a location call finds its number outdated and stops at its next check.
    ++_resumeGeneration;
}

void AppScreenController::_postFrameA()
{
    if (_disposed)
        return;
    if (_c.quickActions)
        _c.quickActions->setQuickActions();
    AppManager::instance().changeAppOpenCycleFinish();
    // Both values are kept for the delayed step in _postFrameA2(), which thus decides on the state
    // found here, before it increments the open count itself.
    _firstOpen = CacheHelper::instance().isFirstOpen();
    _appOpenOn = _c.remoteValues && _c.remoteValues->getBool(QStringLiteral("app_open"));
    if (_c.userRecords)
        _c.userRecords->saveUserInformation();
    AppManager::instance().createBannerAd();
    if (_c.watch)
        _c.watch->sendWatchEvents();
    FrameScheduler::instance().addPostFrameCallback([this] { _postFrameA2(); }, this);
}

// Runs one frame callback after _postFrameA() and sets up two independent delays: the transition
// interstitial, and the choice between an app-open ad and a first-open interstitial.
void AppScreenController::_postFrameA2()
{
    if (_disposed)
        return;
    const int capS = _c.remoteValues ? _c.remoteValues->getInt(QStringLiteral("interstitial_frequency_cap")) : 0;
    // The remote value is in seconds: 30 gives a delay of 30000 ms, and a negative or absent value
    // gives 0. The cast comes before the multiplication, since 3000000 * 1000 would no longer fit
    // a 32-bit int.
    _interstitialLoadTimer.start(qint64(std::max(0, capS)) * 1000, [] {
        AppManager::instance().loadInterstitialAd(QStringLiteral("transition_interstitial"));
    });
    _appOpenStepTimer.start(kAppOpenStepDelayMs, [this] {
        AppManager& app = AppManager::instance();
        // On a first open, or with app-open ads off, the map page view goes out at once. Otherwise
        // it waits for the ad's callback.
        if (_firstOpen || !_appOpenOn) {
            app.loadInterstitialAd(QStringLiteral("first_open_interstitial"));
            _sendMapPageView();
        } else {
            // The ad manager outlives this screen and may call back after it is gone, so the
            // callback holds a guarded pointer instead of this.
            QPointer<AppScreenController> self(this);
            app.showAppOpenAd([self] {
                if (self)
                    self->_sendMapPageView();
            });
        }
        // Counted in both branches, without waiting for the ad's callback.
        CacheHelper::instance().incrementAppOpenCount();
    });
}

void AppScreenController::_postFrameB()
{
    _inAppEventTimer.start(kInAppEventDelayMs, [this] {
        if (!_disposed && _c.engagement)
            _c.engagement->showInAppEventModal();
    });
}

// Home is marked as mounted before the pending deep link is consumed; dispose() takes the mark
// back.
void AppScreenController::_postFrameC()
{
    if (_disposed)
        return;
    AppManager::instance().setHomeMounted(true);
    if (_c.deepLinks)
        _c.deepLinks->consumePendingArDeepLink();
}

// The page is checked at the time of sending, so a user who left the map during an ad causes no
// map view. The onboarding event goes out only while the cache has no mark for it, and the mark is
// set right after.
void AppScreenController::_sendMapPageView()
{
    if (AppManager::instance().currentIndex() != AppManager::Map)
        return;
    send(QStringLiteral("screen_view_map"));
    auto& cache = CacheHelper::instance();
    if (!cache.isOnboardingMapPathStarted()) {
        send(QStringLiteral("onboarding_map_path_started"));
        cache.markOnboardingMapPathStarted();
    }
}

void AppScreenController::onLifecycle(AppLifecycleState state)
{
    if (_disposed)
        return;
    _lastLifecycle = state;
    switch (state) {
    case AppLifecycleState::Resumed:
        // The increment both outdates an earlier resume that is still waiting and gives the new
        // one its number.
        detach(_onResumed(++_resumeGeneration), QStringLiteral("[AppScreen] resume"));
        break;
    case AppLifecycleState::Inactive:
        if (_c.magnetometer)
            _c.magnetometer->pauseMagnetometer();
        break;
    case AppLifecycleState::Hidden:
        break;
    case AppLifecycleState::Paused:
        // The rest of a resume that is still waiting must not run in the
        // background (no magnetometer restart, no map re-centring).
        ++_resumeGeneration;
        _recenterTimer.cancel();
        if (_c.magnetometer)
            _c.magnetometer->pauseMagnetometer();
        if (_c.liveVideo)
            _c.liveVideo->pauseLiveVideo(true);
        _sendSessionEnd();
        break;
    case AppLifecycleState::Detached:
        ++_resumeGeneration;
        _recenterTimer.cancel();
        if (_c.magnetometer)
            _c.magnetometer->cancelCheckTimer();
        _sendSessionEnd();
        break;
    }
}

// Without an earlier resume there is no start time and so no event. The division drops the
// fraction: 61900 ms is reported as 61 seconds.
void AppScreenController::_sendSessionEnd()
{
    if (!_sessionStartedAt)
        return;
    const qint64 seconds = _sessionStartedAt->msecsTo(Clock::instance().now()) / 1000;
    send(QStringLiteral("session_end"), {{QStringLiteral("session_duration_seconds"), seconds}});
}

bool AppScreenController::_resumeStillCurrent(quint64 generation) const
{
    return !_disposed && generation == _resumeGeneration;
}

// Session start, orientation and the live video delay come first and don't depend on location. The
// magnetometer and the map follow only after the location calls, and only if this is still the
// latest resume.
Task<void> AppScreenController::_onResumed(quint64 generation)
{
    co_await bindTo(this);
    AppManager& app = AppManager::instance();
    app.refreshStaleInterstitials();
    AppManager::resumeBanner(QStringLiteral("app_resumed"));
    _sessionStartedAt = Clock::instance().now();
    send(QStringLiteral("app_session_start"));
    if (_c.orientation)
        _c.orientation->lockPortrait();
    // The page is read when the delay ends, so a user who has reached the live page by then keeps
    // the video running.
    _livePauseTimer.start(kLivePauseAfterResumeMs, [this] {
        if (AppManager::instance().currentIndex() != AppManager::Live && _c.liveVideo)
            _c.liveVideo->pauseLiveVideo(false);
    });

    try {
        if (_c.location) {
            // The local copy keeps the three calls on one object, even if setCollaborators() swaps
            // _c during a wait.
            LocationAccess* location = _c.location;
            co_await location->checkPermission();
            // The app may have paused or the screen been disposed during the wait, so the number
            // is checked again after each one.
            if (!_resumeStillCurrent(generation))
                co_return;
            co_await location->requestLocationPermission();
            if (!_resumeStillCurrent(generation))
                co_return;
            co_await location->updateLocation();
        }
    } catch (const TaskCancelled&) {
        // Cancellation has to pass on; the general handler below would swallow it and let the rest
        // of the resume run.
        throw;
    } catch (...) {
        // Another failure ends only the re-check: the permission and service state is still read
        // below and decides what follows.
        log::d(QStringLiteral("[AppScreen] location re-check failed: ") + describeException(std::current_exception()));
    }
    if (!_resumeStillCurrent(generation))
        co_return;
    const bool granted = _c.location && _c.location->permissionGranted();
    const bool service = _c.location && _c.location->serviceEnabled();
    if (!granted || !service)
        co_return;
    _recenterTimer.start(kRecenterAfterResumeMs, [this] { _recenterMap(); });
    if (_c.magnetometer)
        _c.magnetometer->startMagnetometer();
}

// Shifts the longitude by 180 so that the wrap is a plain remainder. 190 becomes 370, then 10,
// then -170. For -190 the remainder is -10, and since fmod keeps the sign, 360 is added: 350, then
// 170. Exactly 180 comes out as -180.
std::pair<double, double> AppScreenController::normalizeLatLng(double lat, double lon)
{
    const double clamped = std::clamp(lat, -90.0, 90.0);
    double m = std::fmod(lon + 180.0, 360.0);
    if (m < 0)
        m += 360.0;
    return {clamped, m - 180.0};
}

// The position is read when the delay ends, not when the app resumed. Compass mode keeps the
// user's zoom; otherwise the camera turns north over the position.
void AppScreenController::_recenterMap()
{
    if (!_c.location || !_c.map)
        return;
    const auto p = _c.location->position();
    if (!p)
        return;
    const auto [lat, lon] = normalizeLatLng(p->first, p->second);
    if (_c.map->isCompassMode())
        _c.map->recenterKeepingZoom();
    else
        _c.map->animateCameraNorth(lat, lon);
}

void AppScreenController::onAppStateChanged(bool foreground)
{
    if (_disposed)
        return;
    if (!foreground) {
        // The gate gets both facts on the way to the background, as it needs them to decide
        // whether the next return may show an ad.
        const bool adUp = _c.fullScreenAd && _c.fullScreenAd->fullScreenAdShowing();
        std::optional<qint64> clickAt = _c.adSlots ? _c.adSlots->takeLastBannerClickAtMs() : std::nullopt;
        _foregroundGate.onBackground(adUp, clickAt);
        return;
    }
    if (!_foregroundGate.onForeground())
        return;
    // Flag and first-open state are read afresh, not taken from _firstOpen and _appOpenOn, which
    // hold the values from the start.
    const bool appOpen = _c.remoteValues && _c.remoteValues->getBool(QStringLiteral("app_open"));
    if (appOpen && !CacheHelper::instance().isFirstOpen()) {
        QPointer<AppScreenController> self(this);
        AppManager::instance().showAppOpenAd([self] {
            if (self)
                self->_sendMapPageView();
        });
    }
}

// Keeps indexes 0 to 3 once each, in the order of first visit, and signals only when the list
// grows.
void AppScreenController::notePageShown(int index)
{
    if (index < 0 || index > 3 || _visitedPages.contains(index))
        return; // the AR page is never kept
    _visitedPages << index;
    emit changed();
}

QVariantList AppScreenController::visitedPagesVariant() const
{
    QVariantList out;
    for (int i : _visitedPages)
        out << i;
    return out;
}

} // namespace zenvoro
