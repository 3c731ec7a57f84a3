/*
 * Brings up the AppsFlyer SDK in two steps and passes its deep links on. create makes the one
 * client and initialises the SDK without starting it; startAppsFlyerTracking starts it later and
 * does nothing if initialising failed or was skipped. Conversion tags come from the host over a
 * method channel and go to the SDK as additional data. Deep-link events are put into a map with
 * fixed keys for the client's handler or, without one, for DeepLinkRouter.
 */
#include "lib/managers/attribution_client.h"

#include "lib/managers/deep_link_router.h"
#include "lib/platform/host.h"
#include "runtime/channel.h"
#include "runtime/log.h"

#include <QCborMap>
#include <QPointer>

namespace zenvoro {

namespace {
AttributionClient* g_client = nullptr;
const QString kTag = QStringLiteral("[ATTRIBUTION] ");
} // namespace

QVariantMap AppsFlyerInitialOptions::toMap() const
{
    // With manualStart on, initialising sends no launch by itself; that waits for
    // startAppsFlyerTracking. The wait for the tracking authorisation is in seconds.
    return {
        {QStringLiteral("afDevKey"), afDevKey},
        {QStringLiteral("afAppId"), afAppId},
        {QStringLiteral("appInviteOneLink"), QVariant()},
        {QStringLiteral("isDebug"), false},
        {QStringLiteral("timeToWaitForATTUserAuthorization"), 60.0},
        {QStringLiteral("manualStart"), true},
    };
}

const QString& AttributionClient::linkDomain()
{
    static const QString d = QStringLiteral("zenvoro.onelink.me");
    return d;
}

const QString& AakConversionTagBridge::channelName()
{
    static const QString n = QStringLiteral("com.talvorin.assist/aak_conversion_tag");
    return n;
}

Task<std::optional<AakConversionTag>> AakConversionTagBridge::getLastTag()
{
    Host* host = Host::current();
    if (!host || !host->messenger)
        co_return std::nullopt;
    const MethodChannel channel(host->messenger, channelName());
    const MethodResult result = co_await channel.invokeMethod(QStringLiteral("getLastConversionTag"));
    // An error of the host or no handler there: no tag.
    if (!result.isSuccess() || !result.value.isMap())
        co_return std::nullopt;
    // A missing key converts to an empty string, so it counts as no tag, just like an empty one.
    const QString tag = result.value.toMap().value(QStringLiteral("tag")).toString();
    if (tag.isEmpty())
        co_return std::nullopt;
    co_return AakConversionTag{tag};
}

void AakConversionTagBridge::onCaptured(std::function<void(const AakConversionTag&)> callback)
{
    Host* host = Host::current();
    // Without a messenger the callback is dropped and not kept for later, so the host must be set
    // up before this is called.
    if (!host || !host->messenger)
        return;
    const MethodChannel channel(host->messenger, channelName());
    channel.setMethodCallHandler([callback](const MethodCall& call) -> Task<MethodResult> {
        if (call.method != QLatin1String("onConversionTagCaptured"))
            co_return MethodResult::notImplemented();
        const QString tag = call.arguments.isMap() ? call.arguments.toMap().value(QStringLiteral("tag")).toString() : QString();
        // An empty tag is not passed on, yet the host still gets a success answer.
        if (!tag.isEmpty() && callback)
            callback(AakConversionTag{tag});
        co_return MethodResult::success();
    });
}

// Null until create has been called.
AttributionClient* AttributionClient::instance() { return g_client; }

Task<void> AttributionClient::create(const QString& appId, const QString& devKey)
{
    // A second call keeps the existing client and ignores the new ids, but runs the initialisation
    // again.
    if (!g_client)
        g_client = new AttributionClient(appId, devKey);
    AttributionClient* client = g_client;
    co_await bindTo(client);
    try {
        co_await client->_initAppsFlyer();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Without an instance startAppsFlyerTracking skips the start, and another create begins
        // again with createInstance.
        client->_sdk = nullptr;
        log::console(QStringLiteral("AppsFlyer init error: ") + describeException(std::current_exception()));
    }
}

void AttributionClient::resetForTests()
{
    delete g_client;
    g_client = nullptr;
}

AttributionClient::AttributionClient(const QString& appId, const QString& devKey, QObject* parent) : QObject(parent)
{
    // If either id is empty the options stay unset, and _initAppsFlyer returns without an error or
    // an SDK. The key comes first in the braces, the reverse of the parameters; both are strings,
    // so the compiler would not notice a swap.
    if (!appId.isEmpty() && !devKey.isEmpty())
        _options = AppsFlyerInitialOptions{devKey, appId};
}

Task<void> AttributionClient::_initAppsFlyer()
{
    co_await bindTo(this);
    if (!_options)
        co_return;
    auto* sdk = platform<AttributionPlatform>();
    if (!sdk)
        throw std::runtime_error("no attribution platform");
    if (!_sdk) {
        co_await sdk->createInstance(_options->toMap());
        // Set only after createInstance has succeeded; a repeated initialisation then skips
        // creating it.
        _sdk = sdk;
    }
    _sdk->setLinkDomain(linkDomain());
    // Registered before initialize, so that a link reported during initialisation already finds
    // its callback.
    _sdk->setDeepLinkCallback([this](const QString& status, const QVariantMap& clickEvent) { _onDeepLink(status, clickEvent); });
    // Before the start, so that the SDK reads the strings the consent platform stored.
    _sdk->enableTcfDataCollection(true);
    co_await _sdk->initialize();
    // The conversion tag goes to the SDK as additional data: the last one at
    // once, every newly captured one when it comes.
    QPointer<AttributionClient> self(this);
    const std::optional<AakConversionTag> last = co_await AakConversionTagBridge::getLastTag();
    if (last && _sdk)
        _sdk->setAdditionalData({{QStringLiteral("af_conversion_tag"), last->tag}});
    AakConversionTagBridge::onCaptured([self](const AakConversionTag& tag) {
        // The handler on the channel can outlive the client; the QPointer is then null and the tag
        // is ignored.
        if (self && self->_sdk)
            self->_sdk->setAdditionalData({{QStringLiteral("af_conversion_tag"), tag.tag}});
    });
}

Task<void> AttributionClient::startAppsFlyerTracking()
{
    co_await bindTo(this);
    if (!_sdk) {
        log::d(kTag + QStringLiteral("no SDK instance; start skipped"));
        co_return;
    }
    if (_started)
        co_return;
    co_await _sdk->start();
    // Set only once the start has completed, so a start that throws can be tried again by a later
    // call.
    _started = true;
    log::d(kTag + QStringLiteral("started"));
}

void AttributionClient::_onDeepLink(const QString& status, const QVariantMap& clickEvent)
{
    if (clickEvent.isEmpty())
        return;
    // A key the event lacks gives an empty string, so receivers find all the fixed keys present;
    // full_data keeps the event as it came.
    auto text = [&clickEvent](const char* key) { return clickEvent.value(QString::fromLatin1(key)).toString(); };
    const QVariantMap data{
        {QStringLiteral("deep_link_value"), text("deep_link_value")},
        {QStringLiteral("campaign_source"), text("campaign_source")},
        {QStringLiteral("onboarding_variant"), text("onboarding_variant")},
        {QStringLiteral("onboarding_type"), text("onboarding_type")},
        {QStringLiteral("status"), status},
        {QStringLiteral("full_data"), clickEvent},
    };
    // A set handler takes the place of the router; the link does not go to both.
    if (_deepLinkHandler)
        _deepLinkHandler(data);
    else
        DeepLinkRouter::instance()._onDeepLinkReceived(data);
}

} // namespace zenvoro
