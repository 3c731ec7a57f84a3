// The simulated permissions: prompts answered by script, the prompt drawn in
// the window, and changes made in the system settings.
#include "host/simulated_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/links_platform.h"
#include "lib/platform/location_platform.h"
#include "lib/platform/permissions_platform.h"
#include "runtime/fake_clock.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::host;

namespace {
// The fake clock comes before the platform so that its delays are counted there. The window and
// engine exist in every fixture, but the host learns of them only when a test asks for a drawn
// prompt.
struct SimFixture {
    QTemporaryDir dataDir;
    FakeClockScope clock;
    QQmlEngine engine;
    QQuickWindow window;
    Host host;
    BinaryMessenger messenger;
    std::unique_ptr<SimulatedPlatform> platform;

    // Takes "--set" and its value as separate list entries. The program name is put in front, and
    // the fixture's own settings follow those of the test.
    explicit SimFixture(QStringList args, bool withWindow = false)
    {
        args.prepend(QStringLiteral("zenvoro"));
        // The process id in the socket name keeps test processes that run at the same time from
        // sharing one socket.
        args << QStringLiteral("--set")
             << QStringLiteral("watch_socket=zenvoro-test-sim-perm-%1").arg(QCoreApplication::applicationPid())
             << QStringLiteral("--set") << QStringLiteral("onboarding=stay");
        const HostOptions options = HostOptions::parse(args);
        Q_ASSERT(options.error.isEmpty());
        if (withWindow) {
            host.window = &window;
            host.engine = &engine;
            window.resize(400, 800);
        }
        host.dataDir = dataDir.path();
        platform = std::make_unique<SimulatedPlatform>(options, &messenger);
        platform->install(host);
    }
    PermissionsPlatform* permissions() { return host.get<PermissionsPlatform>(); }
    // Searches by object name and gives null when no prompt is on show, so callers check it before
    // use.
    QQuickItem* prompt() { return window.contentItem()->findChild<QQuickItem*>(QStringLiteral("systemPrompt")); }
};
} // namespace

class TestSimPermissions : public QObject {
    Q_OBJECT
private slots:
    void locationPromptAnswersInTurn()
    {
        // Each request takes the next answer of the script: the first is denied, the second
        // allowed. Both come 300 ms after their request.
        SimFixture f({"--set", "location_permission=ask", "--set", "location_prompt=deny,allow", "--set", "prompt_delay=300"});
        auto first = f.permissions()->requestLocationPermission();
        f.clock.clock.advance(299);
        QVERIFY(!first.isDone());
        f.clock.clock.advance(1);
        QCOMPARE(first.result(), LocationPermission::denied);
        // A plain denial is not final, so asking again opens a second prompt; deniedForever in the
        // next test is the state that ends the asking.
        auto second = f.permissions()->requestLocationPermission();
        f.clock.clock.advance(300);
        QCOMPARE(second.result(), LocationPermission::whileInUse);
        // Decided: no more prompts, the state answers at once.
        QCOMPARE(f.permissions()->requestLocationPermission().result(), LocationPermission::whileInUse);
    }

    void deniedForeverNeverPrompts()
    {
        SimFixture f({"--set", "location_permission=denied_forever"});
        auto t = f.permissions()->requestLocationPermission();
        // The clock has not moved, so a finished task means that no prompt was waited for.
        QVERIFY(t.isDone());
        QCOMPARE(t.result(), LocationPermission::deniedForever);
    }

    void notificationsAndTracking()
    {
        SimFixture f({"--set", "notification_prompt=deny", "--set", "tracking=restricted"});
        QCOMPARE(f.permissions()->notificationPermissionStatus().result(), NotificationPermissionStatus::notDetermined);
        auto n = f.permissions()->requestNotificationPermission();
        // Sets no prompt_delay, so the step is simply long enough for the default delay to pass.
        f.clock.clock.advance(1000);
        QCOMPARE(n.result(), NotificationPermissionStatus::denied);
        auto t = f.permissions()->requestTrackingAuthorization();
        // Restricted is already a decision: the answer is there without a prompt or a step of the
        // clock.
        QVERIFY(t.isDone());
        QCOMPARE(t.result(), TrackingStatus::restricted);
    }

    void promptIsDrawnAndAnsweredByATap()
    {
        // With "manual" there is no scripted answer, and the prompt needs a window and an engine
        // to be drawn, hence the second argument.
        SimFixture f({"--set", "location_permission=ask", "--set", "location_prompt=manual"}, true);
        auto t = f.permissions()->requestLocationPermission();
        QQuickItem* prompt = f.prompt();
        QVERIFY(prompt);
        QCOMPARE(prompt->property("buttons").toStringList().size(), 3);
        // A full minute of fake time shows that the prompt has no timeout that would answer for
        // the person.
        f.clock.clock.advance(60000);
        QVERIFY(!t.isDone()); // waits for the person
        // Calls chosen by name in place of a real tap. The index counts from zero, so 2 is the
        // last of the three buttons, the one that denies. On the same thread the call runs
        // directly, so the result is ready on the next line.
        QMetaObject::invokeMethod(prompt, "chosen", Q_ARG(int, 2));
        QCOMPARE(t.result(), LocationPermission::denied);
    }

    void settingsChangeFollowsOpeningThem()
    {
        // The after_settings changes are held back until the app returns from the settings, here
        // after 1000 ms. Before that the old permission still has to be reported.
        SimFixture f({"--set", "location_permission=denied_forever", "--set", "location_service=off", "--set",
                      "after_settings=location:granted,service:on", "--set", "settings_return_ms=1000"});
        QList<AppLifecycleState> lifecycle;
        auto sub = f.host.get<LifecyclePlatform>()->changes().listen([&](AppLifecycleState s) { lifecycle << s; });
        QList<LocationServiceStatus> service;
        auto sub2 = f.host.get<LocationPlatform>()->serviceStatusStream().listen([&](LocationServiceStatus s) { service << s; });
        QVERIFY(f.host.get<LinksPlatform>()->openSettings(SettingsPage::App).result());
        // Leaving for the settings passes through Inactive to Paused at once, before the clock
        // moves.
        QCOMPARE(lifecycle, (QList<AppLifecycleState>{AppLifecycleState::Inactive, AppLifecycleState::Paused}));
        QCOMPARE(f.permissions()->checkLocationPermission().result(), LocationPermission::deniedForever);
        f.clock.clock.advance(1000);
        QCOMPARE(lifecycle.last(), AppLifecycleState::Resumed);
        QCOMPARE(f.permissions()->checkLocationPermission().result(), LocationPermission::whileInUse);
        // The list holds one entry: the stream tells of the change from off to on and does not
        // repeat the state that held when the listener joined.
        QCOMPARE(service, QList<LocationServiceStatus>{LocationServiceStatus::enabled});
        QVERIFY(f.host.get<LocationPlatform>()->isLocationServiceEnabled().result());
    }

    void revokedAccessReachesThePositionStream()
    {
        // The script revokes access at 500 ms while the stream is open. The step to 600 ms passes
        // that point, and the listener has to get an error, not just silence.
        SimFixture f({"--set", "permission_script=location:denied_forever@500"});
        QStringList errors;
        auto sub = f.host.get<LocationPlatform>()->positionStream({}).listen([](const Position&) {},
                                                                              [&](const StreamError& e) { errors << e.code; });
        f.clock.clock.advance(600);
        QCOMPARE(errors, QStringList{"PERMISSION_DENIED"});
    }
};

QTEST_MAIN(TestSimPermissions)
#include "tst_sim_permissions.moc"
