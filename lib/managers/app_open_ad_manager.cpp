/*
 * Takes an app-open ad request from the show conditions through the load slot to the SDK's
 * full-screen callbacks. All requests share one AppOpenState: the slot's requester finds the
 * request to serve through activeRequest, so that is set before the slot is asked. A load answer
 * leads to the retry timer, to showing the ad, or to _done, which clears activeRequest and runs
 * the continuation. A loaded ad is owned here from its arrival and is disposed of on each path,
 * shown or not.
 */
#include "lib/managers/app_open_ad_manager.h"

#include "lib/ads_service/ads_service.h"
#include "lib/managers/ad_load_network.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/force_update_manager.h"
#include "lib/managers/full_screen_ads.h"
#include "lib/managers/interstitial_ads.h"
#include "lib/managers/rating_manager.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
struct AppOpenState {
    AdLoadSlot* slot = nullptr;
    std::shared_ptr<AppOpenAdManager> activeRequest;
    bool shown = false;
    bool aboutToShow = false;
    bool retryPending = false;
    Timer retryTimer;
};

AppOpenState& state()
{
    // Allocated once and not destroyed, so a timer or SDK callback that comes during exit still
    // finds valid state.
    static auto* s = new AppOpenState;
    return *s;
}

void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), QStringLiteral("[ADS] ") + name);
}

// The ad that paused the live video has gone.
void resumeLiveVideo()
{
    if (AdScreenLink* link = FullScreenAds::screenLink())
        link->resumeLiveVideo();
}

// Both checks apply only while the enhanced load slot is enabled; otherwise a load is never
// blocked here.
std::optional<AdLoadBlock> loadBlock()
{
    const bool enhanced = InterstitialAds::isAdLoadSlotEnabled();
    if (enhanced && !AdsService::instance().initialised())
        return AdLoadBlock::serviceNotReady;
    if (enhanced && AdLoadNetwork::online() == false)
        return AdLoadBlock::offline;
    return std::nullopt;
}
} // namespace

AdLoadSlot& AppOpenAdManager::slot()
{
    AppOpenState& s = state();
    if (!s.slot) {
        AdLoadSlotConfig c;
        c.name = QStringLiteral("app_open");
        // The slot outlives the single requests, so the requester captures none of them and looks
        // up the active one when a load begins.
        c.requester = [](std::shared_ptr<AdLoadAttempt> attempt) {
            auto request = state().activeRequest;
            if (!request) {
                attempt->failed(PlatformError{-1, QStringLiteral("no requester")});
                return;
            }
            request->_requestAppOpenAd(std::move(attempt));
        };
        c.disposer = [](const LoadedAd& ad) { AdsService::instance().disposeAd(ad); };
        c.blockReason = loadBlock;
        c.parkWhenBlocked = false;
        c.retryBypassesLiveBlock = false;
        // Far longer than kLoadBudgetMs, which is checked only when an answer comes: an ad
        // arriving after 12 s still reaches _onAdLoaded, which disposes of it and ends the
        // request.
        c.watchdogTimeoutMs = 70000;
        c.enhancedEnabled = [] { return InterstitialAds::isAdLoadSlotEnabled(); };
        s.slot = AdLoadSlots::registerSlot(std::make_unique<AdLoadSlot>(std::move(c)));
    }
    return *s.slot;
}

bool AppOpenAdManager::appOpenAdShown() { return state().shown; }
bool AppOpenAdManager::appOpenAboutToShow() { return state().aboutToShow; }
bool AppOpenAdManager::appOpenRetryPending() { return state().retryPending; }

bool AppOpenAdManager::isLoadingOrAboutToShow()
{
    // Reads s.slot rather than calling slot(), so that asking does not create and register the
    // slot.
    const AppOpenState& s = state();
    return (s.slot && s.slot->isBusy()) || s.retryPending || s.aboutToShow;
}

bool AppOpenAdManager::canShow()
{
    CacheHelper& cache = CacheHelper::instance();
    if (!cache.isConsentSelected())
        return false;
    // Asking uses the suppression up, so it comes after the consent check: a call refused for
    // missing consent leaves it in place for a later one.
    if (ForceUpdateManager::instance().consumeAppOpenSuppression())
        return false;
    if (cache.isFirstOpen())
        return false;
    const RemoteConfigHelper& rc = RemoteConfigHelper::instance();
    if (!rc.getBool(QStringLiteral("app_open")))
        return false;
    return rc.getBool(QStringLiteral("ios_app_open"));
}

