/*
 * Starts the mobile ads SDK and passes ad requests on to the platform behind MobileAdsPlatform.
 * Control runs from initAdService through buildConfiguration to init, which lets overlapping
 * callers share one start and records the outcome. The start also stores the unit tables of the
 * running platform, and the request methods look their key up in those tables, so requests made
 * before it are turned down. Failures of the start become a false result inside the service and an
 * AdsStartFailed exception at initAdService.
 */
#include "lib/ads_service/ads_service.h"

#include "lib/core/env/env_config.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
AdsService* g_service = nullptr;

// The account's ad units are build configuration (ZENVORO_ADS_* in
// config/local.env or the environment). A build without its own units uses
// the ad network's public test units, which never pay and never count as
// invalid traffic.
QString unitOf(const char* key, const char* testUnit)
{
    // Trimmed first, so a setting made of spaces counts as not configured and gives the test unit.
    const QString configured = EnvConfig::value(QString::fromLatin1(key)).trimmed();
    return configured.isEmpty() ? QString::fromLatin1(testUnit) : configured;
}
} // namespace

const AdUnitKey& AdsServiceConstants::bannerUnitKey()
{
    static const AdUnitKey k = QStringLiteral("banner_ad_unit_main");
    return k;
}
const AdUnitKey& AdsServiceConstants::standardInterstitialKey()
{
    static const AdUnitKey k = QStringLiteral("standardInterstitialKey");
    return k;
}
const AdUnitKey& AdsServiceConstants::appOpenAdUnitKey()
{
    static const AdUnitKey k = QStringLiteral("app_open_ad_unit_key");
    return k;
}
const AdUnitKey& AdsServiceConstants::firstOpenInterstitialKey()
{
    static const AdUnitKey k = QStringLiteral("firstOpenInterstitialKey");
    return k;
}

AdsService& AdsService::instance()
{
    if (!g_service)
        g_service = new AdsService;
    return *g_service;
}

void AdsService::resetForTests()
{
    // References taken from instance() before this call are invalid afterwards; the next
    // instance() call makes a new service.
    delete g_service;
    g_service = nullptr;
}

void AdsService::_log(const QString& line) const { log::d(QStringLiteral("[ADS-SERVICE] ") + line); }

GoogleAdsConfiguration AdsService::buildConfiguration()
{
    // Read once and entered for both platforms, unlike the banner and interstitial units, which
    // differ between them.
    const QString appOpenUnit = unitOf("ZENVORO_ADS_APP_OPEN_UNIT", "ca-app-pub-3940256099942544/5575463023");
    GoogleAdsConfiguration c;
    GoogleAdConfiguration ios;
    ios.bannerUnits.insert(AdsServiceConstants::bannerUnitKey(),
                           {unitOf("ZENVORO_ADS_IOS_BANNER_UNIT", "ca-app-pub-3940256099942544/2934735716")});
    ios.interstitialUnits.insert(AdsServiceConstants::standardInterstitialKey(),
                                 {unitOf("ZENVORO_ADS_IOS_INTERSTITIAL_UNIT", "ca-app-pub-3940256099942544/4411468910")});
    ios.appOpenUnits.insert(AdsServiceConstants::appOpenAdUnitKey(), {appOpenUnit});
    c.configurations.insert(SupportedPlatform::ios, ios);

    GoogleAdConfiguration android;
    // The same string serves twice here: as the key in the unit table and as the name of the
    // remote value that holds the unit.
    android.bannerUnits.insert(AdsServiceConstants::bannerUnitKey(),
                               {RemoteConfigHelper::instance().getString(AdsServiceConstants::bannerUnitKey())});
    android.interstitialUnits.insert(
        AdsServiceConstants::firstOpenInterstitialKey(),
        {unitOf("ZENVORO_ADS_ANDROID_FIRST_OPEN_INTERSTITIAL_UNIT", "ca-app-pub-3940256099942544/8691691433")});
    android.interstitialUnits.insert(AdsServiceConstants::standardInterstitialKey(),
                                     {unitOf("ZENVORO_ADS_ANDROID_INTERSTITIAL_UNIT", "ca-app-pub-3940256099942544/1033173712")});
    android.appOpenUnits.insert(AdsServiceConstants::appOpenAdUnitKey(), {appOpenUnit});
    c.configurations.insert(SupportedPlatform::android, android);
    return c;
}

Task<void> AdsService::initAdService()
{
    const bool up = co_await instance().init(buildConfiguration());
    if (!up)
        throw AdsStartFailed();
}

