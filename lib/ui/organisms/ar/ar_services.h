#pragma once
// What the AR views need from the rest of the app, as small interfaces the
// app root hands over once (AppProviders). The views are made by QML, so they
// find them here; tests install fakes.
#include <QString>

namespace zenvoro {

class LocationManager;
class QiblaHeldSink;
class ArCameraViewModeFactory;

// The shell around the AR views.
class ArShell {
public:
    virtual ~ArShell() = default;
    // Switches the main screen to the compass page.
    virtual void showCompassPage() = 0;
    // Pops the route of that name when it is on top; false otherwise.
    virtual bool popRoute(const QString& name) = 0;
    // The name of the route on top of the navigator (empty without one).
    virtual QString topRouteName() const = 0;
    // The app's page in the system settings.
    virtual void openAppSettings() = 0;
    // A snack bar; with the settings action it stays until dismissed.
    virtual void showSnackBar(const QString& text, bool settingsAction) = 0;
};

struct ArServices {
    LocationManager* location = nullptr;
    QiblaHeldSink* qiblaHeld = nullptr;
    ArShell* shell = nullptr;
    // Null until the sun-shadow mode is built.
    ArCameraViewModeFactory* istiwaModes = nullptr;

    static ArServices& current();
    static void install(const ArServices& services) { current() = services; }
};

} // namespace zenvoro
