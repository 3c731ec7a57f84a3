/*
 * Checks a simulated compass, magnetometer and location service, set up from command-line options
 * and run on a fake clock. A fixture installs the simulation on a host with a window; tests fetch
 * the platform interfaces from that host, listen or start a task, and then advance the clock to
 * make values arrive. Key presses sent to the window turn the heading between readings. The last
 * test puts the app's LocationManager on top, which needs the cache ready and the host made
 * current beforehand.
 */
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
        // sendEvent() delivers at once, so the key has been handled when press() returns and no
        // event loop is needed.
        QCoreApplication::sendEvent(&window, &e);
    }
};

// Listens only for the length of the call and gives the last heading seen, or an empty optional if
// none came. The clock keeps its new time, so successive calls follow on from each other.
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
        // A and Left both turn five degrees to the left: 95 - 5 - 5 = 85.
        f.press(Qt::Key_A);
        f.press(Qt::Key_Left);
        QCOMPARE(lastHeading(f, 50), std::optional<double>(85));
    }

    void keysWrapAcrossNorth()
    {
        SimFixture f({"--heading", "2"});
        f.press(Qt::Key_Left);
        // 2 - 5 = -3, which wraps to 357.
        QCOMPARE(lastHeading(f, 50), std::optional<double>(357));
    }

    void scriptedPath()
    {
        // Each point is a heading, then @, then its time in milliseconds. From 350 to 10 is 20
        // degrees through north, so halfway, at 1000 ms, the heading is 0; the long way round
        // would give 180.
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

    void magnetProfileRaisesTheField()
    {
        SimFixture f({"--set", "magnet=magnet"});
        double magnitude = 0;
        // The length of the field vector is used because it does not depend on which way the
        // device points.
        auto sub = f.compass()->magnetometerEvents(66667).listen(
            [&](const MagnetometerEvent& e) { magnitude = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z); });
        f.clock.clock.advance(5000);
        // At 5 seconds the field is still at its ordinary level; by 10 seconds the profile has
        // raised it above 200.
        QVERIFY(magnitude > 40 && magnitude < 56);
        f.clock.clock.advance(5000);
        QVERIFY(magnitude > 200);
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
        // A fix also takes time: it is still pending when asked for and has arrived 200 ms later.
        QVERIFY(!fix.isDone());
        f.clock.clock.advance(200);
        QCOMPARE(fix.result(), (Position{51.5, -0.13}));
    }

    void serviceOffFailsTheFix()
    {
        SimFixture f({"--set", "location_service=off"});
        QVERIFY(!f.location()->isLocationServiceEnabled().result());
        // The request still returns a task; the refusal shows as its error once the clock has
        // moved.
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
        // The cache is pointed at its own directory and opened before the manager exists.
        CacheHelper::instance().initializeHive();
        SimFixture f({"--location", "51.5074,-0.1278"});
        Host::setCurrent(&f.host);
        {
            // The inner block ends the manager while the host is still current and before the
            // resets below.
            LocationManager lm;
            lm.checkPermission();
            lm.updateLocation();
            f.clock.clock.advance(200);
            QVERIFY(lm.hasFix());
            // The bearing is in degrees clockwise from north, so about 119 from London points
            // south-east.
            QVERIFY(std::fabs(lm.degreeOfQibla() - 118.99) < 0.05);
        }
        MagnetismController::resetForTests();
        Host::setCurrent(nullptr);
        CacheHelper::resetForTests();
    }
};

QTEST_MAIN(TestSimCompassLocation)
#include "tst_sim_compass_location.moc"
