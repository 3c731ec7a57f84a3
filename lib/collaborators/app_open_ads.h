#pragma once
// The app-open ad and the ad SDK's foreground/background stream.
#include "runtime/stream.h"

#include <functional>

namespace zenvoro {

class AppOpenAds {
public:
    virtual ~AppOpenAds() = default;
    // Shows the app-open ad when one is loaded and allowed; `onComplete` runs
    // once it is dismissed or was not shown.
    virtual void showAppOpenAd(std::function<void()> onComplete) = 0;
    virtual bool isAppOpenAdShowing() = 0;
    virtual bool isAppOpenAdLoading() = 0;
    // The ad SDK's app-state changes (true: to the foreground).
    virtual Subscription listenAppState(std::function<void(bool foreground)> onChange) = 0;
};

} // namespace zenvoro
