#include "lib/app/ar_wiring.h"
#include "lib/app/snack_bar.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/rating_manager.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "lib/routing/navigation_service.h"
#include "lib/ui/organisms/ar/istiwa_camera_view_mode.h"
#include "runtime/task.h"

namespace zenvoro {

void AppArShell::showCompassPage() { detach(AppManager::instance().changeScreen(1), QStringLiteral("[AR] back to compass")); }

bool AppArShell::popRoute(const QString& name)
{
    auto& nav = NavigationService::instance();
    if (nav.topRouteName() != name)
        return false;
    return nav.pop();
}

QString AppArShell::topRouteName() const
{
    auto& nav = NavigationService::instance();
    return nav.depth() > 0 ? nav.topRouteName() : QString();
}

void AppArShell::openAppSettings()
{
    if (auto* links = platform<LinksPlatform>())
        detach(links->openSettings(SettingsPage::App), QStringLiteral("[AR] settings"));
}

void AppArShell::showSnackBar(const QString& text, bool settingsAction) { SnackBar::instance().show(text, settingsAction); }

void RatingQiblaHeld::onQiblaFound() { RatingManager::instance().onQiblaFound(); }

void installArServices(LocationManager* location)
{
    static AppArShell shell;
    static RatingQiblaHeld held;
    static IstiwaCameraViewModes istiwaModes;
    ArServices services = ArServices::current();
    services.location = location;
    services.shell = &shell;
    services.qiblaHeld = &held;
    services.istiwaModes = &istiwaModes;
    ArServices::install(services);
}

} // namespace zenvoro
