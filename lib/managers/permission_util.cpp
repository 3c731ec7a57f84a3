/*
 * Asks the system for location, notification and tracking permission and reports the prompts and
 * their answers as analytics events. The static methods work on one shared instance, which
 * remembers the last location answer and whether a notification prompt is pending. Notifications
 * have two ways in: requestNotificationPermission() starts a timer whose steps wait until the app
 * is available, while requestNotificationPermissionDirect() asks at once and passes the answer to
 * the push follow-ups. A failed permission request is logged and does not reach the caller as an
 * exception.
 */
#include "lib/managers/permission_util.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Permission] ");
PermissionUtil* g_instance = nullptr;

// Detached, so a permission flow does not wait for its analytics.
void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), kTag + name);
}
} // namespace

PermissionUtil& PermissionUtil::instance()
{
    if (!g_instance)
        g_instance = new PermissionUtil();
    return *g_instance;
}

// The next instance() call builds a new object, so the remembered location answer and the push
// follow-ups are gone.
void PermissionUtil::resetForTests()
{
    delete g_instance;
    g_instance = nullptr;
}

void PermissionUtil::setPushFollowUps(PushPermissionFollowUps* followUps) { instance()._push = followUps; }
PushPermissionFollowUps* PermissionUtil::pushFollowUps() { return instance()._push; }

std::optional<LocationPermission> PermissionUtil::lastRequestedPermission() { return instance()._lastRequested; }
bool PermissionUtil::isNotificationPromptShowing() { return instance()._notificationPromptShowing; }

// Works in three stages: the current state, the remembered refusal, then the system prompt. The
// callback runs once with the outcome of the stage that decides, except when the app is not
// available: then the result is false and the callback is not called.
Task<bool> PermissionUtil::requestLocationPermission(bool userGesture, Callback onState)
{
    PermissionUtil* self = &instance();
    co_await bindTo(self);
    if (!AppManager::isAvailable())
        co_return false;
    auto* permissions = platform<PermissionsPlatform>();
    LocationPermission current = LocationPermission::unableToDetermine;
    try {
        if (permissions)
            current = co_await permissions->checkLocationPermission();
    } catch (...) {
        log::d(kTag + QStringLiteral("check failed: ") + describeException(std::current_exception()));
    }
    // Tested before the remembered refusal, so a permission granted in the system settings since
    // then is noticed.
    if (isLocationPermissionGranted(current)) {
        if (onState)
            onState(current, true);
        co_return true;
    }
    const auto last = self->_lastRequested;
    // After denied, a call without a user gesture ends here, while one with a gesture asks again.
    // After deniedForever both end here, and the callback gets the remembered answer.
    if (last == LocationPermission::deniedForever || (last == LocationPermission::denied && !userGesture)) {
        if (onState)
            onState(*last, false);
        co_return false;
    }

    send(QStringLiteral("location_permission_view"));
    LocationPermission answer = LocationPermission::unableToDetermine;
    try {
        // Thrown into the handlers below, so a missing service ends like a failed request: the
        // answer is unableToDetermine and the callback still runs.
        if (!permissions)
            throw std::runtime_error("no permission service");
        answer = co_await permissions->requestLocationPermission();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("request failed: ") + describeException(std::current_exception()));
        answer = LocationPermission::unableToDetermine;
    }
    const bool granted = isLocationPermissionGranted(answer);
    // Runs before _lastRequested is updated, so a callback that reads lastRequestedPermission()
    // still sees the previous answer.
    if (onState)
        onState(answer, granted);
    // Denied twice in a row sends two view events but one denied event. An unableToDetermine
    // answer sends neither grant nor denied, yet it replaces a remembered denied, so the next call
    // may prompt even without a gesture.
    if (answer != last) {
        if (granted)
            send(QStringLiteral("location_permission_grant"),
                 {{QStringLiteral("permission_type"),
                   answer == LocationPermission::always ? QStringLiteral("always") : QStringLiteral("while_in_use")}});
        else if (answer == LocationPermission::denied || answer == LocationPermission::deniedForever)
            send(QStringLiteral("location_permission_denied"));
        self->_lastRequested = answer;
    }
    co_return granted;
}

// Only reads the state: it shows no prompt, sends no event and leaves the remembered answer alone.
// When the service is missing or fails, the callback gets unableToDetermine.
Task<bool> PermissionUtil::checkLocationPermission(Callback onState)
{
    co_await bindTo(&instance());
    LocationPermission current = LocationPermission::unableToDetermine;
    try {
        if (auto* permissions = platform<PermissionsPlatform>())
            current = co_await permissions->checkLocationPermission();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("check failed: ") + describeException(std::current_exception()));
    }
    const bool granted = isLocationPermissionGranted(current);
    if (onState)
        onState(current, granted);
    co_return granted;
}

