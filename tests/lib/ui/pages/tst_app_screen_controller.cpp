/*
 * Drives the main screen's controller through launch, pause, resume and disposal, with fakes in
 * place of the platform, the map, the ads and the rest. The Screen fixture owns the fakes and
 * hands them to the controller and to the shared AppManager, and the tests then push lifecycle and
 * foreground events into streams. Many fakes write their calls to one log while analytics events
 * are recorded separately, and the tests read both. Delayed steps run when a test advances the
 * fake clock, and values that the controller reads at launch must be set before start().
 */
#include "lib/ui/pages/app_screen_controller.h"
#include "tests/support/collaborator_fakes.h"
#include "tests/support/shell_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
struct ScreenLifecycle : LifecyclePlatform {
    StreamController<AppLifecycleState> controller;
    // No starting state is reported, so a session begins only when a test sends the first Resumed.
    std::optional<AppLifecycleState> state() const override { return std::nullopt; }
    Stream<AppLifecycleState> changes() override { return controller.stream(); }
};

// Member order matters here: the references need the fakes above them, and the clock, analytics
// and frames come from the base, which is built first and destroyed last.
struct Screen : ShellFixture {
    QStringList log;
    ScreenLifecycle lifecycleSource;

    bool appOpenFlag = false;
    FakeStartExperience startExperience;
    struct Remote : RemoteValues {
        // Borrowed pointer back to the fixture. It has no value until the Screen constructor sets
        // it, so nothing may read remote values before then.
        Screen* s;
        bool getBool(const QString& key) override { return key == QLatin1String("app_open") && s->appOpenFlag; }
        int getInt(const QString& key) override { return key == QLatin1String("interstitial_frequency_cap") ? 30 : 0; }
        QString getString(const QString&) override { return {}; }
    } remote;
    FakeReviewTriggers reviewTriggers;
    FakeMagnetometer magnetometer;
    FakeLocationAccess location;
    FakeLiveVideo liveVideo;
    FakeMap map;
    FakeAppState appStateSource;
    FakeFullScreenAds fullScreenAds;
    FakeFullScreenAdState fullScreenAd;
    FakeNotificationPermission notificationPermission;
    FakeQuickActions quickActions;
    FakeUserRecords userRecords;
    FakeWatchLink watch;
    FakeEngagement engagement;
    FakeDeepLinks deepLinks;
    FakeOrientation orientation;
    FakeAdSlots adSlots;
    // Short names for the fakes' fields, bound once the fakes above exist.
    StreamController<AppLifecycleState>& lifecycle = lifecycleSource.controller;
    bool& granted = location.granted;
    bool& service = location.service;
    bool& appOpen = appOpenFlag;
    bool& adUp = fullScreenAd.showing;
    bool& compassMode = map.compassMode;
    std::optional<qint64>& bannerClickAt = adSlots.lastClickAtMs;
    std::shared_ptr<Completer<void>>& permissionWait = location.permissionWait; // holds the resume's first wait when set
    std::function<void()>& resolve = startExperience.resolve;
    StreamController<bool>& appState = appStateSource.controller;
    // Last: the screen is disposed before the fakes it calls.
    std::unique_ptr<AppScreenController> screen;

    AppScreenController::Collaborators collaborators()
    {
        // These are plain pointers to members of the fixture, which keeps ownership; the
        // controller must be gone before they are.
        AppScreenController::Collaborators c;
        c.startExperience = &startExperience;
        c.remoteValues = &remote;
        c.reviewTriggers = &reviewTriggers;
        c.lifecycle = &lifecycleSource;
        c.magnetometer = &magnetometer;
        c.location = &location;
        c.liveVideo = &liveVideo;
        c.map = &map;
        c.appState = &appStateSource;
        c.adSlots = &adSlots;
        c.fullScreenAd = &fullScreenAd;
        c.notificationPermission = &notificationPermission;
        c.quickActions = &quickActions;
        c.userRecords = &userRecords;
        c.watch = &watch;
        c.engagement = &engagement;
        c.deepLinks = &deepLinks;
        c.orientation = &orientation;
        return c;
    }

