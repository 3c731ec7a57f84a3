#include "host/simulated_platform.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/platform/compass_platform.h"
#include "lib/platform/location_platform.h"
#include "lib/platform/permissions_platform.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace zenvoro;
using namespace zenvoro::host;

namespace {
struct SimFixture {
    QTemporaryDir dataDir;
    FakeClockScope clock;
    QQuickWindow window;
    Host host;
    BinaryMessenger messenger;
    std::unique_ptr<SimulatedPlatform> platform;

    explicit SimFixture(QStringList args)
    {
        args.prepend(QStringLiteral("zenvoro"));
        // Every simulation is installed: keep the watch relay's socket our own.
        args << QStringLiteral("--set")
             << QStringLiteral("watch_socket=zenvoro-test-sim-compass-%1").arg(QCoreApplication::applicationPid());
        const HostOptions options = HostOptions::parse(args);
        Q_ASSERT(options.error.isEmpty());
        host.window = &window;
        host.dataDir = dataDir.path();
        platform = std::make_unique<SimulatedPlatform>(options, &messenger);
        platform->install(host);
    }
    CompassPlatform* compass() { return host.get<CompassPlatform>(); }
    LocationPlatform* location() { return host.get<LocationPlatform>(); }
    void press(int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &e);
    }
};

std::optional<double> lastHeading(SimFixture& f, qint64 afterMs)
{
    std::optional<double> h;
    auto sub = f.compass()->compassEvents().listen([&](const CompassEvent& e) { h = e.heading; });
    f.clock.clock.advance(afterMs);
    return h;
}
} // namespace

class TestSimCompassLocation : public QObject {
    Q_OBJECT
private slots:
    void startHeadingAndKeys()
    {
        SimFixture f({"--heading", "90"});
        QCOMPARE(lastHeading(f, 50), std::optional<double>(90));
        f.press(Qt::Key_Right);
        QCOMPARE(lastHeading(f, 50), std::optional<double>(95));
        f.press(Qt::Key_A);
        f.press(Qt::Key_Left);
        QCOMPARE(lastHeading(f, 50), std::optional<double>(85));
    }

    void keysWrapAcrossNorth()
    {
        SimFixture f({"--heading", "2"});
        f.press(Qt::Key_Left);
        QCOMPARE(lastHeading(f, 50), std::optional<double>(357));
    }

    void scriptedPath()
    {
        SimFixture f({"--set", "heading_script=350@0,10@2000,90@3000"});
        std::optional<double> h;
        auto sub = f.compass()->compassEvents().listen([&](const CompassEvent& e) { h = e.heading; });
        f.clock.clock.advance(1000);
        QVERIFY(h && std::fabs(*h - 0) < 1e-9); // the short way round, through north
        f.clock.clock.advance(2000);
        QVERIFY(h && std::fabs(*h - 90) < 1e-9);
        f.clock.clock.advance(5000);
        QVERIFY(h && std::fabs(*h - 90) < 1e-9); // holds the last point
    }

    // Each field profile, fed to the app's interference detection on the fake
    // clock, shows what it is named for: the magnet comes once the quiet field
    // has been learnt, so it is flagged.
    void magnetProfilesShowWhatTheyAreNamedFor_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("interferenceAt30s");
        QTest::addColumn<bool>("anomalyAt30s");
        QTest::newRow("quiet") << "quiet" << false << false;
        QTest::newRow("magnet") << "magnet" << true << false;
        QTest::newRow("strong_magnet") << "strong_magnet" << true << true;
        QTest::newRow("drift") << "drift" << false << false;
    }
    void magnetProfilesShowWhatTheyAreNamedFor()
    {
        QFETCH(QString, profile);
        QFETCH(bool, interferenceAt30s);
        QFETCH(bool, anomalyAt30s);
        SimFixture f({"--set", "magnet=" + profile});
        Host::setCurrent(&f.host);
        MagnetismController::resetForTests();
        MagnetismController& m = MagnetismController::instance();
        m.setPageIndex(1);
        // The app starts listening a while after the process started.
        f.clock.clock.advance(4000);
        m.startMagnetometer();
        f.clock.clock.advance(14000);
        QVERIFY2(m.baseline && *m.baseline > 40 && *m.baseline < 60, "the quiet field is learnt before the magnet comes");
        QVERIFY(!m.hasInterference);
        f.clock.clock.advance(16000);
        QCOMPARE(m.hasInterference, interferenceAt30s);
        QCOMPARE(m.isMagneticAnomaly(), anomalyAt30s);
        MagnetismController::resetForTests();
        Host::setCurrent(nullptr);
    }

    // A failing sensor: one error on the stream, then silence, then readings again.
    void compassErrorThenSilence()
    {
        SimFixture f({"--set", "compass_error=1000"});
        int readings = 0;
        QStringList errors;
        auto sub = f.compass()->compassEvents().listen([&](const CompassEvent&) { ++readings; },
                                                       [&](const StreamError& e) { errors << e.code; });
        f.clock.clock.advance(1000);
        const int before = readings;
        QVERIFY(before > 0);
        f.clock.clock.advance(2900);
        QCOMPARE(errors, QStringList{QStringLiteral("sensor_failure")});
        QCOMPARE(readings, before);
        f.clock.clock.advance(500);
        QVERIFY(readings > before);
        QCOMPARE(errors.size(), 1);
    }

    void permissionAskedThenGranted()
    {
        SimFixture f({"--location", "51.5,-0.13", "--set", "location_permission=ask"});
        auto* permissions = f.host.get<PermissionsPlatform>();
        QCOMPARE(f.location()->checkPermission().result(), LocationPermission::denied);
        // The system's prompt is up for a moment, then answers by script.
        auto asked = permissions->requestLocationPermission();
        QVERIFY(!asked.isDone());
        f.clock.clock.advance(1000);
        QCOMPARE(asked.result(), LocationPermission::whileInUse);
        QCOMPARE(f.location()->checkPermission().result(), LocationPermission::whileInUse);
        auto fix = f.location()->getCurrentPosition();
        QVERIFY(!fix.isDone());
        f.clock.clock.advance(200);
        QCOMPARE(fix.result(), (Position{51.5, -0.13}));
    }

    void serviceOffFailsTheFix()
    {
        SimFixture f({"--set", "location_service=off"});
        QVERIFY(!f.location()->isLocationServiceEnabled().result());
        auto fix = f.location()->getCurrentPosition();
        f.clock.clock.advance(200);
        QVERIFY(fix.hasError());
    }

    // The app's location manager against the simulated device, end to end.
    void locationManagerOnTheSimulatedDevice()
    {
        QTemporaryDir dir;
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        CacheHelper::instance().initializeHive();
        SimFixture f({"--location", "51.5074,-0.1278"});
        Host::setCurrent(&f.host);
        {
            LocationManager lm;
            lm.checkPermission();
            lm.updateLocation();
            f.clock.clock.advance(200);
            QVERIFY(lm.hasFix());
            QVERIFY(std::fabs(lm.degreeOfQibla() - 118.99) < 0.05);
        }
        MagnetismController::resetForTests();
        Host::setCurrent(nullptr);
        CacheHelper::resetForTests();
    }
};

QTEST_MAIN(TestSimCompassLocation)
#include "tst_sim_compass_location.moc"
