/*
 * Loads and shows interstitial ads from one load slot, with process-wide state shared by two ways
 * of showing. showInterstitialIfReady uses an ad that is ready or gives up at once, while
 * showInterstitialAdViaKey polls for one for a limited time. Each show reports through at most one
 * of its callbacks, dismissed or notShown. When the ad closes or fails, it is released and live
 * video resumes. The showing and frequencyCap flags turn new shows away, and setAppManagerDisposed
 * stops the reloads that follow a closed ad.
 */
#include "lib/managers/interstitial_ads.h"

#include "lib/ads_service/ads_service.h"
#include "lib/managers/ad_load_network.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/rating_manager.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

#include <algorithm>

namespace zenvoro {

namespace {
// The main screen page on which interstitialLoadBlock holds back loads; it has to match the index
// AppManager reports for that page.
constexpr int kLivePageIndex = 2;

struct InterstitialState {
    // Borrowed, and null until slot() registers it.
    AdLoadSlot* slot = nullptr;
    bool showing = false;
    // While true, new shows are answered with notShown. The timer below clears it.
    bool frequencyCap = false;
    // Set by setAppManagerDisposed and cleared only by resetForTests.
    bool appManagerDisposed = false;
    Timer frequencyCapTimer;
    Timer reloadTimer;      // the reload after a closed onboarding ad
    Timer transitionReload; // the reload after a closed transition ad
    Timer resumeTimer;      // resumeInterstitialAdLoad's 1 s wait
    // The onboarding show that waits for an ad.
    Timer onboardingPoll;
    int onboardingPolls = 0;
    // Set only while a show waits for an ad; it is emptied before the ad is presented or the wait
    // ends. The struct keyword also declares the type ahead of its definition below.
    std::shared_ptr<struct OnboardingShow> onboarding;
};

InterstitialState& state()
{
    // Process-wide and never destroyed (timers may be armed at exit).
    static auto* s = new InterstitialState;
    return *s;
}

void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), QStringLiteral("[ADS] ") + name);
}

void adsLog(const QString& line) { log::d(QStringLiteral("[ADS] ") + line); }

// Ends a show with exactly one of its callbacks; later calls do nothing.
struct ShowEnd {
    AdShowCallbacks callbacks;
    bool ended = false;
    void dismissed()
    {
        // Marked as ended before the callback runs, so a callback that leads back here cannot
        // trigger a second one.
        if (std::exchange(ended, true))
            return;
        if (auto f = std::move(callbacks.dismissed))
            f();
    }
    void notShown()
    {
        if (std::exchange(ended, true))
            return;
        if (auto f = std::move(callbacks.notShown))
            f();
    }
};

struct OnboardingShow {
    QString key;
    ShowEnd end;
};

// Releases a shown ad once, on the next turn of the event loop (not inside
// the SDK's own callback).
void releaseLater(const LoadedAd& ad, std::shared_ptr<bool> released)
{
    // The flag is shared by both end callbacks of one ad. Each of them also returns early when it
    // is set, so a late second report from the SDK changes nothing.
    if (std::exchange(*released, true))
        return;
    Clock::instance().schedule(0, 0, [ad] { AdsService::instance().disposeAd(ad); });
}

void pauseLiveVideo()
{
    if (AdScreenLink* link = FullScreenAds::screenLink())
        link->pauseLiveVideo();
}

void resumeLiveVideo()
{
    if (AdScreenLink* link = FullScreenAds::screenLink())
        link->resumeLiveVideo();
}

std::optional<AdLoadBlock> interstitialLoadBlock()
{
    // The service and network checks apply only with the remote switch on; the live page blocks
    // loads either way.
    const bool enhanced = InterstitialAds::isAdLoadSlotEnabled();
    if (enhanced && !AdsService::instance().initialised())
        return AdLoadBlock::serviceNotReady;
    if (enhanced && AdLoadNetwork::online() == false)
        return AdLoadBlock::offline;
    if (AppManager::instance().currentIndex() == kLivePageIndex)
        return AdLoadBlock::liveScreen;
    return std::nullopt;
}

