/*
 * Answers whether the privacy options are required and shows their form. Both calls first fetch
 * the consent platform and throw when there is none. The query refreshes the consent information
 * with a bounded wait before it reads the requirement; the form call starts the signal sync
 * afterwards, even when the form reported an error.
 */
#include "lib/app/consent_privacy_options.h"

#include "lib/managers/attribution_client.h"
#include "lib/managers/consent_signal_sync.h"
#include "lib/managers/gdpr_helper.h"
#include "lib/platform/ads_platform.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

#include <stdexcept>

namespace zenvoro {

namespace {
ConsentPlatform* consentPlatform()
{
    auto* consent = platform<ConsentPlatform>();
    if (!consent)
        throw std::runtime_error("no consent platform");
    return consent;
}
} // namespace

Task<bool> ConsentPrivacyOptions::privacyOptionsRequired()
{
    ConsentPlatform* consent = consentPlatform();
    try {
        // Only the wait is bounded: the requirement is read either way, also
        // after an update that failed (the platform keeps its last answer).
        Task<std::optional<PlatformError>> update =
            timeout(consent->requestConsentInfoUpdate(GdprHelper::buildRequestParameters().tagForUnderAgeOfConsent), kUpdateWaitMs);
        // A PlatformError arrives as a value and is ignored; of the exceptions, a time-out alone
        // is swallowed and others reach the caller.
        co_await update;
    } catch (const TimeoutError&) {
    }
    co_return consent->privacyOptionsRequirementStatus() == PrivacyOptionsRequirement::Required;
}

Task<void> ConsentPrivacyOptions::showPrivacyOptionsForm()
{
    ConsentPlatform* consent = consentPlatform();
    const std::optional<PlatformError> error = co_await consent->showPrivacyOptionsForm();
    if (error)
        log::e(QStringLiteral("privacy options form error: ") + error->message);
    AttributionClient* client = AttributionClient::instance();
    // Detached, so the caller waits for the form but not for the sync. Without an attribution
    // client the sync gets a null SDK.
    detach(ConsentSignalSync::apply(QStringLiteral("privacy-options-form"), client ? client->sdk() : nullptr),
           QStringLiteral("[Privacy] consent signals"));
}

} // namespace zenvoro
