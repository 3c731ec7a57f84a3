// Interstitial and app-open ads through the screens' interface: the show cap
// and reload timing, the onboarding wait, the app-open retry and budget, the
// foreground gate, the ads service start, and ownership of ad objects over a
// long scripted session.
#include "lib/ads_service/ads_service.h"
#include "lib/managers/ad_load_network.h"
#include "lib/managers/ad_load_slot.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/app_open_ad_manager.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/force_update_manager.h"
#include "lib/managers/full_screen_ads.h"
#include "lib/managers/interstitial_ads.h"
#include "lib/managers/rating_manager.h"
#include "tests/support/fake_ads_sdk.h"
#include "tests/support/startup_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
struct FakeScreenLink : AdScreenLink {
    int livePauses = 0;
    int liveResumes = 0;
    int portraitLocks = 0;
    bool quickAction = false;
    void pauseLiveVideo() override { ++livePauses; }
    void resumeLiveVideo() override { ++liveResumes; }
    void lockPortraitAndNotify() override { ++portraitLocks; }
    bool launchedFromQuickAction() const override { return quickAction; }
    bool hasMountedScreen() const override { return true; }
    int screenWidth() const override { return 414; }
};

void resetAds()
{
    AdsService::resetForTests();
    AdLoadSlots::resetForTests();
    AdLoadNetwork::resetForTests();
    InterstitialAds::resetForTests();
    AppOpenAdManager::resetForTests();
    AppManager::resetForTests();
    RatingManager::resetForTests();
    ForceUpdateManager::resetForTests();
    FirestoreCacheHelper::resetForTests();
    FullScreenAds::setScreenLink(nullptr);
}

// Counts how a show ended; each show must end exactly once.
struct Ends {
    int dismissed = 0;
    int notShown = 0;
    AdShowCallbacks callbacks()
    {
        return {[this] { ++dismissed; }, [this] { ++notShown; }};
    }
    int total() const { return dismissed + notShown; }
};

struct AdsFixture : StartupFixture {
    FakeAdsSdk sdk;
    FakeScreenLink link;
    FullScreenAds& ads = FullScreenAds::app();

    explicit AdsFixture(bool startService = true)
    {
        resetAds();
        host.provide<MobileAdsPlatform>(&sdk);
        CacheHelper& store = openStore();
        store.getAppOpenCount();
        store.incrementAppOpenCount(); // not the first open
        store.changeConsentStatus(true);
        FullScreenAds::setScreenLink(&link);
        if (startService) {
            auto t = AdsService::instance().init(AdsService::buildConfiguration());
            Q_ASSERT(t.isDone() && t.result());
        }
    }
    ~AdsFixture()
    {
        clock.clock.advance(1000); // deferred releases
        resetAds();
    }
    void flush() { clock.clock.advance(0); }
    // Loads an interstitial into the slot.
    quint64 readyInterstitial()
    {
        ads.loadInterstitialAd(QStringLiteral("transition_interstitial"));
        return sdk.fill();
    }
};
} // namespace

class TestFullScreenAds : public QObject {
    Q_OBJECT
private slots:
    // With nothing ready the offer preloads (even on the live page) and ends
    // as not shown; with an ad ready it pauses the live video and shows it.
    void transitionShowPreloadsOrShows()
    {
        AdsFixture f;
        AppManager::instance().seedCurrentIndex(AppManager::Live);
        Ends e;
        f.ads.showTransitionInterstitial(QStringLiteral("transition_interstitial"), e.callbacks());
        QCOMPARE(e.notShown, 1);
        QCOMPARE(f.sdk.loadKinds, QStringList{QStringLiteral("interstitial")});
        const quint64 id = f.sdk.fill();
        AppManager::instance().seedCurrentIndex(AppManager::Compass);

        Ends shown;
        f.ads.showTransitionInterstitial(QStringLiteral("transition_interstitial"), shown.callbacks());
        QCOMPARE(f.sdk.shownIds, QList<quint64>{id});
        QCOMPARE(f.link.livePauses, 1);
        f.sdk.showed(id);
        QVERIFY(f.ads.isInterstitialShowing());
        QCOMPARE(f.analytics.count(QStringLiteral("interstitial_view")), 1);
        f.sdk.dismiss(id);
        QCOMPARE(shown.dismissed, 1);
        QCOMPARE(shown.total(), 1);
        QCOMPARE(f.link.liveResumes, 1); // the video it paused may play on
        QVERIFY(!f.ads.isInterstitialShowing());
        QCOMPARE(f.analytics.count(QStringLiteral("interstitial_dismiss")), 1);
        f.flush();
        QVERIFY(!f.sdk.live.count(id)); // released once it was closed
    }