    Screen()
    {
        remote.s = this;
        // Deliberately out of range, so a recentre also shows that the position is normalised: 95,
        // 190 must reach the map as 90, -170.
        location.fix = std::make_pair(95.0, 190.0);
        // Points these fakes at one list, so a test can look for a call without knowing which fake
        // made it, and can compare the full list where nothing else may happen.
        for (FakeCalls* f : std::initializer_list<FakeCalls*>{&magnetometer, &engagement, &deepLinks, &orientation, &liveVideo,
                                                              &map, &adSlots, &fullScreenAds})
            f->shared = &log;
        AppManager::Collaborators app;
        app.adSlots = &adSlots;
        app.fullScreenAds = &fullScreenAds;
        AppManager::instance().setCollaborators(app);
    }
    ~Screen()
    {
        screen.reset();
        // AppManager is shared by all the tests and outlives this fixture, so it would keep
        // pointers to destroyed fakes. The screen goes first, while the manager can still reach
        // them.
        AppManager::instance().setCollaborators({});
    }
    void start()
    {
        screen = std::make_unique<AppScreenController>();
        // The collaborators must be in place before start(), which already uses them.
        screen->setCollaborators(collaborators());
        screen->start();
    }
    void send(AppLifecycleState s) { lifecycle.add(s); }
};
} // namespace

class TestAppScreenController : public QObject {
    Q_OBJECT
private slots:
    void sessionLengthInWholeSeconds()
    {
        Screen s;
        s.start();
        s.send(AppLifecycleState::Resumed);
        QCOMPARE(s.analytics.count("app_session_start"), 1);
        s.clock.clock.advance(10400);
        s.send(AppLifecycleState::Paused);
        // 10400 ms are reported as 10 whole seconds.
        QCOMPARE(s.analytics.last("session_end").value("session_duration_seconds").toLongLong(), 10);
    }

    void pauseThenDetachSendsTwoSessionEnds()
    {
        Screen s;
        s.start();
        s.send(AppLifecycleState::Resumed);
        s.clock.clock.advance(3000);
        s.send(AppLifecycleState::Paused);
        s.clock.clock.advance(2000);
        s.send(AppLifecycleState::Detached);
        QCOMPARE(s.analytics.count("session_end"), 2);
        // Both ends are measured from the same resume: 3 seconds at the pause, then 3 + 2 = 5 at
        // the detach. The pause does not restart the count.
        QCOMPARE(s.analytics.last("session_end").value("session_duration_seconds").toLongLong(), 5);
        QVERIFY(s.log.contains("cancelCheckTimer"));
    }

