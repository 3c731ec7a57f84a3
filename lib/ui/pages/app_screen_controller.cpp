#include "lib/ui/pages/app_screen_controller.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <cmath>

namespace zenvoro {

namespace {
AppScreenController::Hooks& defaultHooks()
{
    static AppScreenController::Hooks h;
    return h;
}

void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), QStringLiteral("[AppScreen]"));
}

template <typename F, typename... A> void call(const F& f, A&&... a)
{
    if (f)
        f(std::forward<A>(a)...);
}
} // namespace

void AppScreenController::setDefaultHooks(Hooks hooks) { defaultHooks() = std::move(hooks); }

AppScreenController::AppScreenController(QObject* parent) : QObject(parent), _hooks(defaultHooks()) {}

AppScreenController::~AppScreenController() { dispose(); }

void AppScreenController::start()
{
    if (_started || _disposed)
        return;
    _started = true;
    AppManager& app = AppManager::instance();

    call(_hooks.resolveStartExperience);
    if (app.currentIndex() == AppManager::Compass)
        app._sendPageView(AppManager::Compass);
    if (_hooks.isDynamicObEnabled && _hooks.isDynamicObEnabled())
        call(_hooks.startMapFallbackWatchdog);
    call(_hooks.onColdStartAppOpen);

    FrameScheduler& frames = FrameScheduler::instance();
    frames.addPostFrameCallback([this] { _postFrameA(); }, this);
    frames.addPostFrameCallback([this] { _postFrameB(); }, this);
    frames.addPostFrameCallback([this] { _postFrameC(); }, this);

    if (_hooks.listenLifecycle)
        _lifecycleSubscription = _hooks.listenLifecycle([this](AppLifecycleState s) { onLifecycle(s); });
    if (_hooks.listenAppState)
        _appStateSubscription = _hooks.listenAppState([this](bool fg) { onAppStateChanged(fg); });

    call(_hooks.startMagnetometer);
    call(_hooks.startCompassWatchdog);
    call(_hooks.requestNotificationPermission);
    frames.addPostFrameCallback([this] { call(_hooks.refreshOnMapEntry); }, this);

    notePageShown(app.currentIndex());
    emit changed();
}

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
    call(_hooks.stopAppStateListening);
    call(_hooks.stopMagnetometer);
    call(_hooks.disposeMapFallbackWatchdog);
    // Pending delays die with the screen rather than acting on a gone page.
    _livePauseTimer.cancel();
    _recenterTimer.cancel();
    _inAppEventTimer.cancel();
    _interstitialLoadTimer.cancel();
    _appOpenStepTimer.cancel();
    ++_resumeGeneration;
}

void AppScreenController::_postFrameA()
{
    if (_disposed)
        return;
    call(_hooks.setQuickActions);
    AppManager::instance().changeAppOpenCycleFinish();
    _firstOpen = CacheHelper::instance().isFirstOpen();
    _appOpenOn = _hooks.isAppOpenEnabled && _hooks.isAppOpenEnabled();
    call(_hooks.saveUserInformation);
    AppManager::instance().createBannerAd();
    call(_hooks.sendWatchEvents);
    FrameScheduler::instance().addPostFrameCallback([this] { _postFrameA2(); }, this);
}

void AppScreenController::_postFrameA2()
{
    if (_disposed)
        return;
    const int capS = _hooks.interstitialFrequencyCapS ? _hooks.interstitialFrequencyCapS() : 0;
    _interstitialLoadTimer.start(qint64(std::max(0, capS)) * 1000, [] {
        AppManager::instance().loadInterstitialAd(QStringLiteral("transition_interstitial"));
    });
    _appOpenStepTimer.start(kAppOpenStepDelayMs, [this] {
        AppManager& app = AppManager::instance();
        if (_firstOpen || !_appOpenOn) {
            app.loadInterstitialAd(QStringLiteral("first_open_interstitial"));
            _sendMapPageView();
        } else {
            QPointer<AppScreenController> self(this);
            app.showAppOpenAd([self] {
                if (self)
                    self->_sendMapPageView();
            });
        }
        CacheHelper::instance().incrementAppOpenCount();
    });
}

