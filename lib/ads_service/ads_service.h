#pragma once
// The app's one facade over the mobile ads SDK: initialises it once, keeps the
// ad-unit configuration of the platform the app runs on, and turns an ad-unit
// key into an interstitial or app-open load. Ad logic never names a unit
// identifier; it passes one of the keys of AdsServiceConstants.
#include "lib/platform/ads_platform.h"
#include "runtime/task.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zenvoro {

// The mobile ads SDK did not start (failed or timed out).
struct AdsStartFailed : std::runtime_error {
    AdsStartFailed() : std::runtime_error("the mobile ads SDK did not start") {}
};

struct AdUnit {
    QString unitId;
};

using AdUnitKey = QString;

struct AdsServiceConstants {
    static const AdUnitKey& bannerUnitKey();            // "banner_ad_unit_main"
    static const AdUnitKey& standardInterstitialKey();  // "standardInterstitialKey"
    static const AdUnitKey& appOpenAdUnitKey();         // "app_open_ad_unit_key"
    static const AdUnitKey& firstOpenInterstitialKey(); // "firstOpenInterstitialKey"
};

struct GoogleAdConfiguration {
    QMap<AdUnitKey, AdUnit> bannerUnits;
    QMap<AdUnitKey, AdUnit> interstitialUnits;
    QMap<AdUnitKey, AdUnit> appOpenUnits;
};

enum class SupportedPlatform { ios, android };

struct GoogleAdsConfiguration {
    QMap<SupportedPlatform, GoogleAdConfiguration> configurations;
    // The entry of the platform the app runs on (the phone app runs on iOS).
    GoogleAdConfiguration platformConfigurations() const { return configurations.value(SupportedPlatform::ios); }
};

class AdsService : public QObject {
    Q_OBJECT
public:
    // Longest wait for the SDK's initialisation; an SDK that never answers
    // must not hold start-up, which awaits this.
    static constexpr qint64 kSdkInitTimeoutMs = 10000;

    static AdsService& instance();
    // Tests: a fresh service (not initialised, no configuration).
    static void resetForTests();

    // Builds the configuration of the ad units and initialises the service.
    // Fails (AdsStartFailed) when the SDK did not start; a later call tries again.
    static Task<void> initAdService();
    static GoogleAdsConfiguration buildConfiguration();

    // Initialises once; a second call after a successful start logs and does
    // nothing, one during a start waits for it. Answers whether the SDK is up:
    // a failed or timed-out start leaves the service not initialised, so the
    // load blocks stay and a later call may try again.
    Task<bool> init(GoogleAdsConfiguration configuration);
    bool initialised() const { return _initialised; }
    // The last start of the SDK failed.
    bool startFailed() const { return _startFailed; }
    const std::optional<GoogleAdConfiguration>& platformConfiguration() const { return _platformConfiguration; }

    using LoadCallback = MobileAdsPlatform::LoadCallback;
    // Starts a load of the key's unit; without configuration or unit, logs and
    // fails the load at once through the callback.
    void requestInterstitialAd(LoadCallback callback, const AdUnitKey& key);
    void requestAppOpenAd(LoadCallback callback, const AdUnitKey& key);
    // A new banner ad object for the key's unit, not loaded; nothing without
    // configuration or unit.
    std::optional<LoadedAd> createBannerAd(BannerAdListener listener, QSize size, const AdUnitKey& key);
    void disposeAd(const LoadedAd& ad);

    // Error code of a load that could not be sent (no configuration or unit).
    static constexpr int kNoAdUnitCode = -2;

private:
    AdsService() = default;
    Task<bool> _initGoogleAdsSDK(GoogleAdsConfiguration configuration);
    void _log(const QString& line) const;

    bool _initialised = false;
    bool _startFailed = false;
    std::optional<Task<bool>> _initTask;
    std::optional<GoogleAdConfiguration> _platformConfiguration;
};

} // namespace zenvoro
