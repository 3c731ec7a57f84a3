#pragma once
// The AR views' collaborators as the running app provides them: the shell
// (main-screen page switch, navigator, system settings, snack bar) and the
// review prompt that a held qibla arms, and the sun-shadow pages' host.
// AppProviders installs them.
#include "lib/ui/organisms/ar/ar_qibla_controller.h"
#include "lib/ui/organisms/ar/ar_services.h"
#include "lib/ui/pages/istiwa_page_controllers.h"

#include <QPointer>

namespace zenvoro {

class AppArShell : public ArShell {
public:
    void showCompassPage() override;
    bool popRoute(const QString& name) override;
    QString topRouteName() const override;
    void openAppSettings() override;
    void showSnackBar(const QString& text, bool settingsAction) override;
};

class RatingQiblaHeld : public QiblaHeldSink {
public:
    void onQiblaFound() override;
};

class MyApp;

// The sun-shadow pages' host: this run's fix from the location manager, the
// root's toast, the navigator and the theme.
class AppIstiwaPageHost : public IstiwaPageHost {
public:
    AppIstiwaPageHost(LocationManager* location, MyApp* app) : _location(location), _app(app) {}
    std::optional<std::pair<double, double>> fixedPosition() override;
    void showToast(const QString& text) override;
    bool pop() override;
    bool darkMode() override;

private:
    QPointer<LocationManager> _location;
    QPointer<MyApp> _app;
};

// Installs the app's AR services and the sun-shadow pages' host around the
// given location manager and root.
void installArServices(LocationManager* location, MyApp* app);

} // namespace zenvoro
