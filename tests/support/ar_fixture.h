#pragma once
// The AR views' test set-up: the compass fixture's scripted location,
// compass, haptics, analytics and life cycle on a fake clock, the host's
// synthetic camera, a location manager with a fix in Istanbul, and recording
// stand-ins for the shell and the review prompt, installed as the AR
// services.
#include "host/host_options.h"
#include "host/sim_camera.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/rating_manager.h"
#include "lib/ui/organisms/ar/ar_analytics.h"
#include "lib/ui/organisms/ar/ar_qibla_controller.h"
#include "lib/ui/organisms/ar/ar_qibla_page_controller.h"
#include "lib/ui/organisms/ar/ar_services.h"
#include "lib/generated/translations.h"
#include "lib/utils/vibration_service.h"
#include "runtime/frame.h"
#include "tests/support/compass_fixture.h"

#include <QStringList>
#include <memory>

namespace zenvoro::testing {

inline constexpr Position kIstanbul{41.0082, 28.9784};

class RecordingArShell : public ArShell {
public:
    void showCompassPage() override { calls << QStringLiteral("compass"); }
    bool popRoute(const QString& name) override
    {
        if (top != name)
            return false;
        calls << QStringLiteral("pop:") + name;
        top = below;
        return true;
    }
    QString topRouteName() const override { return top; }
    void openAppSettings() override { calls << QStringLiteral("settings"); }
    void showSnackBar(const QString& text, bool settingsAction) override
    {
        snackText = text;
        snackAction = settingsAction;
        calls << QStringLiteral("snack");
    }
    QStringList calls;
    QString top = QStringLiteral("/home");
    QString below = QStringLiteral("/home");
    QString snackText;
    bool snackAction = false;
};

class CountingQiblaHeld : public QiblaHeldSink {
public:
    void onQiblaFound() override { ++count; }
    int count = 0;
};

struct ArFixture : CompassFixture {
    host::HostOptions options;
    std::unique_ptr<host::SimCamera> camera;
    std::unique_ptr<LocationManager> manager;
    RecordingArShell shell;
    CountingQiblaHeld held;

    explicit ArFixture(bool withFix = true)
    {
        camera = std::make_unique<host::SimCamera>(options, &host);
        host.provide<CameraPlatform>(camera.get());
        lifecycle.current = AppLifecycleState::Resumed;
        VibrationService::resetForTests();
        ArQiblaPageController::resetWarmUpForTests();
        manager = std::make_unique<LocationManager>();
        ArServices::install(ArServices{manager.get(), &held, &shell, nullptr});
        if (withFix)
            giveFix(kIstanbul);
    }
    ~ArFixture()
    {
        ArServices::install(ArServices{});
        manager.reset();
        camera.reset();
    }

    // The manager takes a fix at p.
    void giveFix(const Position& p)
    {
        location.current = p;
        auto check = manager->checkPermission();
        clock.clock.flush();
        auto fix = manager->getLocation();
        clock.clock.flush();
    }

    // One compass event with the same plain and camera heading.
    void heading(double deg, std::optional<double> accuracy = 10.0)
    {
        CompassEvent e;
        e.heading = deg;
        e.headingForCameraMode = deg;
        e.accuracy = accuracy;
        compass.compass.add(e);
    }

    // Lets the first-fix resolution finish.
    void settle() { clock.clock.flush(); }

    void pause()
    {
        lifecycle.current = AppLifecycleState::Paused;
        lifecycle.controller.add(AppLifecycleState::Paused);
    }
    void resume()
    {
        lifecycle.current = AppLifecycleState::Resumed;
        lifecycle.controller.add(AppLifecycleState::Resumed);
    }
};

} // namespace zenvoro::testing