void sendInterstitialRequest(std::shared_ptr<AdLoadAttempt> attempt)
{
    send(QStringLiteral("interstitial_request"));
    // Copied now, so a failure is reported with the number this request started with, whatever the
    // attempt holds by then.
    const int attemptIndex = attempt->attempt;
    AdsService::instance().requestInterstitialAd(
        [attempt, attemptIndex](std::optional<LoadedAd> ad, std::optional<PlatformError> error) {
            // Success needs a non-null ad and no error. Any other answer is a failure, and one
            // without an error is reported with a default PlatformError.
            if (ad && !ad->isNull() && !error) {
                attempt->loaded(*ad);
                send(QStringLiteral("interstitial_load"));
                // An ad has arrived, so the reload still timed after a closed onboarding ad is no
                // longer needed.
                state().reloadTimer.cancel();
                return;
            }
            const PlatformError e = error.value_or(PlatformError{});
            send(QStringLiteral("interstitial_load_fail"),
                 {{QStringLiteral("error_code"), QString::number(e.code)}, {QStringLiteral("attempt"), attemptIndex}});
            attempt->failed(e);
        },
        AdsServiceConstants::standardInterstitialKey());
}

void endOnboarding(bool shownAndClosed)
{
    InterstitialState& s = state();
    s.onboardingPoll.cancel();
    // The show leaves the state before its callback runs, so the callback can start a new
    // onboarding show without it being mistaken for this one.
    auto show = std::exchange(s.onboarding, nullptr);
    if (!show)
        return;
    if (shownAndClosed)
        show->end.dismissed();
    else
        show->end.notShown();
}

void presentOnboarding(std::shared_ptr<OnboardingShow> show);

void pollOnboarding()
{
    InterstitialState& s = state();
    auto show = s.onboarding;
    if (!show)
        return;
    ++s.onboardingPolls;
    // peek drops a ready ad that went stale and asks for a new one.
    if (InterstitialAds::slot().peek()) {
        // Emptied first: a newer onboarding show ends whatever still waits, and must not end the
        // one now being presented.
        s.onboarding.reset();
        presentOnboarding(show);
        return;
    }
    // The first poll comes one interval after the show was asked for, so the last falls at about
    // interval times count, the time given in the log line.
    if (s.onboardingPolls >= InterstitialAds::kOnboardingPolls) {
        adsLog(QStringLiteral("%1: no ad within %2 ms").arg(show->key).arg(InterstitialAds::kOnboardingPollMs * InterstitialAds::kOnboardingPolls));
        endOnboarding(false);
        return;
    }
    s.onboardingPoll.start(InterstitialAds::kOnboardingPollMs, pollOnboarding);
}

void presentOnboarding(std::shared_ptr<OnboardingShow> show)
{
    InterstitialState& s = state();
    AdLoadSlot& slot = InterstitialAds::slot();
    const std::optional<LoadedAd> seen = slot.peek();
    const std::optional<LoadedAd> ad = slot.take();
    // The ad taken must be the one just seen. A different one is disposed of here, since take()
    // has removed it from the slot and nothing else would release it.
    if (!ad || !seen || ad->id != seen->id) {
        if (ad)
            AdsService::instance().disposeAd(*ad);
        show->end.notShown();
        return;
    }
    pauseLiveVideo();
    s.reloadTimer.cancel();
    // A cap timer left running would clear the flag set just below while the ad is still on
    // screen.
    s.frequencyCapTimer.cancel();
    // Set before the ad is on screen: nothing else may show meanwhile.
    s.frequencyCap = true;

    auto released = std::make_shared<bool>(false);
    const LoadedAd shownAd = *ad;
    FullScreenContentCallbacks cb;
    cb.showed = [] {
        state().showing = true;
        send(QStringLiteral("interstitial_view"));
    };
    cb.impression = [] { state().showing = true; };
    cb.failedToShow = [show, shownAd, released](const PlatformError& e) {
        if (*released)
            return;
        InterstitialState& st = state();
        st.showing = false;
        // Nothing was shown: the cap must not hold off every later ad.
        st.frequencyCap = false;
        st.frequencyCapTimer.cancel();
        adsLog(QStringLiteral("%1: failed to show (%2)").arg(show->key).arg(e.code));
        releaseLater(shownAd, released);
        resumeLiveVideo();
        show->end.notShown();
    };
    cb.dismissed = [show, shownAd, released] {
        if (*released)
            return;
        InterstitialState& st = state();
        st.showing = false;
        RatingManager::instance().markAdDismissed();
        send(QStringLiteral("interstitial_dismiss"));
        releaseLater(shownAd, released);
        resumeLiveVideo();
        show->end.dismissed();
        // The reload waits for the cooldown instead of starting at the close, and is skipped once
        // the app manager is gone.
        if (!st.appManagerDisposed && !AppManager::isAppManagerDisposed())
            st.reloadTimer.start(InterstitialAds::interstitialCooldownMs(),
                                 [] { InterstitialAds::loadInterstitialAd(QStringLiteral("transition_interstitial")); });
        // The flag has been on since before the ad appeared, but its timer starts only here, so
        // the cap's interval counts from the close. In showInterstitialIfReady it counts from the
        // moment the ad is on screen.
        InterstitialAds::startFrequencyCap();
    };
    auto* sdk = platform<MobileAdsPlatform>();
    if (!sdk) {
        // Uses the ordinary failure path, so the cap is lifted, the ad released, the video resumed
        // and the caller told.
        cb.failedToShow(PlatformError{-1, QStringLiteral("no ads platform")});
        return;
    }
    sdk->showFullScreenAd(shownAd, std::move(cb));
}
} // namespace

