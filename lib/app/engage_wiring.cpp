#include "lib/app/engage_wiring.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/notification_service.h"
#include "lib/managers/push_optin_manager.h"
#include "lib/ui/pages/notification_permission_controller.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

namespace {

class NotificationSteps : public NotificationPageSteps {
public:
    explicit NotificationSteps(LocationManager* location) : _location(location) {}
    Task<void> requestPermissionDirect() override { return PushOptinManager::instance().requestPermissionDirect(); }
    void continueAfterNotificationPermission(QObject* page) override
    {
        if (!_location)
            throw std::runtime_error("no location manager");
        _location->continueAfterNotificationPermission(page);
    }

private:
    QPointer<LocationManager> _location;
};

// The AR page at once when the main screen is up, else every 400 ms, up to
// 20 more times.
class ArFromPush : public PushRouteTarget {
public:
    static constexpr qint64 kRetryMs = 400;
    static constexpr int kRetries = 20;
    void openArFromPushNotification() override { attempt(kRetries); }

private:
    static void attempt(int left)
    {
        AppManager& app = AppManager::instance();
        if (app.isHomeMounted()) {
            detach(app.changeScreen(AppManager::Ar), QStringLiteral("[Push] open AR"));
            return;
        }
        if (left <= 0) {
            log::d(QStringLiteral("[Push] the main screen never came up; AR page not opened"));
            return;
        }
        Clock::instance().singleShot(&app, kRetryMs, [left] { attempt(left - 1); });
    }
};

} // namespace

void EngageWiring::wire(LocationManager* location)
{
    NotificationPermissionController::setDefaultSteps(std::make_shared<NotificationSteps>(location));
    NotificationService::instance().setRouteTarget(std::make_shared<ArFromPush>());
}

} // namespace zenvoro
