/*
 * Checks what AppManager asks of the other components when the page changes, and when it may ask
 * for a review. Calls plays all six collaborators and writes to one log, so the order of requests
 * across components can be compared by position. Fixture plugs it in, and go drives changeScreen.
 * The pages are 0 map, 1 compass, 2 live, 3 settings and 4 AR. Delayed work, such as the resume
 * after 500 ms or the second pause after 1 s, runs only when a test advances the fake clock.
 */
#include "lib/managers/app_manager.h"
#include "tests/support/collaborator_fakes.h"
#include "tests/support/shell_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// Records what AppManager asks of the other components.
struct Calls : MagnetometerControl, FakeLocationAccess, LiveVideoControl, FakeFullScreenAds, FakeAdSlots, ReviewPrompt {
    QStringList log;
    // False stands for both stopped and paused, as AppManager asks only whether the sensor is
    // running unpaused.
    bool magnetRunningUnpaused = false;
    // Empty means that no viewing is being tracked, and then no duration event may be sent.
    std::optional<QVariantMap> liveDuration;
    bool reviewAvailable = true;
    bool reviewThrows = false;

    Calls()
    {
        // Three of the bases have a member called shared, so the name has to be qualified.
        // Pointing them all at this log puts their entries in sequence with those written here.
        FakeLocationAccess::shared = &log;
        FakeAdSlots::shared = &log;
        FakeFullScreenAds::shared = &log;
    }

    void setPageIndex(int i) override { log << QStringLiteral("pageIndex:%1").arg(i); }
    bool isRunningUnpaused() override { return magnetRunningUnpaused; }
    void startMagnetometer() override
    {
        log << QStringLiteral("startMagnetometer");
        // Makes later checks see a running sensor, so a further page change does not ask for
        // another start unless a test clears the flag.
        magnetRunningUnpaused = true;
    }
    void pauseMagnetometer() override {}
    void stopMagnetometer() override {}
    void cancelCheckTimer() override {}

    std::optional<QVariantMap> liveViewDuration() override { return liveDuration; }
    void pauseLiveVideo(bool mute) override { log << QStringLiteral("pauseLive:%1").arg(mute ? "muted" : "unmuted"); }
    void startLiveViewTracking(const QString& t) override { log << QStringLiteral("track:") + t; }
    int liveStreamPosition() override { return 0; }
    QString currentStreamId() override { return QStringLiteral("vid1"); }
    void resumeLiveVideo() override { log << QStringLiteral("resumeLive"); }

    // The callbacks are ignored, so a test sees that an ad was offered but AppManager hears
    // nothing about how it went.
    void showTransitionInterstitial(const QString& k, AdShowCallbacks) override { log << QStringLiteral("offer:") + k; }
    void resumeAllAdSlots(const QString& r) override { log << QStringLiteral("resumeAll:") + r; }

    Task<bool> isReviewAvailable() override
    {
        // Looked at first, so a throw wins over whatever reviewAvailable says.
        if (reviewThrows)
            throw std::runtime_error("store down");
        co_return reviewAvailable;
    }
    Task<void> requestReview() override
    {
        log << QStringLiteral("requestReview");
        co_return;
    }

    // One object fills all the roles. The manager receives plain pointers to it, so this object
    // must stay alive while they are in use.
    AppManager::Collaborators collaborators()
    {
        AppManager::Collaborators c;
        c.magnetometer = this;
        c.location = this;
        c.liveVideo = this;
        c.fullScreenAds = this;
        c.adSlots = this;
        c.reviewPrompt = this;
        return c;
    }
};

struct Fixture : ShellFixture {
    Calls calls;
    Fixture() { AppManager::instance().setCollaborators(calls.collaborators()); }
    AppManager& app() { return AppManager::instance(); }
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // runs on.
    void go(int index)
    {
        auto t = app().changeScreen(index);
        QVERIFY(t.isDone());
    }
    // Puts the manager on a page without recording that switch.
    void startOn(int index)
    {
        // Clearing the records does not undo the switch: the current page, the first-visit mark
        // and timers it started stay in place.
        go(index);
        analytics.events.clear();
        calls.log.clear();
    }
};
} // namespace

