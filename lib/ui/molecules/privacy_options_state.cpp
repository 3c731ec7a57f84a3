/*
 * Works directly with the consent platform to decide whether the row is listed and to show the
 * form. The check refreshes the consent information before it reads the requirement; the form
 * hands the consent signals on and then starts that check again. Both run as detached coroutines
 * that log failures and pass cancellation on.
 */
#include "lib/ui/molecules/privacy_options_state.h"

#include "lib/managers/app_manager.h"
#include "lib/managers/attribution_client.h"
#include "lib/managers/consent_signal_sync.h"
#include "lib/managers/gdpr_helper.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

namespace zenvoro {

void PrivacyOptionsState::resolve() { detach(_resolve(), QStringLiteral("[Privacy] requirement")); }

Task<void> PrivacyOptionsState::_resolve()
{
    co_await bindTo(this);
    try {
        auto* consent = platform<ConsentPlatform>();
        if (!consent)
            throw std::runtime_error("no consent platform");
        // Only a timeout is absorbed here, and the status is then read as it stands. Other
        // exceptions reach the outer handler and leave _isRequired alone.
        try {
            // Only the wait is bounded: the status is read either way.
            const Task<std::optional<PlatformError>> update = timeout(
                consent->requestConsentInfoUpdate(GdprHelper::buildRequestParameters().tagForUnderAgeOfConsent), kUpdateWaitMs);
            // The returned error isn't examined, so an update that reports one still leads to the
            // status check.
            co_await update;
        } catch (const TaskCancelled&) {
            throw;
        } catch (const TimeoutError&) {
        }
        const bool required = consent->privacyOptionsRequirementStatus() == PrivacyOptionsRequirement::Required;
        if (required != _isRequired) {
            _isRequired = required;
            emit changed();
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::e(QStringLiteral("privacy options requirement check failed: ") + describeException(std::current_exception()));
    }
}

void PrivacyOptionsState::tap()
{
    if (_formShowing || !AppManager::isAvailable())
        return;
    detach(_showForm(), QStringLiteral("[Privacy] form"));
}

Task<void> PrivacyOptionsState::_showForm()
{
    co_await bindTo(this);
    _formShowing = true;
    emit changed();
    try {
        auto* consent = platform<ConsentPlatform>();
        if (!consent)
            throw std::runtime_error("no consent platform");
        const std::optional<PlatformError> error = co_await consent->showPrivacyOptionsForm();
        // An error returned by the form is only logged: the signals are still applied and the
        // requirement checked. A thrown one skips both.
        if (error)
            log::e(QStringLiteral("privacy options form error: ") + error->message);
        AttributionClient* client = AttributionClient::instance();
        // Detached, so neither the new check nor the release of the row waits for the signals.
        // Without an attribution client the SDK argument is null.
        detach(ConsentSignalSync::apply(QStringLiteral("privacy-options-form"), client ? client->sdk() : nullptr),
               QStringLiteral("[Privacy] consent signals"));
        resolve();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::e(QStringLiteral("showPrivacyOptionsForm failed: ") + describeException(std::current_exception()));
    }
    _formShowing = false;
    emit changed();
}

} // namespace zenvoro
