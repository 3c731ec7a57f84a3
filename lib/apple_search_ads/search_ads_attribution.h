#pragma once
// Start-up's search-ads attribution: with complete credentials, asks the
// search-ads API whether the organisation has an enabled campaign and sends
// "asa_attribution" when it has. Missing credentials stop it silently; any
// failure is logged and ends it. Nothing is retried; the next start tries again.
#include "runtime/task.h"

#include <QString>

namespace zenvoro {

struct SearchAdsCredentials {
    QString clientId;
    QString keyId;
    QString orgId;
    QString privateKeyBody1;
    QString privateKeyBody2;
    QString privateKeyBody3;

    // The values of the build configuration (Env).
    static SearchAdsCredentials fromEnv();
};

class SearchAdsAttribution {
public:
    // Answers whether "asa_attribution" was sent. Never fails.
    static Task<bool> logAppleAds(SearchAdsCredentials credentials);
};

} // namespace zenvoro