class TestAppManager : public QObject {
    Q_OBJECT
private slots:
    void pageViewAndInterstitialPerTarget_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("pageView");
        QTest::addColumn<bool>("offered");
        QTest::newRow("map->compass") << 0 << 1 << "screen_view_compass" << true;
        QTest::newRow("compass->map") << 1 << 0 << "screen_view_map" << true;
        QTest::newRow("map->settings") << 0 << 3 << "screen_view_settings" << true;
        QTest::newRow("map->live") << 0 << 2 << "screen_view_live" << false;
        QTest::newRow("map->ar") << 0 << 4 << "screen_view_ar" << false;
        // Choosing the current page again sends no page view but still offers an interstitial. The
        // offer depends on the target alone and is left out for live and AR.
        QTest::newRow("map again") << 0 << 0 << "" << true;
        QTest::newRow("compass again") << 1 << 1 << "" << true;
        QTest::newRow("settings again") << 3 << 3 << "" << true;
        QTest::newRow("ar again") << 4 << 4 << "" << false;
    }
    void pageViewAndInterstitialPerTarget()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, pageView);
        QFETCH(bool, offered);
        Fixture f;
        f.startOn(from);
        f.go(to);
        // Other events may be mixed in, such as the onboarding one on a first compass visit, so
        // only the page views are compared.
        const QStringList views = f.analytics.names().filter(QStringLiteral("screen_view_"));
        QCOMPARE(views, pageView.isEmpty() ? QStringList() : QStringList{pageView});
        QCOMPARE(f.calls.log.contains(QStringLiteral("offer:transition_interstitial")), offered);
        QCOMPARE(f.app().currentIndex(), to);
        QVERIFY(f.calls.log.first() == QStringLiteral("pageIndex:%1").arg(to)); // the magnetometer hears it first
    }

    void firstCompassVisitMarksOnboardingPathOnce()
    {
        Fixture f;
        f.go(1);
        QCOMPARE(f.analytics.names(), (QStringList{"screen_view_compass", "onboarding_compass_path_started"}));
        // Leaves the compass, so that the next visit is a real page change and sends its page view
        // again.
        f.go(0);
        f.analytics.events.clear();
        f.go(1);
        QCOMPARE(f.analytics.names(), QStringList{"screen_view_compass"});
    }

    void magnetometerStartedOnlyWhenNotRunningUnpaused()
    {
        Fixture f;
        f.calls.magnetRunningUnpaused = true;
        f.go(1);
        QVERIFY(!f.calls.log.contains("startMagnetometer"));
        f.calls.magnetRunningUnpaused = false; // paused
        f.go(0);
        // The map needs the sensor as well as the compass, so a paused one is started on entry
        // here too.
        QVERIFY(f.calls.log.contains("startMagnetometer"));
        f.calls.log.clear();
        f.calls.magnetRunningUnpaused = false;
        f.go(3); // settings leaves it alone
        f.go(2); // so does live
        QVERIFY(!f.calls.log.contains("startMagnetometer"));
    }

    void mapRefreshOnlyWhenComingFromAnotherPage()
    {
        Fixture f;
        // A new manager already stands on the map, so this is no arrival from another page and
        // must not refresh.
        f.go(0);
        QVERIFY(!f.calls.log.contains("refreshOnMapEntry"));
        f.go(1);
        f.go(0);
        QCOMPARE(f.calls.log.count("refreshOnMapEntry"), 1);
    }

    void liveToCompassEndsViewingThenOffersAndResumesSlots()
    {
        Fixture f;
        f.startOn(2);
        // Set after startOn, so it is the leaving of the live page that reads it and reports the
        // 12 seconds.
        f.calls.liveDuration = QVariantMap{{"duration_seconds", 12}, {"content_type", "mecca_1"}, {"stream_id", "vid1"}};
        f.go(1);
        QCOMPARE(f.analytics.names().mid(0, 3), (QStringList{"screen_view_compass", "onboarding_compass_path_started", "live_content_exit"}));
        QCOMPARE(f.analytics.last("live_view_duration").value("duration_seconds").toInt(), 12);
        const int pause = f.calls.log.indexOf("pauseLive:muted");
        const int offer = f.calls.log.indexOf("offer:transition_interstitial");
        const int resume = f.calls.log.indexOf("resumeAll:live_exit");
        // indexOf gives -1 for a missing entry, so this chain proves that all three requests were
        // made as well as their order.
        QVERIFY(pause >= 0 && offer > pause && resume > offer);
        // a second muted pause 1 s later
        f.clock.clock.advance(1000);
        // One pause came with the exit and one from the 1 s timer, which makes two.
        QCOMPARE(f.calls.log.count("pauseLive:muted"), 2);
    }

    void liveExitWithoutTrackingSendsNoDuration()
    {
        Fixture f;
        f.startOn(2);
        f.go(0);
        QCOMPARE(f.analytics.count("live_content_exit"), 1);
        QCOMPARE(f.analytics.count("live_view_duration"), 0);
    }

    void secondPauseSkippedWhenBackOnLive()
    {
        Fixture f;
        f.startOn(2);
        f.go(1);
        // No time has passed since the exit, so its second pause is still waiting. When it falls
        // due the live page is showing again, and only the first pause may remain in the log.
        f.go(2);
        f.clock.clock.advance(1000);
        QCOMPARE(f.calls.log.count("pauseLive:muted"), 1);
    }

    void enteringLiveTracksAndResumesAfter500ms_data()
    {
        QTest::addColumn<bool>("interstitialUp");
        QTest::newRow("free") << false;
        QTest::newRow("interstitial on screen") << true;
    }
    void enteringLiveTracksAndResumesAfter500ms()
    {
        QFETCH(bool, interstitialUp);
        Fixture f;
        // Uses go and not startOn, because the entries made on entering are what this test reads.
        f.go(2);
        QVERIFY(f.calls.log.contains("track:mecca_1"));
        const QVariantMap view = f.analytics.last("live_content_view");
        QCOMPARE(view.value("content_type").toString(), QStringLiteral("mecca_1"));
        QCOMPARE(view.value("stream_id").toString(), QStringLiteral("vid1"));
        // Set after the page was entered, so the interstitial must be looked for when the timer
        // fires and not when it is armed.
        f.calls.interstitialShowing = interstitialUp;
        f.clock.clock.advance(499);
        QVERIFY(!f.calls.log.contains("resumeLive"));
        f.clock.clock.advance(1);
        QCOMPARE(f.calls.log.contains("resumeLive"), !interstitialUp);
    }

    void newFeatureMarksClearOnUse()
    {
        {
            Fixture f;
            // with the live page off the mark sits on settings
            QCOMPARE(f.app().newFeatureIndex(), AppManager::isLiveKaabaActive() ? 2 : 3);
            // Fixes the mark at 3, so the rest of this block does not depend on whether the live
            // page is active.
            f.app().updateNewFeatureIndex(3);
            f.go(3);
            QCOMPARE(f.app().newFeatureIndex(), -1);
            QCOMPARE(CacheHelper::instance().getNewFeatureIndex(), -1);
        }
        {
            Fixture f;
            f.app().updateNewFeatureIndex(2);
            f.startOn(2);
            f.go(0);
            QCOMPARE(f.app().newFeatureIndex(), -1);
            // After a visit to live the manager shows no mark, but the stored value moves on to 3,
            // the settings page. Using settings in the block above stores -1 instead.
            QCOMPARE(CacheHelper::instance().getNewFeatureIndex(), 3);
        }
    }

    void reviewCountsAsOnScreenForFiveSeconds()
    {
        Fixture f;
        QVERIFY(AppManager::isAvailable());
        bool called = false;
        auto t = AppManager::reviewApp([&] { called = true; });
        QVERIFY(t.isDone());
        // The callback has run by the time the task is done, although the review still counts as
        // on screen.
        QVERIFY(called);
        QVERIFY(f.calls.log.contains("requestReview"));
        QVERIFY(!AppManager::isAvailable());
        // A second request while on screen does nothing.
        bool again = false;
        auto second = AppManager::reviewApp([&] { again = true; });
        QVERIFY(second.isDone());
        // The refused request finishes normally but does not run its callback, so a caller cannot
        // take a finished task as proof that a review was requested.
        QVERIFY(!again);
        QCOMPARE(f.calls.log.count("requestReview"), 1);
        // The clock has not moved since the first request, so the five seconds end exactly 1 ms
        // after this step.
        f.clock.clock.advance(4999);
        QVERIFY(!AppManager::isAvailable());
        f.clock.clock.advance(1);
        QVERIFY(AppManager::isAvailable());
    }

    void reviewUnavailableOrFailingClearsAtOnce_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("unavailable") << false;
        QTest::newRow("service fails") << true;
    }
    void reviewUnavailableOrFailingClearsAtOnce()
    {
        QFETCH(bool, throws);
        Fixture f;
        f.calls.reviewAvailable = false;
        f.calls.reviewThrows = throws;
        bool called = false;
        auto t = AppManager::reviewApp([&] { called = true; });
        QVERIFY(t.isDone());
        // An exception from the review service must stop inside reviewApp and not reach the caller
        // through the task.
        QVERIFY(!t.hasError());
        QVERIFY(!called);
        QVERIFY(!AppManager::isOnReview());
        // The clock was not advanced, so the on-screen state was cleared directly and not by the 5
        // s timer.
        QVERIFY(AppManager::isAvailable());
        QVERIFY(!f.calls.log.contains("requestReview"));
    }

    void interstitialOnScreenMakesAppUnavailable()
    {
        Fixture f;
        f.calls.interstitialShowing = true;
        QVERIFY(!AppManager::isAvailable());
        // An interstitial on screen makes the app unavailable just as a running review does, and
        // reviewApp then asks for nothing. The callback is optional and left out here.
        auto t = AppManager::reviewApp();
        QVERIFY(t.isDone());
        QVERIFY(!f.calls.log.contains("requestReview"));
    }

    void pendingTimersDieWithTheManager()
    {
        Fixture f;
        f.go(2);
        // The fake collaborators outlive the manager here, so a timer that survived the reset
        // would still show up in the log as a resume.
        AppManager::resetForTests(); // the instance is gone before its 500 ms resume
        f.clock.clock.advance(2000);
        QVERIFY(!f.calls.log.contains("resumeLive"));
    }
};

QTEST_GUILESS_MAIN(TestAppManager)
#include "tst_app_manager.moc"
