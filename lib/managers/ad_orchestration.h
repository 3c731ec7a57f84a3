#pragma once
// The ad operations of the app state manager that start-up and the screens
// call: the shared interstitial load slot, its preload and reload, the
// interstitial on-screen flag and show cap, and the banner's resume hook.
// AppManager forwards to these.
#include "lib/managers/ad_load_slot.h"

#include <functional>

namespace zenvoro {

// What the banner logic tells the resume hook (installed by the banner owner).
struct BannerResumeHooks {
    std::function<bool()> requestParkedOrStale; // the banner's request was parked or went stale
    std::function<bool()> bannerLoaded;         // a banner has loaded
    std::function<bool()> hasContext;           // the navigator has a context
    std::function<void()> createBannerAd;
};

class AdOrchestration {
public:
    // The remote switch "ad_load_slot_enabled".
    static bool isAdLoadSlotEnabled();

    // The app's one interstitial slot, registered on first use.
    static AdLoadSlot& interstitialSlot();

    // Asks the slot to load unless it holds a fresh ad; the label only names
    // the caller in diagnostics.
    static void loadInterstitialAd(const QString& label);
    // Unless a fresh ad is held or the show cap is on, requests one (allowed
    // on the live page); explicit unless replenish.
    static void ensureInterstitialPreloaded(const QString& label, bool replenish = false);
    // Drops a stale ready interstitial (and reloads).
    static void refreshStaleInterstitials();
    // The ad slots' resume hook for the banner. Ignores "live_exit".
    static void resumeBanner(const QString& reason);

    static bool isInterstitialShowing();
    static void setInterstitialShowing(bool on);
    static bool frequencyCap();
    static void setFrequencyCap(bool on);
    static void setAppManagerDisposed();

    // The main screen's current page (the live page, 2, blocks loads).
    static void setCurrentPageIndexProvider(std::function<int()> provider);
    static void setBannerResumeHooks(BannerResumeHooks hooks);

    static qint64 interstitialCooldownMs();
    static void resetForTests();
};

} // namespace zenvoro
