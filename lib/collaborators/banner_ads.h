#pragma once
// The banner ad: creating it, its load state and its clicks.
#include <QtGlobal>
#include <optional>

namespace zenvoro {

class BannerAds {
public:
    virtual ~BannerAds() = default;
    virtual void createBannerAd() = 0;
    // The banner's request was parked or went stale.
    virtual bool requestParkedOrStale() = 0;
    virtual bool bannerLoaded() = 0;
    // Monotonic ms of the last banner click, cleared by the read.
    virtual std::optional<qint64> takeLastBannerClickAtMs() = 0;
};

} // namespace zenvoro