bool InterstitialAds::isAdLoadSlotEnabled() { return RemoteConfigHelper::instance().getBool(QStringLiteral("ad_load_slot_enabled")); }

qint64 InterstitialAds::interstitialCooldownMs()
{
    const int s = RemoteConfigHelper::instance().getInt(QStringLiteral("interstitial_request_time"));
    // At least 10 s: a configured 0 gives 10000 ms, and 45 gives 45000 ms. The cast comes before
    // the multiplication, so a large value does not overflow int.
    return qint64(std::max(s, 10)) * 1000;
}

qint64 InterstitialAds::frequencyCapMs()
{
    // Negative values count as 0, so -5 gives 0 ms and 30 gives 30000 ms.
    return qint64(std::max(0, RemoteConfigHelper::instance().getInt(QStringLiteral("interstitial_frequency_cap")))) * 1000;
}

AdLoadSlot& InterstitialAds::slot()
{
    InterstitialState& s = state();
    // Built on first use, and again after resetForTests has cleared the pointer.
    if (!s.slot) {
        AdLoadSlotConfig c;
        c.name = QStringLiteral("interstitial");
        c.requester = sendInterstitialRequest;
        c.disposer = [](const LoadedAd& ad) { AdsService::instance().disposeAd(ad); };
        c.blockReason = interstitialLoadBlock;
        c.retryDelaysMs = {3000, 5000, 15000, 45000};
        // 3300 s, or 55 minutes, in milliseconds.
        c.maxAgeMs = 3300LL * 1000;
        c.cooldownProviderMs = interstitialCooldownMs;
        // Evaluated when it is called, not when the slot is built, so a disposal that happens
        // later still counts.
        c.retryAllowed = [] { return !state().appManagerDisposed && !AppManager::isAppManagerDisposed(); };
        c.parkWhenBlocked = true;
        c.retryBypassesLiveBlock = true;
        c.watchdogTimeoutMs = 70000;
        // Passed as a function rather than as its result, so a remote value that changes after
        // registration can still take effect.
        c.enhancedEnabled = isAdLoadSlotEnabled;
        s.slot = AdLoadSlots::registerSlot(std::make_unique<AdLoadSlot>(std::move(c)));
    }
    return *s.slot;
}

void InterstitialAds::loadInterstitialAd(const QString& label)
{
    AdLoadSlot& s = slot();
    if (s.hasFreshAd())
        return;
    const AdLoadOutcome outcome = s.request(false, true);
    adsLog(QStringLiteral("loadInterstitialAd(%1): %2").arg(label).arg(int(outcome)));
}

void InterstitialAds::ensureInterstitialPreloaded(const QString& label, bool replenish)
{
    AdLoadSlot& s = slot();
    if (s.hasFreshAd())
        return;
    // replenish is passed on inverted. It is true only when a show found the slot empty; the calls
    // after a failed or closed ad use false.
    const AdLoadOutcome outcome = s.request(true, !replenish);
    adsLog(QStringLiteral("ensureInterstitialPreloaded(%1): %2").arg(label).arg(int(outcome)));
}

// The returned ad is ignored; the call is made for what peek does with a stale one.
void InterstitialAds::refreshStaleInterstitials() { slot().peek(true); }

