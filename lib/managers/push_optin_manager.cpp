/*
 * Copies the notification authorisation into an analytics user property, once per init() and again
 * whenever the app resumes, when a push token registration is started too. The track methods are
 * separate from that path: they send their event through send(), which does not wait for the
 * outcome.
 */
#include "lib/managers/push_optin_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/push_token_registrar.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/platform/push_platform.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[PushOptin] ");

std::unique_ptr<PushOptinManager>& holder()
{
    static std::unique_ptr<PushOptinManager> p;
    return p;
}

void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), kTag + name);
}
} // namespace

PushOptinManager& PushOptinManager::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new PushOptinManager);
    return *p;
}

void PushOptinManager::resetForTests() { holder().reset(); }

Task<void> PushOptinManager::init()
{
    co_await bindTo(this);
    if (!_observing) {
        if (auto* life = platform<LifecyclePlatform>()) {
            // Set only once a lifecycle platform was found, so an init() that finds none leaves a
            // later call free to install the listener.
            _observing = true;
            // Becomes null when the manager is destroyed, as in resetForTests(), so a late state
            // change is ignored instead of reaching a dead object.
            QPointer<PushOptinManager> self(this);
            _lifecycle = life->changes().listen([self](AppLifecycleState s) {
                if (!self || s != AppLifecycleState::Resumed)
                    return;
                detach(self->syncOptinUserProperty(), kTag + QStringLiteral("resume"));
                // Not forced, so frequent resumes post nothing while the record is unchanged and
                // the last accepted one is under a day old.
                detach(PushTokenRegistrar::instance().registerToken(QStringLiteral("resume")), kTag + QStringLiteral("resume"));
            });
        }
    }
    co_await syncOptinUserProperty();
}

Task<void> PushOptinManager::syncOptinUserProperty()
{
    co_await bindTo(this);
    try {
        auto* push = platform<PushMessagingPlatform>();
        if (!push)
            co_return;
        const PushAuthorization auth = co_await push->authorization();
        co_await AnalyticsManager::setUserProperty(QStringLiteral("push_optin"),
                                                   auth == PushAuthorization::authorized ? QStringLiteral("true")
                                                                                         : QStringLiteral("false"));
    } catch (...) {
        log::d(kTag + QStringLiteral("opt-in not synced: ") + describeException(std::current_exception()));
    }
}

void PushOptinManager::trackPromptShown() { send(QStringLiteral("push_prompt_shown")); }

// A refusal here is reported as "deferred"; "denied" is kept for the system's own answer in
// trackSystemResult().
void PushOptinManager::trackPromptResult(bool accepted)
{
    send(QStringLiteral("push_prompt_result"),
         {{QStringLiteral("result"), accepted ? QStringLiteral("accepted") : QStringLiteral("deferred")}});
}

void PushOptinManager::trackSystemResult(bool granted)
{
    send(QStringLiteral("push_system_result"),
         {{QStringLiteral("result"), granted ? QStringLiteral("granted") : QStringLiteral("denied")}});
}

} // namespace zenvoro
