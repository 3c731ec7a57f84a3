#pragma once
// The main screen's adaptive banner ad. One request at a time; a request
// without any answer for 70 s counts as dropped at the next call; loading
// parks while the ads service is not up or the network is off and runs again
// on a resume (ads_ready, online, app_resumed); failures are retried after
// 1 s, 3 s and 3 s, then the banner parks. Once a banner has loaded it is
// never replaced.
//
// Each banner object has one owner: the request that made it, then the
// screen. Callbacks are matched to their request by the banner's id; a
// request that was dropped (its banner released) ignores its late callbacks.
#include "lib/managers/ad_load_slot.h"
#include "lib/platform/ads_platform.h"
#include "runtime/clock.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <optional>

class QQuickItem;

namespace zenvoro {

class BannerAds : public QObject {
    Q_OBJECT
    // A banner is loaded and shown: the main screen draws its box.
    Q_PROPERTY(bool hasBanner READ hasBanner NOTIFY changed)
    Q_PROPERTY(int bannerWidth READ bannerWidth NOTIFY changed)
    Q_PROPERTY(int bannerHeight READ bannerHeight NOTIFY changed)

public:
    static constexpr qint64 kStaleRequestMs = 70000;
    static constexpr QSize kFallbackSize{320, 50};

    static BannerAds& instance();
    static void resetForTests();

    // Starts a banner load for the current screen (see the file comment).
    void createBannerAd();
    // The ad slots' resume hook and the main screen's "app_resumed".
    void resumeBanner(const QString& reason);
    static void resumeBannerHook(const QString& reason) { instance().resumeBanner(reason); }

    bool hasBanner() const { return _loadedBanner && _shownBanner; }
    int bannerWidth() const { return _size.width(); }
    int bannerHeight() const { return _size.height(); }
    std::optional<LoadedAd> shownBanner() const { return _shownBanner; }
    std::optional<LoadedAd> loadedBanner() const { return _loadedBanner; }
    std::optional<LoadedAd> pendingBanner() const { return _pendingBanner; }
    bool bannerLoading() const { return _bannerLoading; }
    bool bannerParked() const { return _bannerParked; }
    int bannerRetryIndex() const { return _bannerRetryIndex; }

    // Monotonic ms of the last banner tap; the read clears it.
    std::optional<qint64> takeLastBannerClickAt() { return std::exchange(_lastBannerClickAt, std::nullopt); }
    std::optional<qint64> lastBannerClickAt() const { return _lastBannerClickAt; }

    // The banner view: puts the platform's view of the shown banner into the
    // container (BannerAdWidget calls it when the banner changes).
    Q_INVOKABLE void attachView(QQuickItem* container);

signals:
    void changed();

private:
    BannerAds() = default;
    std::optional<AdLoadBlock> _bannerLoadBlock() const;
    bool _bannerInFlightStale() const;
    bool _hasMountedScreen() const;
    void _onLoaded(quint64 id, bool switchOn);
    void _onFailed(quint64 id, bool switchOn, const PlatformError& error);
    void _scheduleBannerRetry();
    void _release(const LoadedAd& ad);
    bool _isOurs(quint64 id) const;

    std::optional<LoadedAd> _shownBanner;
    std::optional<LoadedAd> _loadedBanner;
    std::optional<LoadedAd> _pendingBanner;
    bool _bannerLoading = false;
    std::optional<qint64> _bannerRequestedAt;
    int _bannerRetryIndex = 0;
    bool _bannerParked = false;
    std::optional<qint64> _lastBannerClickAt;
    QSize _size = kFallbackSize;
    Timer _retryTimer;
};

} // namespace zenvoro
