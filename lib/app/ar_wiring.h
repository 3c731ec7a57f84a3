#pragma once
// The AR views' collaborators as the running app provides them: the shell
// (main-screen page switch, navigator, system settings, snack bar) and the
// review prompt that a held qibla arms. AppProviders installs them.
#include "lib/ui/organisms/ar/ar_qibla_controller.h"
#include "lib/ui/organisms/ar/ar_services.h"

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

// Installs the app's AR services around the given location manager.
void installArServices(LocationManager* location);

} // namespace zenvoro