    // While the live page is shown an interstitial load waits, so the stream
    // has the connection: it is parked and runs once the person has left the
    // page. The app-open ad's load is not held.
    void livePageParksInterstitialLoads()
    {
        AdsFixture f;
        AppManager::instance().seedCurrentIndex(AppManager::Live);
        f.ads.loadInterstitialAd(QStringLiteral("transition_interstitial"));
        f.flush();
        QVERIFY(f.sdk.loadKinds.isEmpty());
        f.ads.showAppOpenAd([] {});
        QCOMPARE(f.sdk.loadKinds, QStringList{QStringLiteral("app_open")});

        AppManager::instance().seedCurrentIndex(AppManager::Map);
        AdLoadSlots::resumeAll(QStringLiteral("live_exit"));
        QCOMPARE(f.sdk.loadKinds, (QStringList{QStringLiteral("app_open"), QStringLiteral("interstitial")}));
    }

    // The cap runs from the show; a second offer within it shows nothing, and
    // the reload after a closed ad still runs while the cap is on.
    void capGovernsShowingNotReloading()
    {
        AdsFixture f;
        const quint64 id = f.readyInterstitial();
        f.ads.showTransitionInterstitial(QStringLiteral("transition_interstitial"));
        f.sdk.showed(id);
        f.clock.clock.advance(5000);
        f.sdk.dismiss(id);
        QCOMPARE(f.sdk.loads.size(), size_t(0));
        // max(interstitial_request_time 45, 10) s after the close: 50 s after
        // the show, while the 60 s cap still runs.
        f.clock.clock.advance(44999);
        QCOMPARE(f.sdk.loads.size(), size_t(0));
        f.clock.clock.advance(1);
        QCOMPARE(f.sdk.loads.size(), size_t(1));
        const quint64 next = f.sdk.fill();
        Ends capped;
        f.ads.showTransitionInterstitial(QStringLiteral("transition_interstitial"), capped.callbacks());
        QCOMPARE(capped.notShown, 1);
        f.clock.clock.advance(10000); // the cap ends 60 s after the show
        Ends after;
        f.ads.showTransitionInterstitial(QStringLiteral("transition_interstitial"), after.callbacks());
        QCOMPARE(f.sdk.shownIds.last(), next);
    }

    void transitionFailedShowReloadsAtOnce()
    {
        AdsFixture f;
        const quint64 id = f.readyInterstitial();
        Ends e;
        f.ads.showTransitionInterstitial(QStringLiteral("transition_interstitial"), e.callbacks());
        f.sdk.failShow(id);
        QCOMPARE(e.notShown, 1);
        QCOMPARE(e.total(), 1);
        QVERIFY(!InterstitialAds::frequencyCap());
        QCOMPARE(f.sdk.loads.size(), size_t(1));
        f.flush();
        QVERIFY(!f.sdk.live.count(id));
    }

