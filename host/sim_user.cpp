// A simulated user for checks and tours: `--set page=N` taps the floating
// menu's page N (0 map, 1 compass, 2 live, 3 settings, 4 AR) once the main
// screen is up, as a person would after the app opens.
#include "host/simulated_platform.h"
#include "lib/managers/app_manager.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <memory>

namespace zenvoro::host {

namespace {

void tapWhenHomeIsUp(QObject* owner, int page, int attemptsLeft)
{
    if (attemptsLeft <= 0) {
        log::console(QStringLiteral("[User] the main screen never came up; page %1 not opened").arg(page));
        return;
    }
    Clock::instance().singleShot(owner, 200, [owner, page, attemptsLeft] {
        if (!AppManager::homeMounted()) {
            tapWhenHomeIsUp(owner, page, attemptsLeft - 1);
            return;
        }
        detach(AppManager::instance().changeScreen(page), QStringLiteral("[User]"));
    });
}

const bool registered = SimulatedPlatform::registerInstaller("user", [](SimulatedPlatform& platform, Host&) {
    if (const auto page = platform.options().whole(QStringLiteral("page")))
        tapWhenHomeIsUp(&platform, int(*page), 150); // up to 30 s
});

} // namespace
} // namespace zenvoro::host