void AppScreenController::_postFrameB()
{
    _inAppEventTimer.start(kInAppEventDelayMs, [this] {
        if (!_disposed)
            call(_hooks.showInAppEventModal);
    });
}

void AppScreenController::_postFrameC()
{
    if (_disposed)
        return;
    AppManager::instance().setHomeMounted(true);
    call(_hooks.consumePendingArDeepLink);
}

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
        detach(_onResumed(++_resumeGeneration), QStringLiteral("[AppScreen] resume"));
        break;
    case AppLifecycleState::Inactive:
        call(_hooks.pauseMagnetometer);
        break;
    case AppLifecycleState::Hidden:
        break;
    case AppLifecycleState::Paused:
        // The rest of a resume that is still waiting must not run in the
        // background (no magnetometer restart, no map re-centring).
        ++_resumeGeneration;
        _recenterTimer.cancel();
        call(_hooks.pauseMagnetometer);
        call(_hooks.pauseLiveVideo, true);
        _sendSessionEnd();
        break;
    case AppLifecycleState::Detached:
        ++_resumeGeneration;
        _recenterTimer.cancel();
        call(_hooks.cancelMagnetometerCheckTimer);
        _sendSessionEnd();
        break;
    }
}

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

Task<void> AppScreenController::_onResumed(quint64 generation)
{
    co_await bindTo(this);
    AppManager& app = AppManager::instance();
    app.refreshStaleInterstitials();
    AppManager::resumeBanner(QStringLiteral("app_resumed"));
    _sessionStartedAt = Clock::instance().now();
    send(QStringLiteral("app_session_start"));
    call(_hooks.lockPortrait);
    _livePauseTimer.start(kLivePauseAfterResumeMs, [this] {
        if (AppManager::instance().currentIndex() != AppManager::Live)
            call(_hooks.pauseLiveVideo, false);
    });

    try {
        if (_hooks.checkPermission)
            co_await _hooks.checkPermission();
        if (!_resumeStillCurrent(generation))
            co_return;
        if (_hooks.requestLocationPermission)
            co_await _hooks.requestLocationPermission();
        if (!_resumeStillCurrent(generation))
            co_return;
        if (_hooks.updateLocation)
            co_await _hooks.updateLocation();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(QStringLiteral("[AppScreen] location re-check failed: ") + describeException(std::current_exception()));
    }
    if (!_resumeStillCurrent(generation))
        co_return;
    const bool granted = _hooks.permissionGranted && _hooks.permissionGranted();
    const bool service = _hooks.serviceEnabled && _hooks.serviceEnabled();
    if (!granted || !service)
        co_return;
    _recenterTimer.start(kRecenterAfterResumeMs, [this] { _recenterMap(); });
    call(_hooks.startMagnetometer);
}

std::pair<double, double> AppScreenController::normalizeLatLng(double lat, double lon)
{
    const double clamped = std::clamp(lat, -90.0, 90.0);
    double m = std::fmod(lon + 180.0, 360.0);
    if (m < 0)
        m += 360.0;
    return {clamped, m - 180.0};
}

void AppScreenController::_recenterMap()
{
    if (!_hooks.position)
        return;
    const auto p = _hooks.position();
    if (!p)
        return;
    const auto [lat, lon] = normalizeLatLng(p->first, p->second);
    if (_hooks.isCompassMode && _hooks.isCompassMode())
        call(_hooks.recenterKeepingZoom);
    else
        call(_hooks.animateCameraNorth, lat, lon);
}

void AppScreenController::onAppStateChanged(bool foreground)
{
    if (_disposed)
        return;
    if (!foreground) {
        const bool adUp = _hooks.fullScreenAdUp && _hooks.fullScreenAdUp();
        std::optional<qint64> clickAt = _hooks.takeLastBannerClickAtMs ? _hooks.takeLastBannerClickAtMs() : std::nullopt;
        _foregroundGate.onBackground(adUp, clickAt);
        return;
    }
    if (!_foregroundGate.onForeground())
        return;
    const bool appOpen = _hooks.isAppOpenEnabled && _hooks.isAppOpenEnabled();
    if (appOpen && !CacheHelper::instance().isFirstOpen()) {
        QPointer<AppScreenController> self(this);
        AppManager::instance().showAppOpenAd([self] {
            if (self)
                self->_sendMapPageView();
        });
    }
}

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