Task<bool> AdsService::init(GoogleAdsConfiguration configuration)
{
    co_await bindTo(this);
    // The order of the tests matters: a finished start answers at once, a running one is joined,
    // and otherwise a new one begins. After a failure neither test holds, so the next call starts
    // afresh.
    if (_initialised) {
        _log(QStringLiteral("Must be called only once"));
        co_return true;
    }
    if (_initTask) {
        // A call made while a start is running ends with it, so that nobody
        // resumes the ad slots before the SDK is ready.
        const bool up = co_await Task<bool>(*_initTask);
        co_return up;
    }
    // Stored before the first wait on it, so that a call arriving in the meantime finds it and
    // does not start the SDK a second time.
    _initTask = _initGoogleAdsSDK(std::move(configuration));
    // Awaits a copy, which leaves the stored task in place for other callers to join.
    const bool up = co_await Task<bool>(*_initTask);
    // Cleared on failure too; a finished task left here would hand its old result to later calls
    // instead of letting them retry.
    _initTask.reset();
    _initialised = up;
    _startFailed = !up;
    co_return up;
}

Task<bool> AdsService::_initGoogleAdsSDK(GoogleAdsConfiguration configuration)
{
    co_await bindTo(this);
    // Set before the SDK is started, so it stays set when the start fails. The request methods
    // test this table and the platform, not _initialised.
    _platformConfiguration = configuration.platformConfigurations();
    try {
        auto* sdk = platform<MobileAdsPlatform>();
        // Thrown to share the handler below, which logs it like a timeout or an SDK error.
        if (!sdk)
            throw std::runtime_error("no mobile ads platform");
        // The limit is given to the two steps separately, so together they may take up to 2 x
        // 10000 ms.
        co_await timeout(sdk->initialize(), kSdkInitTimeoutMs);
        co_await timeout(sdk->setEmptyRequestConfiguration(), kSdkInitTimeoutMs);
    } catch (...) {
        // No exception from the SDK calls leaves this method; init works with the boolean alone.
        _log(QStringLiteral("Google SDK Initilaze Error"));
        _log(describeException(std::current_exception()));
        co_return false;
    }
    _log(QStringLiteral("Google SDK init success"));
    co_return true;
}

void AdsService::requestInterstitialAd(LoadCallback callback, const AdUnitKey& key)
{
    auto* sdk = platform<MobileAdsPlatform>();
    // Testing for the key first keeps value() from answering a default AdUnit with an empty
    // identifier. With the tables of buildConfiguration the iOS entry is in use, so
    // standardInterstitialKey is found and firstOpenInterstitialKey fails here with kNoAdUnitCode.
    if (!_platformConfiguration || !_platformConfiguration->interstitialUnits.contains(key) || !sdk) {
        _log(QStringLiteral("Please set google ad configuration for interstitial ad"));
        // Runs before this method returns, so a caller must have its own state ready before it
        // asks for a load.
        if (callback)
            callback(std::nullopt, PlatformError{kNoAdUnitCode, QStringLiteral("no interstitial ad unit configured")});
        return;
    }
    sdk->loadInterstitial(_platformConfiguration->interstitialUnits.value(key).unitId, std::move(callback));
}

void AdsService::requestAppOpenAd(LoadCallback callback, const AdUnitKey& key)
{
    // Follows the same pattern as requestInterstitialAd, but looks in the app-open table; a key
    // from the interstitial table is not found here.
    auto* sdk = platform<MobileAdsPlatform>();
    if (!_platformConfiguration || !_platformConfiguration->appOpenUnits.contains(key) || !sdk) {
        _log(QStringLiteral("Please set google app unit ad for app open ad"));
        if (callback)
            callback(std::nullopt, PlatformError{kNoAdUnitCode, QStringLiteral("no app-open ad unit configured")});
        return;
    }
    sdk->loadAppOpen(_platformConfiguration->appOpenUnits.value(key).unitId, std::move(callback));
}

std::optional<LoadedAd> AdsService::createBannerAd(BannerAdListener listener, QSize size, const AdUnitKey& key)
{
    auto* sdk = platform<MobileAdsPlatform>();
    // Unlike the two loads, a failure is told by the return value alone; the listener is not
    // called.
    if (!_platformConfiguration || !_platformConfiguration->bannerUnits.contains(key) || !sdk) {
        _log(QStringLiteral("Please set google ad configuration for banner ad"));
        return std::nullopt;
    }
    const LoadedAd banner = sdk->createBannerAd(_platformConfiguration->bannerUnits.value(key).unitId, size, std::move(listener));
    // A null ad from the platform becomes an empty optional, so callers have one test for both
    // kinds of failure.
    if (banner.isNull())
        return std::nullopt;
    return banner;
}

void AdsService::disposeAd(const LoadedAd& ad)
{
    // A null ad, or a run without an ads platform, makes this a no-op.
    if (auto* sdk = platform<MobileAdsPlatform>(); sdk && !ad.isNull())
        sdk->disposeAd(ad);
}

} // namespace zenvoro