    // The onboarding show polls every 500 ms, at most 13 times.
    void onboardingWaitsUpToThirteenPolls_data()
    {
        QTest::addColumn<qint64>("fillAtMs"); // -1: never
        QTest::addColumn<bool>("shown");
        QTest::newRow("ad at 6.4 s") << qint64(6400) << true;
        QTest::newRow("ad at 6.6 s") << qint64(6600) << false;
        QTest::newRow("no ad") << qint64(-1) << false;
    }
    void onboardingWaitsUpToThirteenPolls()
    {
        QFETCH(qint64, fillAtMs);
        QFETCH(bool, shown);
        AdsFixture f;
        Ends e;
        f.ads.showOnboardingInterstitial(QStringLiteral("first_open_interstitial"), e.callbacks());
        QCOMPARE(f.sdk.loads.size(), size_t(1));
        if (fillAtMs >= 0) {
            f.clock.clock.advance(fillAtMs);
            f.sdk.fill();
        }
        f.clock.clock.advance(7000 - std::max<qint64>(0, fillAtMs));
        if (shown) {
            QCOMPARE(f.sdk.shownIds.size(), 1);
            QVERIFY(InterstitialAds::frequencyCap());
            f.sdk.showed(f.sdk.shownIds.first());
            f.sdk.dismiss(f.sdk.shownIds.first());
            QCOMPARE(e.dismissed, 1);
        } else {
            QCOMPARE(f.sdk.shownIds.size(), 0);
            QCOMPARE(e.notShown, 1);
        }
        f.clock.clock.advance(10000);
        QCOMPARE(e.total(), 1);
    }

    // Onboarding must always move on: the cap answers at once, and a failed
    // show neither leaves the cap on nor keeps the ad.
    void onboardingNeverStalls()
    {
        AdsFixture f;
        InterstitialAds::startFrequencyCap();
        Ends capped;
        f.ads.showOnboardingInterstitial(QStringLiteral("first_open_interstitial"), capped.callbacks());
        QCOMPARE(capped.notShown, 1);
        f.clock.clock.advance(60000);

        const quint64 id = f.readyInterstitial();
        Ends e;
        f.ads.showOnboardingInterstitial(QStringLiteral("first_open_interstitial"), e.callbacks());
        QVERIFY(InterstitialAds::frequencyCap());
        f.sdk.failShow(id);
        QCOMPARE(e.notShown, 1);
        QVERIFY(!InterstitialAds::frequencyCap());
        f.flush();
        QVERIFY(!f.sdk.live.count(id));
    }

    // A missing ad unit fails the load at once (no 70 s wait).
    void missingUnitFailsAtOnce()
    {
        AdsFixture f(false);
        FirestoreCacheHelper::updateValue(QStringLiteral("ad_load_slot_enabled"), false);
        f.ads.loadInterstitialAd(QStringLiteral("transition_interstitial"));
        QCOMPARE(f.analytics.count(QStringLiteral("interstitial_load_fail")), 1);
        QCOMPARE(InterstitialAds::slot().retryCount(), 1);
    }

    // A failed or hung SDK start is not an ads service that is up.
    void failedSdkStartIsNotSuccess_data()
    {
        QTest::addColumn<bool>("hang");
        QTest::newRow("fails") << false;
        QTest::newRow("times out") << true;
    }
    void failedSdkStartIsNotSuccess()
    {
        QFETCH(bool, hang);
        AdsFixture f(false);
        f.sdk.initFails = !hang;
        f.sdk.initHangs = hang;
        auto t = AdsService::initAdService();
        f.clock.clock.advance(AdsService::kSdkInitTimeoutMs);
        QVERIFY(t.isDone());
        QVERIFY(t.hasError());
        QVERIFY(!AdsService::instance().initialised());
        QVERIFY(AdsService::instance().startFailed());
        // Loads stay blocked and a demand waits for the service.
        f.ads.loadInterstitialAd(QStringLiteral("transition_interstitial"));
        QCOMPARE(f.sdk.loads.size(), size_t(0));
        // A later start may succeed.
        f.sdk.initFails = f.sdk.initHangs = false;
        auto again = AdsService::initAdService();
        QVERIFY(again.isDone() && !again.hasError());
        QVERIFY(AdsService::instance().initialised());
        AdLoadSlots::resumeAll(QStringLiteral("ads_ready"));
        QCOMPARE(f.sdk.loads.size(), size_t(1));
    }

