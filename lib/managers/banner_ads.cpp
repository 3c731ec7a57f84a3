/*
 * Carries one banner from request to screen: a request waits in _pendingBanner, a successful load
 * moves it to _loadedBanner and _shownBanner, and a failure takes it out again. Loads start in
 * createBannerAd(); the retry timer and resumeBanner() both lead back to it. The ad-slot switch
 * selects between two modes. With it on, blocked requests park, stuck ones are dropped and
 * failures are retried; with it off, a load is attempted at once and a failure is only reported.
 * Views learn of the result through changed().
 */
#include "lib/managers/banner_ads.h"

#include "lib/ads_service/ads_service.h"
#include "lib/managers/ad_load_network.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/full_screen_ads.h"
#include "lib/managers/interstitial_ads.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

#include <QQuickItem>

namespace zenvoro {

namespace {
BannerAds* g_banner = nullptr;

void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), QStringLiteral("[ADS] ") + name);
}
} // namespace

BannerAds& BannerAds::instance()
{
    if (!g_banner)
        g_banner = new BannerAds;
    return *g_banner;
}

void BannerAds::resetForTests()
{
    delete g_banner;
    g_banner = nullptr;
}

// Gives the reason why a load cannot start now, or nothing when it can. The caller only tests
// whether there is a reason and parks on either one.
std::optional<AdLoadBlock> BannerAds::_bannerLoadBlock() const
{
    if (!AdsService::instance().initialised())
        return AdLoadBlock::serviceNotReady;
    if (AdLoadNetwork::online() == false)
        return AdLoadBlock::offline;
    return std::nullopt;
}

// True only while a request is open. One made at 10000 ms becomes stale at 80000 ms, since the
// limit itself counts.
bool BannerAds::_bannerInFlightStale() const
{
    return _bannerLoading && _bannerRequestedAt && Clock::instance().monotonicMs() - *_bannerRequestedAt >= kStaleRequestMs;
}

bool BannerAds::_hasMountedScreen() const
{
    AdScreenLink* link = FullScreenAds::screenLink();
    return link && link->hasMountedScreen();
}

// Decides whether a callback still matters. An id matches the open request or the loaded banner;
// once a dropped request has left _pendingBanner, its id matches neither.
bool BannerAds::_isOurs(quint64 id) const
{
    return (_pendingBanner && _pendingBanner->id == id) || (_loadedBanner && _loadedBanner->id == id);
}

void BannerAds::_release(const LoadedAd& ad) { AdsService::instance().disposeAd(ad); }

void BannerAds::createBannerAd()
{
    // Read once and captured by the callbacks, so a request finishes under the mode it started in
    // even if the switch changes meanwhile.
    const bool switchOn = InterstitialAds::isAdLoadSlotEnabled();
    if (switchOn && _bannerInFlightStale()) {
        // The stuck request is dropped; its late callbacks find no owner.
        if (auto stuck = std::exchange(_pendingBanner, std::nullopt))
            _release(*stuck);
        _bannerLoading = false;
    }
    if (_shownBanner || _bannerLoading) {
        log::d(QStringLiteral("[ADS] Banner already exists or loading, skipping creation"));
        return;
    }
    if (switchOn) {
        // Parking leaves _bannerLoading false, so nothing looks in flight and resumeBanner() can
        // start the load later.
        if (_bannerLoadBlock() || !_hasMountedScreen()) {
            _bannerParked = true;
            return;
        }
        _bannerParked = false;
    }
    _bannerLoading = true;
    _bannerRequestedAt = Clock::instance().monotonicMs();

    // The fallback holds when there is no platform, no screen link or no valid adaptive size for
    // the screen width.
    QSize size = kFallbackSize;
    AdScreenLink* link = FullScreenAds::screenLink();
    if (auto* sdk = platform<MobileAdsPlatform>(); sdk && link)
        if (auto adaptive = sdk->adaptiveBannerSize(link->screenWidth()); adaptive && adaptive->isValid())
            size = *adaptive;
    _size = size;

    // The listener reaches the banner by id; the banner object may already be
    // released when a late callback comes.
    QPointer<BannerAds> self(this);
    // The listener has to exist before the banner that gives the id, so the callbacks read the id
    // through this shared holder. It is filled before loadBannerAd() runs.
    auto idHolder = std::make_shared<quint64>(0);
    BannerAdListener listener;
    listener.loaded = [self, idHolder, switchOn] {
        if (self)
            self->_onLoaded(*idHolder, switchOn);
    };
    listener.failedToLoad = [self, idHolder, switchOn](const PlatformError& e) {
        if (self)
            self->_onFailed(*idHolder, switchOn, e);
    };
    listener.impression = [] { send(QStringLiteral("banner_view")); };
    listener.clicked = [self] {
        send(QStringLiteral("banner_click"));
        if (self)
            self->_lastBannerClickAt = Clock::instance().monotonicMs();
    };
    // With no banner object there will be no callback to end the request, so the loading flag is
    // cleared right here; otherwise it would block later calls.
    _pendingBanner = AdsService::instance().createBannerAd(std::move(listener), size, AdsServiceConstants::bannerUnitKey());
    if (!_pendingBanner) {
        _bannerLoading = false;
        if (switchOn)
            _bannerParked = true;
        return;
    }
    *idHolder = _pendingBanner->id;
    if (auto* sdk = platform<MobileAdsPlatform>())
        sdk->loadBannerAd(*_pendingBanner);
}

