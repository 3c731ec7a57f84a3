/*
 * Connects the AR views and the sun-shadow pages to the app's singletons, platform services and
 * location manager. installArServices is the entry point: it registers the adapters defined here,
 * and later calls from the views pass through them to navigation, rating, theme or toast code.
 */
#include "lib/app/ar_wiring.h"
#include "lib/app/my_app.h"
#include "lib/app/snack_bar.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/rating_manager.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "lib/routing/navigation_service.h"
#include "lib/ui/organisms/ar/istiwa_camera_view_mode.h"
#include "lib/utils/theme_service.h"
#include "runtime/log.h"
#include "runtime/task.h"

#include <memory>

namespace zenvoro {

void AppArShell::showCompassPage() { detach(AppManager::instance().changeScreen(1), QStringLiteral("[AR] back to compass")); }

// Pops only when the named route is on top, so a late request from a view can't close a page
// opened above it. A mismatch returns false and leaves the stack alone.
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

std::optional<std::pair<double, double>> AppIstiwaPageHost::fixedPosition()
{
    // The QPointer turns null once the manager is destroyed, so that case and a missing fix both
    // give nullopt.
    if (!_location || !_location->hasFix())
        return std::nullopt;
    return std::make_pair(_location->position().latitude, _location->position().longitude);
}

void AppIstiwaPageHost::showToast(const QString& text)
{
    if (_app)
        _app->showToast(text);
    else
        log::console(QStringLiteral("[Istiwa] ") + text);
}

bool AppIstiwaPageHost::pop() { return NavigationService::instance().pop(); }

bool AppIstiwaPageHost::darkMode() { return ThemeService::instance().getTheme() == ThemeMode::Dark; }

void installArServices(LocationManager* location, MyApp* app)
{
    static AppArShell shell;
    static RatingQiblaHeld held;
    static IstiwaCameraViewModes istiwaModes;
    // Starts from the current set so that fields not assigned below keep their values.
    ArServices services = ArServices::current();
    services.location = location;
    services.shell = &shell;
    services.qiblaHeld = &held;
    services.istiwaModes = &istiwaModes;
    ArServices::install(services);
    static std::unique_ptr<AppIstiwaPageHost> pages;
    // The host holds this call's location and app, so it is rebuilt each time. The assignment
    // destroys the previous host, so setHost must follow with the new pointer.
    pages = std::make_unique<AppIstiwaPageHost>(location, app);
    IstiwaPages::setHost(pages.get());
}

} // namespace zenvoro
