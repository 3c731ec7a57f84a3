/*
 * Runs the consent steps as a chain of coroutines that share one completer, the stage. init
 * returns the stage's task and starts _runFlow detached, so the caller can go on while a form or
 * the tracking prompt is still open. The stage may be answered by the timer, by _runFlow as soon
 * as a form is due, by _complete or by _fail. An answered stage therefore does not mean the flow
 * is over; _inProgress and _lastFailed tell that.
 */
#include "lib/managers/gdpr_helper.h"

#include "lib/managers/analytics_manager.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
GdprHelper* g_helper = nullptr;

// Rethrows the exception to learn its type: a PlatformException keeps its own error, anything else
// becomes code -1 with a description. Thrown and returned failures can then share one path.
PlatformError errorOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const PlatformException& pe) {
        return pe.error;
    } catch (...) {
        return PlatformError{-1, describeException(std::current_exception())};
    }
}
} // namespace

GdprHelper& GdprHelper::instance()
{
    if (!g_helper)
        g_helper = new GdprHelper;
    return *g_helper;
}

void GdprHelper::resetForTests()
{
    delete g_helper;
    // Without this, instance() would hand out the deleted helper instead of building a new one.
    g_helper = nullptr;
}

Task<std::optional<PlatformError>> GdprHelper::init(std::function<void()> onDone)
{
    _inProgress = true;
    _lastFailed = false;
    auto stage = std::make_shared<Completer<std::optional<PlatformError>>>();
    // A timeout answers with nullopt, the same value as success, so the caller cannot tell them
    // apart. The flow itself is not stopped: onDone or onFlowFailed can still run later.
    Clock::instance().singleShot(this, kInitTimeoutMs, [stage] {
        // The timer is not cancelled when the flow answers first, so it has to look before
        // completing.
        if (stage->isCompleted())
            return;
        log::e(QStringLiteral("GDPR requestConsentInfoUpdate timed out after 5s — startup continuing without blocking"));
        stage->complete(std::nullopt);
    });
    detach(_runFlow(stage, std::move(onDone)), QStringLiteral("[GDPR] consent flow"));
    return stage->task();
}

Task<void> GdprHelper::_runFlow(Stage stage, std::function<void()> onDone)
{
    co_await bindTo(this);
    auto* consent = platform<ConsentPlatform>();
    if (!consent) {
        _fail(stage, PlatformError{-1, QStringLiteral("no consent platform")});
        co_return;
    }
    std::optional<PlatformError> error;
    try {
        error = co_await consent->requestConsentInfoUpdate(buildRequestParameters().tagForUnderAgeOfConsent);
    } catch (...) {
        error = errorOf(std::current_exception());
    }
    if (error) {
        _fail(stage, *error);
        co_return;
    }
    if (consent->isConsentFormAvailable()) {
        detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("gdpr_view")), QStringLiteral("[GDPR] gdpr_view"));
        // Answered before the form step, because the form waits for the user. What happens to the
        // form later shows only in the flags and callbacks.
        stage->complete(std::nullopt);
        co_await _formStep(stage, std::move(onDone));
        co_return;
    }
    if (!CacheHelper::instance().isConsentSelected()) {
        const ConsentStatus status = consent->consentStatus();
        if (status == ConsentStatus::NotRequired || status == ConsentStatus::Obtained)
            _markAnswered();
        // Consent is required but there is no form to ask with: nothing may
        // start as if it had been given. The flow fails and is retried.
        if (status == ConsentStatus::Required) {
            _fail(stage, PlatformError{-1, QStringLiteral("consent required but no consent form available")});
            co_return;
        }
    }
    co_await _complete(stage, std::move(onDone));
}

Task<void> GdprHelper::_formStep(Stage stage, std::function<void()> onDone)
{
    co_await bindTo(this);
    auto* consent = platform<ConsentPlatform>();
    // Each pass loads a form and then reads the status afresh. Required shows the form, and
    // closing it starts another pass; if the status is then Obtained, the answer is recorded and
    // the flow completes.
    while (consent) {
        std::optional<PlatformError> error;
        try {
            error = co_await consent->loadConsentForm();
        } catch (...) {
            error = errorOf(std::current_exception());
        }
        if (error) {
            _fail(stage, *error);
            co_return;
        }
        if (consent->consentStatus() == ConsentStatus::Required) {
            // Shown again each time the user closes it while consent stays
            // required. A form that cannot be shown ends the flow as failed
            // (with its retry path) instead of loading and failing again at once.
            std::optional<PlatformError> showError;
            try {
                showError = co_await consent->showConsentForm();
            } catch (...) {
                showError = errorOf(std::current_exception());
            }
            if (showError) {
                log::e(QStringLiteral("consent form could not be shown (%1)").arg(showError->code));
                _fail(stage, *showError);
                co_return;
            }
            continue;
        }
        if (!CacheHelper::instance().isConsentSelected())
            _markAnswered();
        co_await _complete(stage, std::move(onDone));
        co_return;
    }
}

Task<void> GdprHelper::_complete(Stage stage, std::function<void()> onDone)
{
    co_await bindTo(this);
    // A failed prompt is only logged, so it cannot keep onDone from running.
    if (trackingPrompt) {
        try {
            co_await trackingPrompt();
        } catch (...) {
            log::d(QStringLiteral("[GDPR] tracking prompt failed: ") + describeException(std::current_exception()));
        }
    }
    // Cleared before onDone, so code started there already sees the flow as finished.
    _inProgress = false;
    if (onDone)
        onDone();
    stage->complete(std::nullopt);
}

void GdprHelper::_fail(const Stage& stage, const PlatformError& error)
{
    // Both flags are set before the handler runs. If the handler calls init again, that flow gets
    // its own stage, and the one completed below is still the failed one.
    _inProgress = false;
    _lastFailed = true;
    if (onFlowFailed)
        onFlowFailed();
    stage->complete(error);
}

void GdprHelper::_markAnswered() { CacheHelper::instance().changeConsentStatus(true); }

} // namespace zenvoro