    // onDone runs exactly once on every way an app-open request ends.
    void appOpenEndsOnceOnEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("loads");
        QTest::newRow("dismissed") << "dismiss" << true << 1;
        QTest::newRow("failed to show") << "show_fail" << true << 1;
        QTest::newRow("two failures") << "fail_fail" << false << 2;
        QTest::newRow("failure then ad") << "fail_fill" << true << 2;
        QTest::newRow("loaded after 8 s") << "late" << false << 1;
        QTest::newRow("show cap on") << "cap" << false << 1;
        QTest::newRow("watchdog") << "hang" << false << 1;
        QTest::newRow("consent not answered") << "no_consent" << false << 0;
        QTest::newRow("quick-action launch") << "quick_action" << false << 0;
    }
    void appOpenEndsOnceOnEveryPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, shown);
        QFETCH(int, loads);
        AdsFixture f;
        if (path == QLatin1String("no_consent"))
            CacheHelper::instance().changeConsentStatus(false);
        f.link.quickAction = path == QLatin1String("quick_action");
        if (path == QLatin1String("cap"))
            InterstitialAds::startFrequencyCap();
        int done = 0;
        f.ads.showAppOpenAd([&] { ++done; });
        if (path == QLatin1String("dismiss") || path == QLatin1String("show_fail")) {
            f.clock.clock.advance(500);
            f.sdk.fill();
        } else if (path.startsWith(QLatin1String("fail_"))) {
            f.sdk.fail(3);
            QVERIFY(f.ads.appOpenLoadingOrAboutToShow());
            f.clock.clock.advance(2000);
            if (path == QLatin1String("fail_fail"))
                f.sdk.fail(3);
            else
                f.sdk.fill();
        } else if (path == QLatin1String("late")) {
            f.clock.clock.advance(8001);
            f.sdk.fill();
        } else if (path == QLatin1String("cap")) {
            f.sdk.fill();
        } else if (path == QLatin1String("hang")) {
            f.clock.clock.advance(70000);
        }
        QCOMPARE(f.sdk.shownIds.isEmpty(), !shown);
        if (shown) {
            QVERIFY(f.ads.appOpenLoadingOrAboutToShow());
            const quint64 id = f.sdk.shownIds.first();
            if (path == QLatin1String("show_fail")) {
                f.sdk.failShow(id);
            } else {
                f.sdk.showed(id);
                QVERIFY(f.ads.appOpenAdShown());
                QVERIFY(InterstitialAds::frequencyCap());
                QCOMPARE(done, 0);
                f.sdk.dismiss(id);
            }
        }
        QCOMPARE(done, 1);
        QCOMPARE(f.sdk.loadKinds.size(), loads);
        f.clock.clock.advance(100000);
        QCOMPARE(done, 1);
        QVERIFY(!f.ads.appOpenAdShown());
        QVERIFY(!f.ads.appOpenLoadingOrAboutToShow());
        QCOMPARE(f.sdk.liveCount(QStringLiteral("app_open")), 0);
        QCOMPARE(f.sdk.unknownReleases, 0);
    }

    // A second request while one loads shows nothing and runs no
    // continuation: the running request runs its own.
    void secondAppOpenRequestIsIgnored()
    {
        AdsFixture f;
        int first = 0, second = 0;
        f.ads.showAppOpenAd([&] { ++first; });
        f.ads.showAppOpenAd([&] { ++second; });
        QCOMPARE(second, 0);
        QCOMPARE(f.sdk.loads.size(), size_t(1));
        const quint64 id = f.sdk.fill();
        f.sdk.showed(id);
        f.sdk.dismiss(id);
        QCOMPARE(first, 1);
        QCOMPARE(second, 0);
    }

    // Offline: one retry after 2 s; still offline ends the request.
    void appOpenOfflineRetriesOnce()
    {
        AdsFixture f;
        AdLoadNetwork::update(false);
        int done = 0;
        f.ads.showAppOpenAd([&] { ++done; });
        QCOMPARE(done, 0);
        QVERIFY(AppOpenAdManager::appOpenRetryPending());
        f.clock.clock.advance(2000);
        QCOMPARE(done, 1);
        QCOMPARE(f.sdk.loads.size(), size_t(0));
    }

    // The gate: a full-screen ad up, or a banner tap at most 5 s before the
    // background, suppresses the next return only.
    void foregroundGate_data()
    {
        QTest::addColumn<bool>("adUp");
        QTest::addColumn<qint64>("clickAgoMs"); // -1: no tap; -2: in the future
        QTest::addColumn<bool>("allowed");
        QTest::newRow("nothing") << false << qint64(-1) << true;
        QTest::newRow("ad up") << true << qint64(-1) << false;
        QTest::newRow("tap 5 s before") << false << qint64(5000) << false;
        QTest::newRow("tap 5.001 s before") << false << qint64(5001) << true;
        QTest::newRow("tap in the future") << false << qint64(-2) << true;
    }
    void foregroundGate()
    {
        QFETCH(bool, adUp);
        QFETCH(qint64, clickAgoMs);
        QFETCH(bool, allowed);
        FakeClockScope clock;
        clock.clock.advance(100000);
        const qint64 now = clock.clock.monotonicMs();
        std::optional<qint64> click;
        if (clickAgoMs >= 0)
            click = now - clickAgoMs;
        else if (clickAgoMs == -2)
            click = now + 1000;
        AppOpenForegroundGate gate;
        gate.onBackground(adUp, click);
        QCOMPARE(gate.onForeground(), allowed);
        QVERIFY(gate.onForeground()); // the next return is judged anew
    }

    // Hundreds of loads, shows and failures: every ad object ends released
    // exactly once, except the one ready in the slot.
    void longSessionReleasesEveryAdOnce()
    {
        AdsFixture f;
        quint32 seed = 12345;
        auto roll = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        int appOpenDone = 0, appOpenAsked = 0, showEnds = 0, showsAsked = 0;
        for (int step = 0; step < 600; ++step) {
            switch (roll(9)) {
            case 0:
                f.ads.loadInterstitialAd(QStringLiteral("transition_interstitial"));
                break;
            case 1:
                ++showsAsked;
                f.ads.showTransitionInterstitial(QStringLiteral("transition_interstitial"), {[&] { ++showEnds; }, [&] { ++showEnds; }});
                break;
            case 2:
                if (!f.sdk.loads.empty())
                    f.sdk.fill();
                break;
            case 3:
                if (!f.sdk.loads.empty())
                    f.sdk.fail(roll(4));
                break;
            case 4:
                if (!f.sdk.shows.empty()) {
                    const quint64 id = f.sdk.shows.begin()->first;
                    f.sdk.showed(id);
                    roll(3) == 0 ? f.sdk.failShow(id) : f.sdk.dismiss(id);
                }
                break;
            case 5:
                // A request made while another loads or waits for its retry
                // is ignored and ends without its continuation.
                if (!AppOpenAdManager::slot().isBusy() && !AppOpenAdManager::appOpenRetryPending())
                    ++appOpenAsked;
                f.ads.showAppOpenAd([&] { ++appOpenDone; });
                break;
            case 6:
                ++showsAsked;
                f.ads.showOnboardingInterstitial(QStringLiteral("first_open_interstitial"), {[&] { ++showEnds; }, [&] { ++showEnds; }});
                break;
            case 7:
                f.clock.clock.advance(roll(20000));
                break;
            default:
                f.clock.clock.advance(roll(3000000)); // long enough to go stale
                break;
            }
        }
        // Close what is still open and let every timer run out.
        for (int round = 0; round < 20; ++round) {
            while (!f.sdk.shows.empty())
                f.sdk.dismiss(f.sdk.shows.begin()->first);
            while (!f.sdk.loads.empty())
                f.sdk.fail();
            f.clock.clock.advance(100000);
        }
        QCOMPARE(f.sdk.unknownReleases, 0);
        QCOMPARE(showEnds, showsAsked);
        QCOMPARE(appOpenDone, appOpenAsked);
        const int ready = InterstitialAds::slot().readyAd() ? 1 : 0;
        QCOMPARE(int(f.sdk.live.size()), ready);
        QVERIFY(showsAsked > 50 && appOpenAsked > 30);
    }
};

QTEST_GUILESS_MAIN(TestFullScreenAds)
#include "tst_full_screen_ads.moc"