void BannerAds::_onLoaded(quint64 id, bool switchOn)
{
    if (!_isOurs(id)) {
        // A dropped request's banner: it was released when the request was
        // dropped. With the switch off no request is ever dropped.
        if (!switchOn)
            log::d(QStringLiteral("[ADS] banner load for an unknown banner ignored"));
        return;
    }
    // Copied by value because the reset below destroys the pending entry. A repeated load callback
    // for the banner already on screen has no pending entry and takes _loadedBanner instead.
    const LoadedAd banner = _pendingBanner && _pendingBanner->id == id ? *_pendingBanner : *_loadedBanner;
    _bannerLoading = false;
    _pendingBanner.reset();
    _bannerRetryIndex = 0;
    send(QStringLiteral("banner_load"));
    if (_loadedBanner && _loadedBanner->id != id)
        _release(*_loadedBanner);
    _loadedBanner = banner;
    _shownBanner = banner;
    emit changed();
}

void BannerAds::_onFailed(quint64 id, bool switchOn, const PlatformError& error)
{
    if (!_isOurs(id))
        return; // released with its dropped request
    _bannerLoading = false;
    std::optional<LoadedAd> failed;
    // Taking the entry out before the release makes further callbacks with this id find no owner.
    if (_pendingBanner && _pendingBanner->id == id)
        failed = std::exchange(_pendingBanner, std::nullopt);
    send(QStringLiteral("banner_load_fail"), {{QStringLiteral("error_code"), QString::number(error.code)}});
    if (_loadedBanner)
        return; // the banner on screen stays
    if (_shownBanner && _shownBanner->id == id)
        _shownBanner.reset();
    if (failed)
        _release(*failed);
    emit changed();
    if (switchOn)
        _scheduleBannerRetry();
}

void BannerAds::_scheduleBannerRetry()
{
    ++_bannerRetryIndex;
    // Failures 1, 2 and 3 wait 1000, 3000 and 3000 ms; the fourth parks. A successful load sets
    // the count back to 0.
    if (_bannerRetryIndex > 3) {
        _bannerParked = true;
        return;
    }
    const qint64 delay = _bannerRetryIndex == 1 ? 1000 : 3000;
    _retryTimer.start(delay, [this] {
        // Checked again when the timer fires, because a resume may have started or finished a load
        // during the wait.
        if (_loadedBanner || _shownBanner || _bannerLoading)
            return;
        if (!_hasMountedScreen()) {
            _bannerParked = true;
            return;
        }
        createBannerAd();
    });
}

void BannerAds::resumeBanner(const QString& reason)
{
    if (reason == QLatin1String("live_exit"))
        return;
    if (!InterstitialAds::isAdLoadSlotEnabled())
        return;
    // Only a parked or stale banner is resumed, so a pending retry or a healthy request is left
    // alone.
    if (!_bannerParked && !_bannerInFlightStale())
        return;
    if (_loadedBanner)
        return;
    if (!_hasMountedScreen())
        return;
    // Starting at 3 gives an app resume a single attempt: its failure raises the count to 4 and
    // parks at once. Other reasons get the full series of retries.
    _bannerRetryIndex = reason == QLatin1String("app_resumed") ? 3 : 0;
    createBannerAd();
}

void BannerAds::attachView(QQuickItem* container)
{
    if (!container || !_shownBanner)
        return;
    if (auto* sdk = platform<MobileAdsPlatform>())
        sdk->attachBannerView(*_shownBanner, container);
}

} // namespace zenvoro
