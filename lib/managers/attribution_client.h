#pragma once
// The install-attribution SDK of the app: created during start-up with manual
// start (so nothing is measured before the consent step), with TCF consent
// collection on; started later by start-up's attribution trigger. Without
// both build values (app id and SDK key) no SDK instance exists and every
// call does nothing.
#include "lib/platform/ads_platform.h"
#include "runtime/task.h"

#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zenvoro {

struct AppsFlyerInitialOptions {
    QString afDevKey;
    QString afAppId;
    QVariantMap toMap() const;
};

// The platform's ad-attribution conversion tag, captured by the native host.
struct AakConversionTag {
    QString tag; // never empty
};

// The channel to the native host for the conversion tag.
class AakConversionTagBridge {
public:
    static const QString& channelName(); // "com.talvorin.assist/aak_conversion_tag"
    // The last captured tag, or nothing (also when the host has no handler).
    static Task<std::optional<AakConversionTag>> getLastTag();
    // Installs the handler of the host's "onConversionTagCaptured" calls.
    static void onCaptured(std::function<void(const AakConversionTag&)> callback);
};

class AttributionClient : public QObject {
    Q_OBJECT
public:
    // The branded attribution link domain (build configuration).
    static const QString& linkDomain();

    // The process-wide client; created by create().
    static AttributionClient* instance();
    // Creates the process-wide client from the build values and awaits its
    // set-up; a failure of the set-up is logged and leaves no SDK.
    static Task<void> create(const QString& appId, const QString& devKey);
    static void resetForTests();

    AttributionClient(const QString& appId, const QString& devKey, QObject* parent = nullptr);

    const std::optional<AppsFlyerInitialOptions>& options() const { return _options; }
    // The SDK instance, or nullptr.
    AttributionPlatform* sdk() const { return _sdk; }

    Task<void> _initAppsFlyer();
    // Starts the SDK (once). Without an instance it does nothing. A thrown
    // error reaches the caller, which treats attribution as not started.
    Task<void> startAppsFlyerTracking();
    bool started() const { return _started; }

    // Receives the deep links the SDK reports; without one they go to the
    // app's deep-link router.
    void setDeepLinkHandler(std::function<void(const QVariantMap&)> handler) { _deepLinkHandler = std::move(handler); }

private:
    void _onDeepLink(const QString& status, const QVariantMap& clickEvent);

    std::optional<AppsFlyerInitialOptions> _options;
    AttributionPlatform* _sdk = nullptr;
    bool _started = false;
    std::function<void(const QVariantMap&)> _deepLinkHandler;
};

} // namespace zenvoro
