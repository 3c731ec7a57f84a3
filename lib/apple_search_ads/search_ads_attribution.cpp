/*
 * Runs the attribution as one coroutine: join the key parts, stop on an empty credential, ask for
 * an enabled campaign, then send the event. An exception from the request or the event ends in a
 * log line and false.
 */
#include "lib/apple_search_ads/search_ads_attribution.h"

#include "lib/apple_search_ads/apple_search_ads_authenticator.h"
#include "lib/core/env/env.h"
#include "lib/managers/analytics_manager.h"
#include "runtime/log.h"

#include <memory>

namespace zenvoro {

SearchAdsCredentials SearchAdsCredentials::fromEnv()
{
    // Filled by position, so the order must match the struct's fields; all are QString, and a swap
    // would still compile.
    return {Env::clientId(), Env::keyId(), Env::orgId(), Env::privateKeyBody1(), Env::privateKeyBody2(), Env::privateKeyBody3()};
}

// Taken by value so that the coroutine frame owns the credentials across its suspensions.
Task<bool> SearchAdsAttribution::logAppleAds(SearchAdsCredentials c)
{
    const QString key = AppleSearchAdsAuthenticator::joinPrivateKey(c.privateKeyBody1, c.privateKeyBody2, c.privateKeyBody3);
    if (key.isEmpty() || c.clientId.isEmpty() || c.keyId.isEmpty() || c.orgId.isEmpty())
        co_return false;
    // Kept alive by this frame until the exchange ends.
    auto client = std::make_unique<AppleSearchAdsAuthenticator>(c.clientId, c.clientId, c.orgId, c.keyId, key, false);
    try {
        const std::optional<CampaignData> enabled = co_await client->getEnabledCampaign();
        if (!enabled)
            co_return false;
        co_await AnalyticsManager::sendAnalyticsEvent(QStringLiteral("asa_attribution"));
        co_return true;
    } catch (...) {
        log::console(QStringLiteral("Exception on _logAppleAds: ") + describeException(std::current_exception()));
        co_return false;
    }
}

} // namespace zenvoro
