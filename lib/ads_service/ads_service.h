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

namespace zenvoro {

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
    static Task<void> initAdService();
    static GoogleAdsConfiguration buildConfiguration();

    // Initialises once; a second call logs and does nothing.
    Task<void> init(GoogleAdsConfiguration configuration);
    bool initialised() const { return _initialised; }
    const std::optional<GoogleAdConfiguration>& platformConfiguration() const { return _platformConfiguration; }

    using LoadCallback = MobileAdsPlatform::LoadCallback;
    // Starts a load of the key's unit; without configuration or unit, logs and
    // starts nothing (no callback follows).
    void requestInterstitialAd(LoadCallback callback, const AdUnitKey& key);
    void requestAppOpenAd(LoadCallback callback, const AdUnitKey& key);
    void disposeAd(const LoadedAd& ad);

private:
    AdsService() = default;
    Task<void> _initGoogleAdsSDK(GoogleAdsConfiguration configuration);
    void _log(const QString& line) const;

    bool _initialised = false;
    std::optional<Task<void>> _initTask;
    std::optional<GoogleAdConfiguration> _platformConfiguration;
};

} // namespace zenvoro