void AppOpenAdManager::showAppOpenAd(std::function<void()> onDone)
{
    auto request = std::make_shared<AppOpenAdManager>(std::move(onDone));
    AdScreenLink* link = FullScreenAds::screenLink();
    if (link && link->launchedFromQuickAction()) {
        request->_done();
        return;
    }
    request->show();
}

AppOpenAdManager::AppOpenAdManager(std::function<void()> onDone) : _onDone(std::move(onDone)) {}

// Safe to reach twice, as _ended lets only the first call through. Resetting activeRequest may
// drop the last stored reference, and _onDone is read after that, so callers must hold a
// shared_ptr of their own across this call.
void AppOpenAdManager::_done()
{
    if (std::exchange(_ended, true))
        return;
    if (state().activeRequest.get() == this)
        state().activeRequest.reset();
    if (auto f = std::move(_onDone))
        f();
}

bool AppOpenAdManager::_loadBudgetExceeded() const
{
    // Counted from show() and not restarted by a retry. If the first load fails at 3000 ms, the
    // retry starts at 5000 ms and has 3000 ms left; an ad at 8000 ms still counts, one at 8001 ms
    // does not.
    const qint64 elapsed = _loadStartedAt ? Clock::instance().monotonicMs() - *_loadStartedAt : 0;
    return elapsed > kLoadBudgetMs;
}

void AppOpenAdManager::show()
{
    // Needs an object already owned by a shared_ptr, as showAppOpenAd makes it; shared_from_this
    // throws otherwise.
    auto self = shared_from_this();
    if (!canShow()) {
        _done();
        return;
    }
    AppOpenState& s = state();
    // A running request ends its own flow and runs its own continuation;
    // this one shows nothing and runs none, or the caller's step after the
    // ad (the map's page view) would happen twice.
    if (slot().isBusy() || s.retryPending) {
        _ended = true;
        _onDone = nullptr;
        return;
    }
    _loadStartedAt = Clock::instance().monotonicMs();
    s.activeRequest = self;
    const AdLoadOutcome outcome = slot().request();
    // The load may already have failed and ended this request inside request(). With an outcome
    // other than dropped, the load callbacks carry on from here.
    if (_ended || outcome != AdLoadOutcome::dropped)
        return;
    // Of the dropped requests, only one made while offline gets the retry; for other causes the
    // request ends at once.
    if (AdLoadNetwork::online() == false && _retries == 0 && canShow()) {
        _scheduleRetry();
        return;
    }
    _done();
}

void AppOpenAdManager::_scheduleRetry()
{
    _retries = 1;
    AppOpenState& s = state();
    // Makes show() turn other requests away during the 2 s wait, when the slot itself is idle.
    s.retryPending = true;
    std::weak_ptr<AppOpenAdManager> weak = shared_from_this();
    // The request stays alive through the active-request slot until it ends.
    s.activeRequest = shared_from_this();
    // If the request has gone by the time the timer fires, the flag must still be cleared, or
    // show() would refuse all later requests.
    s.retryTimer.start(kRetryDelayMs, [weak] {
        if (auto self = weak.lock())
            self->_retry();
        else
            state().retryPending = false;
    });
}

void AppOpenAdManager::_retry()
{
    AppOpenState& s = state();
    s.retryPending = false;
    if (_ended)
        return;
    s.activeRequest = shared_from_this();
    const AdLoadOutcome outcome = slot().request();
    // The only retry is used up, so a drop ends the request here, even when offline.
    if (outcome == AdLoadOutcome::dropped)
        _done();
}

void AppOpenAdManager::_requestAppOpenAd(std::shared_ptr<AdLoadAttempt> attempt)
{
    send(QStringLiteral("app_open_ad_request"));
    std::weak_ptr<AppOpenAdManager> weak = shared_from_this();
    // A load that never answers ends this request when the slot stops waiting.
    attempt->setAbandonedHandler([weak] {
        // When the 70 s watchdog is what ends the wait, the 8 s budget is long spent, so this
        // leads to _done and not to a retry.
        if (auto self = weak.lock())
            self->_onAdFailedToLoad(PlatformError{-1, QStringLiteral("no answer")});
    });
    // A strong reference, unlike the weak one above: the request must live until the SDK answers,
    // so that an ad arriving late is still disposed of.
    auto keep = shared_from_this();
    AdsService::instance().requestAppOpenAd(
        [keep, attempt](std::optional<LoadedAd> ad, std::optional<PlatformError> error) {
            if (ad && !ad->isNull() && !error) {
                attempt->finished();
                keep->_onAdLoaded(*ad);
                return;
            }
            attempt->failed(error.value_or(PlatformError{}));
            keep->_onAdFailedToLoad(error.value_or(PlatformError{}));
        },
        AdsServiceConstants::appOpenAdUnitKey());
}