Task<void> PermissionUtil::requestNotificationPermission()
{
    PermissionUtil* self = &instance();
    co_await bindTo(self);
    self->_notificationPromptShowing = true;
    // The prompt itself comes from the poll step. The token request below runs beside it, and its
    // failure does not stop the poll.
    self->_pollTimer.start(kNotificationPollMs, [self] { self->_pollStep(); });
    if (self->_push) {
        try {
            co_await self->_push->requestPushToken();
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            log::d(kTag + QStringLiteral("push token: ") + describeException(std::current_exception()));
        }
    }
}

void PermissionUtil::_pollStep() { detach(_runPollStep(), kTag + QStringLiteral("notification poll")); }

// One step of the wait. It either finishes, which clears the flag, or starts the timer again for
// another step.
Task<void> PermissionUtil::_runPollStep()
{
    co_await bindTo(this);
    auto* permissions = platform<PermissionsPlatform>();
    try {
        NotificationPermissionStatus status = NotificationPermissionStatus::notDetermined;
        if (permissions)
            status = co_await permissions->notificationPermissionStatus();
        // Already granted: the flag is cleared without a prompt or a view event.
        if (isNotificationPermissionGranted(status)) {
            _notificationPromptShowing = false;
            co_return;
        }
        // The flag stays set while waiting, so isNotificationPromptShowing() is already true
        // before the system prompt appears.
        if (!AppManager::isAvailable()) {
            _pollTimer.start(kNotificationPollMs, [this] { _pollStep(); });
            co_return;
        }
        send(QStringLiteral("notification_permission_view"));
        if (!permissions)
            throw std::runtime_error("no permission service");
        const NotificationPermissionStatus answer = co_await permissions->requestNotificationPermission();
        // An answer that is neither granted nor denied sends no event but still ends the wait
        // below, with no further step.
        if (isNotificationPermissionGranted(answer))
            send(QStringLiteral("notification_permission_grant"));
        else if (answer == NotificationPermissionStatus::denied)
            send(QStringLiteral("notification_permission_deny"));
        _notificationPromptShowing = false;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A failed system request is an error of the platform, not a crash of
        // the app: the flag is cleared and the failure reported as non-fatal.
        _notificationPromptShowing = false;
        const QString what = describeException(std::current_exception());
        log::console(kTag + QStringLiteral("notification request failed: ") + what);
        if (auto* crash = platform<CrashReportingPlatform>())
            detach(crash->recordError(kTag + QStringLiteral("notification request failed: ") + what, QString(), false, false),
                   kTag + QStringLiteral("report"));
    }
}

// Touches neither the poll timer nor the prompt flag, so isNotificationPromptShowing() does not
// reflect a prompt opened here.
Task<void> PermissionUtil::requestNotificationPermissionDirect()
{
    PermissionUtil* self = &instance();
    co_await bindTo(self);
    try {
        send(QStringLiteral("notification_permission_view"));
        auto* permissions = platform<PermissionsPlatform>();
        if (!permissions)
            throw std::runtime_error("no permission service");
        const NotificationPermissionStatus answer = co_await permissions->requestNotificationPermission();
        if (isNotificationPermissionGranted(answer)) {
            send(QStringLiteral("notification_permission_grant"));
            // The follow-ups are optional. On a grant the result is tracked before the token is
            // registered; a denial is only tracked, and other answers call neither.
            if (self->_push) {
                self->_push->trackSystemResult(true);
                self->_push->registerPushToken(QStringLiteral("permission_granted"), true);
            }
        } else if (answer == NotificationPermissionStatus::denied) {
            send(QStringLiteral("notification_permission_deny"));
            if (self->_push)
                self->_push->trackSystemResult(false);
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("notification request failed: ") + describeException(std::current_exception()));
    }
}

Task<void> PermissionUtil::initATT()
{
    co_await bindTo(&instance());
    try {
        auto* permissions = platform<PermissionsPlatform>();
        if (!permissions)
            co_return;
        const TrackingStatus status = co_await permissions->trackingStatus();
        // The system shows its tracking dialogue only while the status is undetermined, so an
        // earlier answer ends here without an event.
        if (status != TrackingStatus::notDetermined)
            co_return;
        // The view event follows the delay, so a task cancelled while waiting does not count a
        // dialogue that was not requested.
        co_await delay(kTrackingPromptDelayMs);
        send(QStringLiteral("att_dialogue_view"));
        const TrackingStatus answer = co_await permissions->requestTrackingAuthorization();
        // A restricted status matches neither case and sends no answer event.
        if (answer == TrackingStatus::authorized)
            send(QStringLiteral("att_allow_tracking"));
        else if (answer == TrackingStatus::denied)
            send(QStringLiteral("att_deny_tracking"));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("tracking prompt failed: ") + describeException(std::current_exception()));
    }
}

} // namespace zenvoro
