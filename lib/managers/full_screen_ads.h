#pragma once
// What the screens need of the full-screen ads (interstitial and app-open):
// the shows they offer, the loads they ask for, and the on-screen flags they
// read. The app root hands the app's one implementation (FullScreenAds::app())
// to the screens; tests give them a fake of this interface.
//
// Every show ends by calling exactly one of its callbacks, on every path:
// nothing ready, the show cap, another ad on screen, a failure to show, or the
// user closing the ad.
#include <QString>
#include <functional>

namespace zenvoro {

struct AdShowCallbacks {
    // The ad was shown and the user closed it.
    std::function<void()> dismissed;
    // No ad was shown (none ready in time, held back by the show cap or by
    // another full-screen ad, or the ad failed to show).
    std::function<void()> notShown;
};

// What showing a full-screen ad needs of the screen around it. Set by the
// app root; without one (before the root exists) there is no live video to
// pause and no orientation to lock.
class AdScreenLink {
public:
    virtual ~AdScreenLink() = default;
    // Pauses the live video (muted) before a full-screen ad covers it.
    virtual void pauseLiveVideo() = 0;
    // The full-screen ad that paused the live video has gone (closed, or it
    // failed to show): the video plays on when the live page is shown and
    // the app is in front.
    virtual void resumeLiveVideo() = 0;
    // Locks the orientation to portrait and notifies the app state's views.
    virtual void lockPortraitAndNotify() = 0;
    // The app was opened through a home-screen quick action in this process.
    virtual bool launchedFromQuickAction() const = 0;
    // The navigator has a mounted screen to show a banner on.
    virtual bool hasMountedScreen() const = 0;
    // The screen's logical width (for the adaptive banner size).
    virtual int screenWidth() const = 0;
};

class FullScreenAds {
public:
    virtual ~FullScreenAds() = default;

    // The page switch's offer: shows a loaded interstitial unless the show
    // cap is on or a full-screen ad is up; with none ready, loads one for the
    // next offer. Returns at once.
    virtual void showTransitionInterstitial(const QString& label, AdShowCallbacks callbacks = {}) = 0;
    // Onboarding's show: waits up to 6.5 s for an ad (loading one when none
    // is ready) and shows it. Onboarding moves on from either callback.
    virtual void showOnboardingInterstitial(const QString& label, AdShowCallbacks callbacks) = 0;
    // The app-open ad of a start or of a return to the front; onDone runs
    // once when the flow ends (not shown, failed, or closed).
    virtual void showAppOpenAd(std::function<void()> onDone) = 0;

    // Loads: an explicit interstitial load unless a fresh one is ready; a
    // preload that may run on the live page; a reload of a stale one.
    virtual void loadInterstitialAd(const QString& label) = 0;
    virtual void ensureInterstitialPreloaded(const QString& label) = 0;
    virtual void refreshStaleInterstitials() = 0;
    // The live player left full screen: a load parked by the live page runs.
    virtual void resumeInterstitialAdLoad() = 0;

    // On-screen state.
    virtual bool isInterstitialShowing() const = 0;
    virtual bool appOpenAdShown() const = 0;
    // An app-open ad is loading, waiting for its retry or about to show.
    virtual bool appOpenLoadingOrAboutToShow() const = 0;

    // The app's implementation (interstitial and app-open ads of this app).
    static FullScreenAds& app();
    // The screen link the app's ads use (nullptr: none yet).
    static void setScreenLink(AdScreenLink* link);
    static AdScreenLink* screenLink();
};

} // namespace zenvoro