void AppOpenAdManager::_onAdFailedToLoad(const PlatformError& error)
{
    // A real answer can follow the abandoned handler; the second report is ignored.
    if (_ended)
        return;
    state().shown = false;
    send(QStringLiteral("app_open_ad_fail"), {{QStringLiteral("error_code"), QString::number(error.code)}});
    // canShow() stands last because it can use up the version gate's suppression; it is not asked
    // when a retry is already ruled out.
    if (_retries == 0 && !_loadBudgetExceeded() && canShow()) {
        _scheduleRetry();
        return;
    }
    _done();
}

void AppOpenAdManager::_onAdLoaded(const LoadedAd& ad)
{
    if (_ended) {
        // The request already ended (the slot stopped waiting): the ad is
        // never shown, only released.
        AdsService::instance().disposeAd(ad);
        return;
    }
    send(QStringLiteral("app_open_ad_load"));
    if (_loadBudgetExceeded()) {
        AdsService::instance().disposeAd(ad);
        _done();
        return;
    }
    // Checked on arrival, since another full-screen ad may have started the cap while this one was
    // loading.
    if (InterstitialAds::frequencyCap()) {
        AdsService::instance().disposeAd(ad);
        _done();
        return;
    }
    auto self = shared_from_this();
    // Shared by all copies of the callbacks, so whichever of failedToShow and dismissed comes
    // first does the clean-up and the other returns early.
    auto released = std::make_shared<bool>(false);
    auto release = [ad, released] {
        if (std::exchange(*released, true))
            return;
        // Disposal is scheduled and not run directly, because release is called from within the
        // ad's own callbacks.
        Clock::instance().schedule(0, 0, [ad] { AdsService::instance().disposeAd(ad); });
    };
    FullScreenContentCallbacks cb;
    cb.impression = [] {
        AppOpenState& s = state();
        s.shown = true;
        s.aboutToShow = false;
        send(QStringLiteral("app_open_ad_view"));
        // The cap starts with the impression and not with the show call, so an ad that fails to
        // show does not use it up.
        InterstitialAds::startFrequencyCap();
    };
    cb.failedToShow = [self, release, released](const PlatformError& e) {
        if (*released)
            return;
        AppOpenState& s = state();
        s.shown = false;
        s.aboutToShow = false;
        send(QStringLiteral("app_open_ad_show_fail"), {{QStringLiteral("error_code"), QString::number(e.code)}});
        release();
        resumeLiveVideo();
        self->_done();
    };
    cb.dismissed = [self, release, released] {
        if (*released)
            return;
        AppOpenState& s = state();
        s.shown = false;
        s.aboutToShow = false;
        RatingManager::instance().markAdDismissed();
        send(QStringLiteral("app_open_ad_dismiss"));
        release();
        resumeLiveVideo();
        self->_done();
    };
    auto* sdk = platform<MobileAdsPlatform>();
    if (!sdk) {
        // Reuses the failure path, so the ad is released and the continuation still runs.
        cb.failedToShow(PlatformError{-1, QStringLiteral("no ads platform")});
        return;
    }
    // The ad covers the screen with its own sound: the live stream must not
    // play on behind it (the return to the front may have restarted it). It
    // plays on when the ad has gone.
    if (AdScreenLink* link = FullScreenAds::screenLink())
        link->pauseLiveVideo();
    // Set before the call because a callback may come during it; each of the three callbacks
    // clears it.
    state().aboutToShow = true;
    sdk->showFullScreenAd(ad, std::move(cb));
}

void AppOpenAdManager::resetForTests()
{
    AppOpenState& s = state();
    // The active request is dropped without running its continuation.
    s.retryTimer.cancel();
    s.activeRequest.reset();
    s.slot = nullptr; // owned by the registry
    s.shown = false;
    s.aboutToShow = false;
    s.retryPending = false;
}

// --- AppOpenForegroundGate ---------------------------------------------------

void AppOpenForegroundGate::onBackground(bool fullScreenAdUp, std::optional<qint64> lastBannerClickAtMs)
{
    if (fullScreenAdUp) {
        _suppressNext = true;
        return;
    }
    const qint64 now = Clock::instance().monotonicMs();
    // A tap at 10000 ms suppresses the next return if the app leaves by 15000 ms, but not at 15001
    // ms. A tap time later than now is ignored.
    _suppressNext = lastBannerClickAtMs && *lastBannerClickAtMs <= now && now - *lastBannerClickAtMs <= kBannerClickWindowMs;
}

// Reading clears the mark, so a second return without a background in between is allowed.
bool AppOpenForegroundGate::onForeground() { return !std::exchange(_suppressNext, false); }

} // namespace zenvoro