    void noSessionEndBeforeFirstResume_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("pause") << int(AppLifecycleState::Paused);
        QTest::newRow("detach") << int(AppLifecycleState::Detached);
    }
    void noSessionEndBeforeFirstResume()
    {
        QFETCH(int, state);
        Screen s;
        s.start();
        s.send(AppLifecycleState(state));
        // A session has no start time before the first resume, so there is no length to report.
        QCOMPARE(s.analytics.count("session_end"), 0);
    }

    void inactivePausesMagnetometerOnly()
    {
        Screen s;
        s.start();
        // Drops what start() itself logged, because the checks below compare the whole list.
        s.log.clear();
        s.send(AppLifecycleState::Inactive);
        QCOMPARE(s.log, QStringList{"pauseMagnetometer"});
        s.send(AppLifecycleState::Hidden);
        QCOMPARE(s.log, QStringList{"pauseMagnetometer"});
    }

    void resumeStopsLiveVideoUnlessOnLivePage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("paused");
        QTest::newRow("map") << 0 << true;
        QTest::newRow("live") << 2 << false;
    }
    void resumeStopsLiveVideoUnlessOnLivePage()
    {
        QFETCH(int, page);
        QFETCH(bool, paused);
        Screen s;
        // The page is seeded before start(), so the controller launches on it without a page
        // change.
        AppManager::instance().seedCurrentIndex(page);
        s.start();
        s.send(AppLifecycleState::Resumed);
        // The stop is due exactly 1000 ms after the resume: nothing at 999, then the last
        // millisecond brings it, except on page 2, the live page.
        s.clock.clock.advance(999);
        QVERIFY(!s.log.contains("pauseLive:unmuted"));
        s.clock.clock.advance(1);
        QCOMPARE(s.log.contains("pauseLive:unmuted"), paused);
    }

    void resumeRecentresAndRestartsWithPermission_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("compassMode");
        QTest::addColumn<QString>("recentre");
        QTest::newRow("granted, free map") << true << true << false << "animateNorth:90,-170";
        QTest::newRow("granted, compass mode") << true << true << true << "recenterKeepingZoom";
        QTest::newRow("refused") << false << true << false << "";
        QTest::newRow("service off") << true << false << false << "";
    }
    void resumeRecentresAndRestartsWithPermission()
    {
        QFETCH(bool, granted);
        QFETCH(bool, service);
        QFETCH(bool, compassMode);
        QFETCH(QString, recentre);
        Screen s;
        s.granted = granted;
        s.service = service;
        s.compassMode = compassMode;
        s.start();
        s.log.clear();
        s.send(AppLifecycleState::Resumed);
        // An empty expected move also stands for no restart: both need the permission and the
        // location service. The magnetometer restarts before the clock moves, the map within the
        // next second.
        QCOMPARE(s.log.contains("startMagnetometer"), !recentre.isEmpty());
        s.clock.clock.advance(1000);
        const QStringList moves = s.log.filter(QRegularExpression("^(animateNorth|recenter)"));
        QCOMPARE(moves, recentre.isEmpty() ? QStringList() : QStringList{recentre});
    }

    // A pause while the resume still waits for location must not restart
    // the magnetometer or move the map in the background.
    void pauseDuringResumeStopsTheRest()
    {
        Screen s;
        s.start();
        // Set after start(), so only the resume is held up. It stays suspended until complete() is
        // called, which here comes after the pause.
        s.permissionWait = std::make_shared<Completer<void>>();
        s.log.clear();
        s.send(AppLifecycleState::Resumed);
        s.send(AppLifecycleState::Paused);
        s.permissionWait->complete();
        s.clock.clock.advance(5000);
        QVERIFY(!s.log.contains("startMagnetometer"));
        QVERIFY(s.log.filter(QRegularExpression("^(animateNorth|recenter)")).isEmpty());
        // The session still ends normally, since it began with the resume and did not depend on
        // the wait.
        QCOMPARE(s.analytics.count("session_end"), 1);
        // a later resume runs in full
        s.permissionWait.reset();
        s.send(AppLifecycleState::Resumed);
        QVERIFY(s.log.contains("startMagnetometer"));
    }

    void pauseCancelsPendingRecentre()
    {
        Screen s;
        s.start();
        s.log.clear();
        s.send(AppLifecycleState::Resumed);
        s.clock.clock.advance(500);
        s.send(AppLifecycleState::Paused);
        // This makes 1500 ms since the resume, past the second within which the map would have
        // moved.
        s.clock.clock.advance(1000);
        QVERIFY(s.log.filter(QRegularExpression("^(animateNorth|recenter)")).isEmpty());
    }

    void firstRunChain()
    {
        Screen s;
        // The rest of this test follows the path of a first launch, so it makes sure that no
        // earlier test left an open count behind.
        QVERIFY(CacheHelper::instance().isFirstOpen());
        s.start();
        s.frame(); // first frame: A, B, C, D
        QVERIFY(AppManager::instance().isHomeMounted());
        QVERIFY(AppManager::instance().isAppOpenCycleFinished());
        QVERIFY(s.log.contains("arDeepLink"));
        s.frame(); // second frame: A2
        // The map events come 100 ms after the second frame, so at 99 there must be none.
        s.clock.clock.advance(99);
        QCOMPARE(s.analytics.count("screen_view_map"), 0);
        s.clock.clock.advance(1);
        QCOMPARE(s.analytics.names().filter("map"), (QStringList{"screen_view_map", "onboarding_map_path_started"}));
        QVERIFY(s.log.contains("loadInterstitial:first_open_interstitial"));
        QVERIFY(!s.log.contains("showAppOpenAd"));
        QCOMPARE(CacheHelper::instance().getAppOpenCount(), 2);
        s.clock.clock.advance(2900);
        QVERIFY(s.log.contains("inAppEventModal"));
        // 100 + 2900 + 27000 ms make 30 seconds since the second frame, and by then the next
        // interstitial is loaded.
        s.clock.clock.advance(27000);
        QVERIFY(s.log.contains("loadInterstitial:transition_interstitial"));
    }

    void laterRunWithAppOpenShowsAdFirst()
    {
        Screen s;
        CacheHelper::instance().getAppOpenCount(); // an earlier run
        CacheHelper::instance().incrementAppOpenCount();
        s.appOpen = true;
        s.start();
        s.frame();
        s.frame();
        s.clock.clock.advance(100);
        QVERIFY(s.log.contains("showAppOpenAd"));
        QVERIFY(!s.log.contains("loadInterstitial:first_open_interstitial"));
        QCOMPARE(s.analytics.count("screen_view_map"), 0);
        // Runs the callback that the fake kept from the ad request, as if the ad had ended. The
        // screen view is held back until then.
        s.fullScreenAds.pendingAppOpen();
        QCOMPARE(s.analytics.count("screen_view_map"), 1);
    }

    void offlineStartOpensOnCompass()
    {
        Screen s;
        // Runs during start() and moves the index to 1 before the first page is recorded, so the
        // map is neither reported nor listed as visited.
        s.resolve = [] { AppManager::instance().seedCurrentIndex(1); };
        s.start();
        QCOMPARE(s.analytics.names(), (QStringList{"screen_view_compass", "onboarding_compass_path_started"}));
        QCOMPARE(s.screen->visitedPages(), QList<int>{1});
    }

    void foregroundGate()
    {
        Screen s;
        CacheHelper::instance().getAppOpenCount(); // an earlier run
        CacheHelper::instance().incrementAppOpenCount();
        s.appOpen = true;
        s.start();
        s.bannerClickAt = s.clock.clock.monotonicMs();
        s.clock.clock.advance(4000);
        s.appState.add(false);
        s.appState.add(true);
        QVERIFY(!s.log.contains("showAppOpenAd")); // banner clicked 4 s before leaving
        // The clock has not moved since the blocked return, yet the ad now shows: a banner click
        // excuses one return only and is then used up.
        s.appState.add(false);
        s.appState.add(true);
        QCOMPARE(s.log.count("showAppOpenAd"), 1);
        // What counts is whether an ad was up when the app left. It is gone again before the
        // return, and still no second ad is shown.
        s.adUp = true;
        s.appState.add(false);
        s.adUp = false;
        s.appState.add(true);
        QCOMPARE(s.log.count("showAppOpenAd"), 1);
    }

    void disposalCancelsTimersAndListening()
    {
        Screen s;
        s.start();
        s.frame();
        s.send(AppLifecycleState::Resumed);
        s.screen.reset();
        QVERIFY(!AppManager::instance().isHomeMounted());
        QVERIFY(s.log.contains("stopMagnetometer"));
        QVERIFY(!s.lifecycle.hasListener());
        // Ten seconds cover both the live video stop at 1 second and the modal seen 3 seconds into
        // a first run, so a surviving timer would show up in the log.
        s.clock.clock.advance(10000);
        QVERIFY(!s.log.contains("inAppEventModal"));
        QVERIFY(!s.log.contains("pauseLive:unmuted"));
    }

    void visitedPagesOnlyGrowAndSkipAr()
    {
        Screen s;
        s.start();
        s.screen->notePageShown(2);
        s.screen->notePageShown(4);
        s.screen->notePageShown(0);
        // Page 0 is there from the launch and is not added twice, and page 4, the AR page, is left
        // out.
        QCOMPARE(s.screen->visitedPages(), (QList<int>{0, 2}));
    }

    void latLngNormalised_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("elat");
        QTest::addColumn<double>("elon");
        QTest::newRow("inside") << 41.0 << 29.0 << 41.0 << 29.0;
        // Latitude is clamped and longitude wraps: 95 becomes 90, while 190 - 360 gives -170.
        QTest::newRow("over") << 95.0 << 190.0 << 90.0 << -170.0;
        QTest::newRow("under") << -95.0 << -190.0 << -90.0 << 170.0;
        // Longitude runs from -180 up to but not including 180, so 180 itself comes back as -180.
        QTest::newRow("edge") << 0.0 << 180.0 << 0.0 << -180.0;
    }
    void latLngNormalised()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, elat);
        QFETCH(double, elon);
        const auto [a, b] = AppScreenController::normalizeLatLng(lat, lon);
        QCOMPARE(a, elat);
        QCOMPARE(b, elon);
    }
};

QTEST_GUILESS_MAIN(TestAppScreenController)
#include "tst_app_screen_controller.moc"
