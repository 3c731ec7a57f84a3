#pragma once
// The ad operations of the app state manager that start-up and the screens
// call: the shared interstitial load slot, its preload and reload, the
// interstitial on-screen flag and show cap, and the banner's resume hook.
// AppManager forwards to these.
#include "lib/collaborators/banner_ads.h"
#include "lib/collaborators/current_page.h"
#include "lib/collaborators/navigator.h"
#include "lib/managers/ad_load_slot.h"

#include <QStringList>

namespace zenvoro {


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

    // What the orchestration reads of the app, handed over by the app root:
    // the main screen's current page (the live page, 2, blocks loads), the
    // banner and the navigator (the banner is only made over a page).
    struct Collaborators {
        CurrentPage* currentPage = nullptr;
        BannerAds* bannerAds = nullptr;
        Navigator* navigator = nullptr;
        // Names of the unset ones.
        QStringList missing() const;
    };
    static void setCollaborators(const Collaborators& c);
    static const Collaborators& collaborators();

    static qint64 interstitialCooldownMs();
    static void resetForTests();
};

} // namespace zenvoro
