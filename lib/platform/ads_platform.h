#pragma once
// Advertising, consent and attribution services of the phone: the mobile ads
// SDK, its consent platform (with the preference store where the consent
// strings live), the analytics consent switch, the install-attribution SDK
// and the search-ads attribution service. The desktop host simulates each
// with scriptable answers (host/sim_ads.cpp).
#include "runtime/task.h"

#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <optional>
#include <string>

class QQuickItem;

namespace zenvoro {

// An error reported by a platform service: a numeric code (-1 when the
// platform gave none) and a message (may be empty).
struct PlatformError {
    int code = -1;
    QString message;
};

// A platform error thrown through a Task.
struct PlatformException : std::exception {
    explicit PlatformException(PlatformError e) : error(std::move(e)), _what(error.message.toStdString()) {}
    const char* what() const noexcept override { return _what.c_str(); }
    PlatformError error;

private:
    std::string _what;
};

// A full-screen ad object held by the SDK; id 0 means none.
struct LoadedAd {
    quint64 id = 0;
    QString unitId;
    bool isNull() const { return id == 0; }
};

// What a full-screen ad reports while it is shown. Exactly one of dismissed
// and failedToShow ends a show.
struct FullScreenContentCallbacks {
    std::function<void()> showed;
    std::function<void()> impression;
    std::function<void()> dismissed;
    std::function<void(const PlatformError&)> failedToShow;
    std::function<void()> clicked;
};

// What a banner ad object reports about its load and use.
struct BannerAdListener {
    std::function<void()> loaded;
    std::function<void(const PlatformError&)> failedToLoad;
    std::function<void()> impression;
    std::function<void()> clicked;
};

class MobileAdsPlatform {
public:
    virtual ~MobileAdsPlatform() = default;
    // Initialises the SDK; fails with PlatformException.
    virtual Task<void> initialize() = 0;
    // Applies a request configuration without content rating, child or
    // under-age tags and test devices.
    virtual Task<void> setEmptyRequestConfiguration() = 0;
    using LoadCallback = std::function<void(std::optional<LoadedAd>, std::optional<PlatformError>)>;
    // Starts a load; the callback runs once with the ad or the error (or never,
    // when the SDK does not answer).
    virtual void loadInterstitial(const QString& unitId, LoadCallback callback) = 0;
    virtual void loadAppOpen(const QString& unitId, LoadCallback callback) = 0;
    // Shows a loaded full-screen ad over the app.
    virtual void showFullScreenAd(const LoadedAd& ad, FullScreenContentCallbacks callbacks) = 0;
    // A new banner ad object of the given size, not loaded yet.
    virtual LoadedAd createBannerAd(const QString& unitId, QSize size, BannerAdListener listener) = 0;
    // Loads a banner made by createBannerAd; its listener reports the result.
    virtual void loadBannerAd(const LoadedAd& banner) = 0;
    // Puts the platform's view of a loaded banner into a container item (the
    // view is owned by the container and removed when the banner is disposed).
    virtual void attachBannerView(const LoadedAd& banner, QQuickItem* container) = 0;
    // The anchored adaptive banner size for a logical width in the current
    // orientation, or nothing when the SDK cannot tell.
    virtual std::optional<QSize> adaptiveBannerSize(int width) = 0;
    // Releases an ad object (banner or full-screen); each object is released once.
    virtual void disposeAd(const LoadedAd& ad) = 0;
};

enum class ConsentStatus { Unknown, Required, NotRequired, Obtained };
enum class PrivacyOptionsRequirement { Unknown, Required, NotRequired };

class ConsentPlatform {
public:
    virtual ~ConsentPlatform() = default;
    // Asks whether consent information must be gathered; answers the error or
    // nothing. May never answer.
    virtual Task<std::optional<PlatformError>> requestConsentInfoUpdate(bool tagForUnderAgeOfConsent) = 0;
    virtual bool isConsentFormAvailable() = 0;
    virtual ConsentStatus consentStatus() = 0;
    // Loads the consent form (kept by the platform); answers the error or nothing.
    virtual Task<std::optional<PlatformError>> loadConsentForm() = 0;
    // Shows the loaded form; ends when the user closes it, with an optional error.
    virtual Task<std::optional<PlatformError>> showConsentForm() = 0;
    virtual PrivacyOptionsRequirement privacyOptionsRequirementStatus() = 0;
    virtual Task<std::optional<PlatformError>> showPrivacyOptionsForm() = 0;
    // Every entry of the preference store where the consent strings are kept
    // ("IABTCF_*" keys). Fails with PlatformException when it cannot be read.
    virtual QVariantMap preferenceEntries() = 0;
};

// The analytics service's consent switch.
class AnalyticsConsentPlatform {
public:
    virtual ~AnalyticsConsentPlatform() = default;
    virtual Task<void> setConsent(bool adStorage, bool adPersonalizationSignals, bool adUserData) = 0;
};

// The install-attribution SDK (manual start).
class AttributionPlatform {
public:
    virtual ~AttributionPlatform() = default;
    // Creates the SDK instance from its option map; fails with PlatformException.
    virtual Task<void> createInstance(const QVariantMap& options) = 0;
    virtual void setLinkDomain(const QString& domain) = 0;
    // Deep-link results: a status text and the click-event map (empty when
    // the link was not found).
    virtual void setDeepLinkCallback(std::function<void(const QString& status, const QVariantMap& clickEvent)> cb) = 0;
    virtual void enableTcfDataCollection(bool on) = 0;
    virtual Task<void> initialize() = 0;
    // Starts measuring. Fails with PlatformException when the SDK refuses.
    virtual Task<void> start() = 0;
    virtual void setAdditionalData(const QVariantMap& data) = 0;
    virtual void stopAdvertisingIdentifiers(bool stop) = 0;
    virtual void disableAppSetId() = 0;
};

// The store's search-ads attribution service and where the search-ads API lives.
class SearchAdsPlatform {
public:
    virtual ~SearchAdsPlatform() = default;
    // Fails with PlatformException.
    virtual Task<QString> attributionToken() = 0;
    // The attribution details for a token; may hold "conversionType".
    virtual Task<QVariantMap> attributionDetails(const QString& token) = 0;
    // Base addresses (scheme, host, port) of the identity service and of the
    // campaign API; empty when none is configured.
    virtual QUrl identityServiceBase() = 0;
    virtual QUrl campaignApiBase() = 0;
};

} // namespace zenvoro
