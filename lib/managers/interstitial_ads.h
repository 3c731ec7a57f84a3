#pragma once
// Interstitial ads: the one "interstitial" load slot, the transition show of
// the page switch, the onboarding show, and the show cap (frequencyCap) that
// keeps full-screen ads interstitial_frequency_cap seconds apart (shared with
// app-open ads). State is process-wide.
//
// The cap governs showing only: the reload after a closed ad and the preload
// for the next page switch run while it is on, so the next offer after the
// cap finds an ad ready.
#include "lib/managers/ad_load_slot.h"
#include "lib/managers/full_screen_ads.h"

namespace zenvoro {

class InterstitialAds {
public:
    static constexpr qint64 kOnboardingPollMs = 500;
    static constexpr int kOnboardingPolls = 13;
    static constexpr qint64 kResumeAfterFullScreenMs = 1000;

    // The remote switch "ad_load_slot_enabled".
    static bool isAdLoadSlotEnabled();
    // The slot, registered on first use.
    static AdLoadSlot& slot();

    static void loadInterstitialAd(const QString& label);
    static void ensureInterstitialPreloaded(const QString& label, bool replenish = false);
    static void refreshStaleInterstitials();
    static void showInterstitialIfReady(const QString& label, AdShowCallbacks callbacks = {});
    static void showInterstitialAdViaKey(const QString& key, AdShowCallbacks callbacks);
    static void resumeInterstitialAdLoad();

    static bool isInterstitialShowing();
    static bool frequencyCap();
    // Sets the cap and (re)starts its timer (a shown app-open ad does this).
    static void startFrequencyCap();
    // The cool-down after the slot gives up, and the reload delay after a
    // closed ad: max(interstitial_request_time, 10) s.
    static qint64 interstitialCooldownMs();
    static qint64 frequencyCapMs();
    // The app state manager is gone: the slot stops retrying, no reload runs.
    static void setAppManagerDisposed();

    static void resetForTests();
};

} // namespace zenvoro
