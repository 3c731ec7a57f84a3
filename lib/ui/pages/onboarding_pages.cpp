/*
 * Links the two location onboarding pages to one shared location manager, held as a plain pointer
 * that may be null. Page events flow one way, from a button or a lifecycle report to a permission
 * re-check or a tap handler on the manager. The answer comes back through the manager's changed
 * signal, which makes the rationale page evaluate the permission and leave. The pointer is looked
 * up afresh at each use, except that the signal is connected only in the rationale page's
 * constructor, so the location has to be set before that page is built.
 */
#include "lib/ui/pages/onboarding_pages.h"
#include "lib/managers/analytics_manager.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "runtime/frame.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
OnboardingLocation* g_location = nullptr;

void send(const QString& name) { detach(AnalyticsManager::sendAnalyticsEvent(name), QStringLiteral("[Onboarding] ") + name); }

// Without a lifecycle platform the result is an empty subscription: the page still works but gets
// no reports from the platform.
Subscription listenLifecycle(std::function<void(AppLifecycleState)> f)
{
    if (auto* life = platform<LifecyclePlatform>())
        return life->changes().listen(std::move(f));
    return Subscription();
}
} // namespace

void OnboardingPages::setLocation(OnboardingLocation* location) { g_location = location; }
OnboardingLocation* OnboardingPages::location() { return g_location; }

// --- locate me --------------------------------------------------------------

LocateMePageState::LocateMePageState(QObject* parent) : QObject(parent)
{
    send(QStringLiteral("screen_view_locate_me"));
    _lifecycle = listenLifecycle([this](AppLifecycleState s) { onLifecycle(s); });
}

void LocateMePageState::tap()
{
    if (auto* loc = OnboardingPages::location())
        loc->locateMeButton(this);
}

void LocateMePageState::onLifecycle(AppLifecycleState state)
{
    if (state == _lastLifecycleState)
        return;
    _lastLifecycleState = state;
    if (state == AppLifecycleState::Resumed) {
        if (auto* loc = OnboardingPages::location())
            loc->recheckPermission();
    }
    // Whatever was reported, Inactive is left behind, so the next Resumed differs and re-checks.
    // Example: at the start the value is Resumed, so a first Resumed is dropped; Paused then
    // leaves Inactive, and the Resumed after it re-checks.
    _lastLifecycleState = AppLifecycleState::Inactive;
}

// --- rationale ----------------------------------------------------------------

LocationRationaleState::LocationRationaleState(QObject* parent) : QObject(parent)
{
    send(QStringLiteral("screen_view_location_rationale"));
    _lifecycle = listenLifecycle([this](AppLifecycleState s) { onLifecycle(s); });
    // The notifier is known only as a QObject, hence the string-based connect; evaluate() must
    // stay a slot with this exact signature, or the connection fails at run time instead of at
    // compile time.
    if (auto* loc = OnboardingPages::location())
        if (QObject* n = loc->notifier())
            connect(n, SIGNAL(changed()), this, SLOT(evaluate()));
    // The first build looks at the permission too.
    QPointer<LocationRationaleState> self(this);
    FrameScheduler::instance().addPostFrameCallback([self] {
        if (self)
            self->evaluate();
    }, this);
}

void LocationRationaleState::onLifecycle(AppLifecycleState state)
{
    if (state != AppLifecycleState::Resumed)
        return;
    if (auto* loc = OnboardingPages::location())
        loc->recheckPermission();
}

void LocationRationaleState::evaluate()
{
    auto* loc = OnboardingPages::location();
    if (!loc || _isLeaving || !loc->permissionGranted())
        return;
    // Set before the signal and the callback, so that further notifications return early and the
    // navigation is scheduled once. The flag is never reset.
    _isLeaving = true;
    emit changed();
    QPointer<LocationRationaleState> self(this);
    FrameScheduler::instance().addPostFrameCallback([self] {
        if (!self)
            return;
        if (auto* l = OnboardingPages::location())
            l->navigateHomeFromRationale();
    }, this);
}

void LocationRationaleState::allowLocationTapped() { detach(_onAllowLocationTapped(), QStringLiteral("[Rationale] settings")); }

Task<void> LocationRationaleState::_onAllowLocationTapped()
{
    co_await bindTo(this);
    send(QStringLiteral("location_rationale_settings_tap"));
    try {
        if (auto* links = platform<LinksPlatform>()) {
            const bool opened = co_await links->openSettings(SettingsPage::App);
            if (!opened)
                log::d(QStringLiteral("[Rationale] the system settings did not open"));
        }
    } catch (const TaskCancelled&) {
        // Cancellation has to pass through here; the general handler below would swallow it and
        // the delayed re-checks would still run.
        throw;
    } catch (...) {
        log::d(QStringLiteral("[Rationale] opening settings failed: ") + describeException(std::current_exception()));
    }
    // Both re-checks run even when the settings did not open. The waits add up: 3000 ms, then 5000
    // ms more, which puts the second at about 8000 ms.
    co_await delay(kFirstRecheckMs);
    if (auto* loc = OnboardingPages::location())
        loc->recheckPermission();
    co_await delay(kSecondRecheckMs);
    if (auto* loc = OnboardingPages::location())
        loc->recheckPermission();
}

} // namespace zenvoro
