/*
 * Runs the splash as one chain of coroutines: pageShown() starts init() after the first frame,
 * init() settles the version gate, and afterSplash() waits and then navigates. A forced gate holds
 * the chain until it is cleared, while a soft one is kept in _softGateFuture and awaited just
 * before navigation. Failures of collaborators are logged and mapped to a default so the user
 * still gets past the splash, but TaskCancelled is rethrown and ends the chain. The page follows
 * through changed().
 */
#include "lib/managers/splash_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/collaborators/missing.h"
#include "lib/routing/navigation_route.h"
#include "lib/routing/navigation_service.h"
#include "lib/utils/cache_helper.h"
#include "runtime/frame.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Splash] ");
// The most recently built manager. The QPointer turns null when that object is destroyed, so
// current() can return null.
QPointer<SplashManager> g_current;

void send(const QString& name) { detach(AnalyticsManager::sendAnalyticsEvent(name), kTag + name); }

// Finds a main screen that was pushed but is not mounted yet, which isHomeMounted() alone would
// miss.
bool homeOnStack()
{
    for (const auto& r : NavigationService::instance().routes())
        if (r.settings.name == QLatin1String(NavigationRoute::home))
            return true;
    return false;
}
} // namespace

QStringList SplashManager::Collaborators::missing() const
{
    return missingCollaborators({{"UpdateGate", updateGate},
                                 {"SplashAds", ads},
                                 {"SplashLocation", location},
                                 {"QuickActionsSetup", quickActions}});
}

SplashManager::SplashManager(QObject* parent) : QObject(parent) { g_current = this; }

SplashManager* SplashManager::current() { return g_current.data(); }

void SplashManager::pageShown(QObject* page)
{
    // Installed before the flow is queued, so the launch handler is in place when navigation
    // begins.
    if (_c.quickActions)
        _c.quickActions->initializeQuickActions();
    send(QStringLiteral("screen_view_splash"));
    QPointer<SplashManager> self(this);
    FrameScheduler::instance().addPostFrameCallback([self] {
        if (self)
            detach(self->init(), kTag + QStringLiteral("flow"));
    }, page ? page : this);
}

// The ads notifier is a plain QObject, so its changed() has to be connected by name, and a by-name
// connection needs a slot instead of a lambda. This slot forwards to the check installed during
// the banner wait and does nothing outside it.
void SplashManager::_bannerStateChanged()
{
    if (_onBannerState)
        _onBannerState();
}

void SplashManager::setLoadingState()
{
    if (_isLoading)
        return;
    _isLoading = true;
    emit changed();
}

// A failed evaluation counts as a default decision, so a broken version check does not lock the
// user out. The TaskCancelled handler must stay ahead of the catch-all, or a cancelled flow would
// carry on as if the check had merely failed.
Task<void> SplashManager::init()
{
    co_await bindTo(this);
    UpdateGateDecision decision;
    try {
        if (_c.updateGate)
            decision = co_await _c.updateGate->evaluate();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("gate evaluation failed: ") + describeException(std::current_exception()));
        decision = UpdateGateDecision{};
    }
    if (decision.mode == UpdateGateMode::force) {
        const std::optional<UpdateGateResult> result = co_await _showUpdateGate(decision);
        // A gate closed without a result gives an empty optional, which also differs from cleared,
        // so the flow stops here as well.
        if (result != UpdateGateResult::cleared)
            co_return;
    } else if (decision.mode == UpdateGateMode::soft) {
        // Kept without awaiting, so the normal flow goes on behind the gate page.
        _softGateFuture = _showUpdateGate(decision);
    }
    co_await _startNormalFlow();
}

Task<std::optional<UpdateGateResult>> SplashManager::_showUpdateGate(const UpdateGateDecision& decision)
{
    co_await bindTo(this);
    // With no navigator or no gate there is nothing to show; answering cleared lets even a forced
    // decision pass.
    if (!NavigationService::instance().hasNavigator() || !_c.updateGate)
        co_return UpdateGateResult::cleared;
    try {
        co_return co_await _c.updateGate->showGate(decision);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("gate page failed: ") + describeException(std::current_exception()));
        co_return UpdateGateResult::cleared;
    }
}