void InterstitialAds::showInterstitialIfReady(const QString& label, AdShowCallbacks callbacks)
{
    // Shared because the failure and dismissal callbacks both hold it, and whichever comes first
    // uses it up.
    auto end = std::make_shared<ShowEnd>(ShowEnd{std::move(callbacks)});
    InterstitialState& s = state();
    if (s.frequencyCap || s.showing) {
        end->notShown();
        return;
    }
    const std::optional<LoadedAd> ad = slot().take();
    if (!ad) {
        // This show is given up, but a load is asked for so that a later one may find an ad.
        ensureInterstitialPreloaded(label, true);
        end->notShown();
        return;
    }
    auto released = std::make_shared<bool>(false);
    const LoadedAd shownAd = *ad;
    FullScreenContentCallbacks cb;
    cb.showed = [] {
        InterstitialState& st = state();
        st.showing = true;
        // The cap starts only once the ad is on screen, so a failure to show leaves it untouched
        // and needs no undoing, unlike in presentOnboarding.
        startFrequencyCap();
        send(QStringLiteral("interstitial_view"));
    };
    cb.impression = [] { state().showing = true; };
    cb.failedToShow = [end, shownAd, released, label](const PlatformError& e) {
        if (*released)
            return;
        state().showing = false;
        adsLog(QStringLiteral("%1: failed to show (%2)").arg(label).arg(e.code));
        releaseLater(shownAd, released);
        resumeLiveVideo();
        end->notShown();
        // Nothing was shown, so the next ad is asked for at once; after a dismissal the request
        // waits for the cooldown.
        ensureInterstitialPreloaded(label, false);
    };
    cb.dismissed = [end, shownAd, released, label] {
        if (*released)
            return;
        InterstitialState& st = state();
        st.showing = false;
        RatingManager::instance().markAdDismissed();
        send(QStringLiteral("interstitial_dismiss"));
        releaseLater(shownAd, released);
        resumeLiveVideo();
        end->dismissed();
        if (!st.appManagerDisposed && !AppManager::isAppManagerDisposed())
            st.transitionReload.start(interstitialCooldownMs(), [label] { ensureInterstitialPreloaded(label, false); });
    };
    // Paused only now that there is an ad to show. Both end callbacks resume the video, including
    // the failure path used when there is no platform.
    pauseLiveVideo();
    auto* sdk = platform<MobileAdsPlatform>();
    if (!sdk) {
        cb.failedToShow(PlatformError{-1, QStringLiteral("no ads platform")});
        return;
    }
    sdk->showFullScreenAd(shownAd, std::move(cb));
}

void InterstitialAds::showInterstitialAdViaKey(const QString& key, AdShowCallbacks callbacks)
{
    auto show = std::make_shared<OnboardingShow>(OnboardingShow{key, ShowEnd{std::move(callbacks)}});
    InterstitialState& s = state();
    // The cap (or an ad on screen) holds the show back, but onboarding must
    // still move on.
    if (s.frequencyCap || s.showing) {
        show->end.notShown();
        return;
    }
    // A newer onboarding show replaces one that still waits; the older ends.
    endOnboarding(false);
    // A ready ad is presented without waiting. Otherwise a load is asked for and the show is
    // parked in the state for pollOnboarding to pick up.
    if (slot().peek()) {
        presentOnboarding(show);
        return;
    }
    loadInterstitialAd(key);
    s.onboarding = show;
    s.onboardingPolls = 0;
    s.onboardingPoll.start(kOnboardingPollMs, pollOnboarding);
}

void InterstitialAds::resumeInterstitialAdLoad()
{
    // With nothing pending in the slot there is nothing to resume, and the screen is left as it
    // is.
    if (!slot().pending())
        return;
    if (AdScreenLink* link = FullScreenAds::screenLink())
        link->lockPortraitAndNotify();
    // The slot is looked up when the timer fires, not when it is armed.
    state().resumeTimer.start(kResumeAfterFullScreenMs, [] { slot().resume(true, QStringLiteral("player_exit_fullscreen")); });
}

bool InterstitialAds::isInterstitialShowing() { return state().showing; }
bool InterstitialAds::frequencyCap() { return state().frequencyCap; }

void InterstitialAds::startFrequencyCap()
{
    InterstitialState& s = state();
    s.frequencyCap = true;
    // Only the timer lifts the cap here. With a configured 0 it still goes through the timer, with
    // no delay.
    s.frequencyCapTimer.start(frequencyCapMs(), [] { state().frequencyCap = false; });
}

void InterstitialAds::setAppManagerDisposed()
{
    InterstitialState& s = state();
    s.appManagerDisposed = true;
    // Stops reloads already timed, while the flag set above keeps later closes from timing new
    // ones. The onboarding poll goes on, so a waiting show still gets its answer.
    s.reloadTimer.cancel();
    s.transitionReload.cancel();
}

void InterstitialAds::resetForTests()
{
    InterstitialState& s = state();
    s.frequencyCapTimer.cancel();
    s.reloadTimer.cancel();
    s.transitionReload.cancel();
    s.resumeTimer.cancel();
    s.onboardingPoll.cancel();
    // Dropped without running its callbacks, unlike endOnboarding, so nothing from an earlier test
    // is called.
    s.onboarding.reset();
    s.onboardingPolls = 0;
    s.slot = nullptr; // the registry owns it; AdLoadSlots::resetForTests drops it
    s.showing = false;
    s.frequencyCap = false;
    s.appManagerDisposed = false;
}

} // namespace zenvoro
