/*
 * Connects the screens' ad interface to the app's ad managers: AppFullScreenAds forwards
 * interstitial calls to InterstitialAds and app-open calls to AppOpenAdManager, adding no logic or
 * state of its own. The pointer to the screen link is kept here too, apart from that object.
 */
#include "lib/managers/full_screen_ads.h"

#include "lib/managers/app_open_ad_manager.h"
#include "lib/managers/interstitial_ads.h"

namespace zenvoro {

namespace {
// Not owned: setScreenLink only stores the pointer, so whoever sets a link has to keep it alive
// until it is replaced or set to nullptr.
AdScreenLink* g_link = nullptr;

// The app's interstitial and app-open ads behind the screens' interface.
class AppFullScreenAds final : public FullScreenAds {
public:
    void showTransitionInterstitial(const QString& label, AdShowCallbacks callbacks) override
    {
        // The callbacks are moved on untouched, so keeping to exactly one callback per show is up
        // to InterstitialAds.
        InterstitialAds::showInterstitialIfReady(label, std::move(callbacks));
    }
    void showOnboardingInterstitial(const QString& label, AdShowCallbacks callbacks) override
    {
        InterstitialAds::showInterstitialAdViaKey(label, std::move(callbacks));
    }
    void showAppOpenAd(std::function<void()> onDone) override { AppOpenAdManager::showAppOpenAd(std::move(onDone)); }
    void loadInterstitialAd(const QString& label) override { InterstitialAds::loadInterstitialAd(label); }
    void ensureInterstitialPreloaded(const QString& label) override { InterstitialAds::ensureInterstitialPreloaded(label); }
    void refreshStaleInterstitials() override { InterstitialAds::refreshStaleInterstitials(); }
    void resumeInterstitialAdLoad() override { InterstitialAds::resumeInterstitialAdLoad(); }
    bool isInterstitialShowing() const override { return InterstitialAds::isInterstitialShowing(); }
    bool appOpenAdShown() const override { return AppOpenAdManager::appOpenAdShown(); }
    bool appOpenLoadingOrAboutToShow() const override { return AppOpenAdManager::isLoadingOrAboutToShow(); }
};
} // namespace

FullScreenAds& FullScreenAds::app()
{
    static AppFullScreenAds ads;
    return ads;
}

void FullScreenAds::setScreenLink(AdScreenLink* link) { g_link = link; }
AdScreenLink* FullScreenAds::screenLink() { return g_link; }

} // namespace zenvoro
