// A simulated user opening a page by its route name once the main screen is
// up (`--set route=/istiwa_guide`), as the in-app event, a push or a deep link
// would; for checks and tours of pages that no menu reaches.
#include "host/simulated_platform.h"
#include "lib/managers/app_manager.h"
#include "lib/routing/navigation_service.h"
#include "runtime/clock.h"
#include "runtime/log.h"

namespace zenvoro::host {

namespace {

void openWhenHomeIsUp(QObject* owner, const QString& route, int attemptsLeft)
{
    if (attemptsLeft <= 0) {
        log::console(QStringLiteral("[User] the main screen never came up; %1 not opened").arg(route));
        return;
    }
    Clock::instance().singleShot(owner, 200, [owner, route, attemptsLeft] {
        if (!AppManager::homeMounted()) {
            openWhenHomeIsUp(owner, route, attemptsLeft - 1);
            return;
        }
        NavigationService::instance().navigateTo(route);
    });
}

const bool registered = SimulatedPlatform::registerInstaller("user_route", [](SimulatedPlatform& platform, Host&) {
    const QString route = platform.options().value(QStringLiteral("route"));
    if (route.isEmpty())
        return;
    if (!route.startsWith(QLatin1Char('/'))) {
        log::console(QStringLiteral("[User] --set route takes a route name such as /istiwa_guide, not %1").arg(route));
        return;
    }
    openWhenHomeIsUp(&platform, route, 150); // up to 30 s
});

} // namespace
} // namespace zenvoro::host