// Holds navigation back until the soft gate is closed, so the next page is not pushed while the
// gate is open. The stored task is taken out first, so a second call returns at once. A failure
// counts as closed.
Task<void> SplashManager::_awaitSoftGate()
{
    if (!_softGateFuture)
        co_return;
    co_await bindTo(this);
    Task<std::optional<UpdateGateResult>> soft = *_softGateFuture;
    _softGateFuture.reset();
    try {
        co_await soft;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
}

Task<void> SplashManager::_startNormalFlow()
{
    co_await bindTo(this);
    if (CacheHelper::instance().isFirstOpen()) {
        QPointer<SplashManager> self(this);
        // The load starts 100 ms in, inside the 500 ms that afterSplash() waits on a first open,
        // so it is under way before onboarding appears.
        Clock::instance().singleShot(this, kFirstOpenInterstitialDelayMs, [self] {
            if (self && self->_c.ads)
                self->_c.ads->loadInterstitialAd(QStringLiteral("first_open_interstitial"));
        });
    }
    send(QStringLiteral("on_splash_init"));
    co_await afterSplash();
}

// Both branches keep the same order: wait, soft gate, icon off, loading on, navigate. On a first
// open the wait is a fixed 500 ms and no banner is requested.
Task<void> SplashManager::afterSplash()
{
    co_await bindTo(this);
    if (CacheHelper::instance().isFirstOpen()) {
        co_await delay(kFirstOpenWaitMs);
        co_await _awaitSoftGate();
        _showIcon = false;
        emit changed();
        setLoadingState();
        _navigateLocateMePage();
        co_return;
    }
    co_await _waitForBannerOrTimeout();
    co_await _awaitSoftGate();
    _showIcon = false;
    emit changed();
    setLoadingState();
    co_await _navigateForIosPermissionOrHome();
}

void SplashManager::_navigateLocateMePage()
{
    detach(NavigationService::instance().navigateToPage(QString::fromLatin1(NavigationRoute::locateMe)), kTag + QStringLiteral("nav"));
}

// Ends on a loaded banner or after 4 s, whichever comes first. The outcome is just logged; the
// flow continues the same way in both cases.
Task<void> SplashManager::_waitForBannerOrTimeout()
{
    co_await bindTo(this);
    auto done = std::make_shared<Completer<bool>>();
    // A banner that has already loaded does not end the wait by itself: the
    // next notification (or the time-out) does.
    auto check = [this, done] {
        if (_c.ads && _c.ads->hasLoadedBanner())
            done->complete(true);
    };
    // Both sources are connected before createBannerAd(), so a notification sent during that call
    // is not missed.
    QMetaObject::Connection listening = connect(&AppManager::instance(), &AppManager::changed, this, check);
    QMetaObject::Connection listeningAds;
    if (QObject* n = _c.ads ? _c.ads->notifier() : nullptr)
        listeningAds = connect(n, SIGNAL(changed()), this, SLOT(_bannerStateChanged()));
    _onBannerState = check;
    if (_c.ads)
        _c.ads->createBannerAd();
    Timer timeout;
    timeout.start(kBannerWaitMs, [done] { done->complete(false); });
    Task<bool> waited = done->task();
    const bool loaded = co_await waited;
    timeout.cancel();
    // The connections and the stored check hold the finished completer; dropping them keeps later
    // banner changes from reaching it.
    disconnect(listening);
    if (listeningAds)
        disconnect(listeningAds);
    _onBannerState = nullptr;
    log::d(kTag + (loaded ? QStringLiteral("banner loaded") : QStringLiteral("banner wait timed out")));
}

Task<void> SplashManager::_navigateForIosPermissionOrHome()
{
    co_await bindTo(this);
    if (!_c.location || !_c.location->permissionGranted()) {
        // A missing location collaborator or a failed check leaves this false, so the user lands
        // on the rationale page rather than on the main screen.
        bool granted = false;
        try {
            if (_c.location)
                granted = co_await _c.location->checkPermission();
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            log::d(kTag + QStringLiteral("permission check failed: ") + describeException(std::current_exception()));
        }
        if (!granted) {
            detach(NavigationService::instance().navigateToPageClear(QString::fromLatin1(NavigationRoute::locationRationale)),
                   kTag + QStringLiteral("nav"));
            co_return;
        }
    }
    co_await goHomePage();
}

Task<void> SplashManager::goHomePage()
{
    co_await bindTo(this);
    auto& nav = NavigationService::instance();
    const QString home = QString::fromLatin1(NavigationRoute::home);
    if (AppManager::instance().isHomeMounted() || homeOnStack()) {
        nav.popUntil(home);
        co_return;
    }
    if (_c.location) {
        try {
            // The wait for a fix is capped at 5 s. Running out of time or failing is logged and
            // the main screen opens anyway.
            Task<void> fix = timeout(_c.location->getLocation(), kFixWaitMs);
            co_await fix;
        } catch (const TaskCancelled&) {
            throw;
        } catch (const TimeoutError&) {
            log::d(kTag + QStringLiteral("no fix within the wait; the main screen opens with the last position"));
        } catch (...) {
            log::d(kTag + QStringLiteral("fix failed: ") + describeException(std::current_exception()));
        }
    }
    // Another flow may have opened the main screen meanwhile.
    if (AppManager::instance().isHomeMounted() || homeOnStack()) {
        nav.popUntil(home);
        co_return;
    }
    detach(nav.navigateToPage(home), kTag + QStringLiteral("nav"));
}

} // namespace zenvoro
