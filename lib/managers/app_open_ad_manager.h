#pragma once
// App-open ads: one AppOpenAdManager per show request (a start that is not
// the first open, or a return to the front). A request checks whether an
// app-open ad may show at all, loads one through the "app_open" load slot,
// allows one retry after 2 s, gives up when the load took more than 8 s, and
// shows the ad unless the full-screen show cap is on. Its onDone runs exactly
// once, on every way the request ends.
//
// AppOpenForegroundGate decides on a return to the front whether the app went
// to the background because of an ad (a full-screen ad up or about to show,
// or a banner tapped at most 5 s before), in which case no app-open ad is
// requested on that return.
#include "lib/managers/ad_load_slot.h"
#include "runtime/clock.h"

#include <functional>
#include <memory>
#include <optional>

namespace zenvoro {

class AppOpenAdManager : public std::enable_shared_from_this<AppOpenAdManager> {
public:
    static constexpr qint64 kRetryDelayMs = 2000;
    static constexpr qint64 kLoadBudgetMs = 8000;

    // The show conditions: consent answered, no pending suppression by the
    // version gate (consumed here), not the first open, remote app_open on;
    // then the remote ios_app_open.
    static bool canShow();

    // AppManager.showAppOpenAd: one request, shown at once.
    static void showAppOpenAd(std::function<void()> onDone);

    static AdLoadSlot& slot();
    static bool appOpenAdShown();
    static bool appOpenAboutToShow();
    static bool appOpenRetryPending();
    static bool isLoadingOrAboutToShow();

    static void resetForTests();

    explicit AppOpenAdManager(std::function<void()> onDone);
    void show();

private:
    void _retry();
    void _requestAppOpenAd(std::shared_ptr<AdLoadAttempt> attempt);
    void _onAdFailedToLoad(const PlatformError& error);
    void _onAdLoaded(const LoadedAd& ad);
    void _scheduleRetry();
    void _done();
    bool _loadBudgetExceeded() const;

    std::function<void()> _onDone;
    int _retries = 0;
    std::optional<qint64> _loadStartedAt; // monotonic ms
    bool _ended = false;
};

class AppOpenForegroundGate {
public:
    static constexpr qint64 kBannerClickWindowMs = 5000;

    // fullScreenAdUp: an app-open ad shown or about to show, or an
    // interstitial on screen; lastBannerClickAtMs: monotonic ms or nothing.
    void onBackground(bool fullScreenAdUp, std::optional<qint64> lastBannerClickAtMs);
    // Whether an app-open ad may be requested on this return; each background
    // decides the next foreground only.
    bool onForeground();
    bool suppressNext() const { return _suppressNext; }

private:
    bool _suppressNext = false;
};

} // namespace zenvoro
