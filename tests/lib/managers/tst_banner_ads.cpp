// The main screen's banner: retries after 1 s, 3 s and 3 s then parked, the
// resume reasons, parking while blocked, the 70 s stale request whose late
// answers release nothing twice, and the tap time for the foreground gate.
#include "lib/ads_service/ads_service.h"
#include "lib/managers/ad_load_network.h"
#include "lib/managers/banner_ads.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/full_screen_ads.h"
#include "tests/support/fake_ads_sdk.h"
#include "tests/support/startup_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
struct Link : AdScreenLink {
    bool mounted = true;
    void pauseLiveVideo() override {}
    void resumeLiveVideo() override {}
    void lockPortraitAndNotify() override {}
    bool launchedFromQuickAction() const override { return false; }
    bool hasMountedScreen() const override { return mounted; }
    int screenWidth() const override { return 414; }
};

struct BannerFixture : StartupFixture {
    FakeAdsSdk sdk;
    Link link;
    BannerAds* b = nullptr;

    explicit BannerFixture(bool startService = true)
    {
        reset();
        b = &BannerAds::instance();
        host.provide<MobileAdsPlatform>(&sdk);
        FullScreenAds::setScreenLink(&link);
        sdk.adaptive = QSize(414, 50);
        if (startService)
            start();
    }
    ~BannerFixture() { reset(); }
    static void reset()
    {
        BannerAds::resetForTests();
        AdsService::resetForTests();
        AdLoadNetwork::resetForTests();
        FirestoreCacheHelper::resetForTests();
        FullScreenAds::setScreenLink(nullptr);
    }
    void start()
    {
        auto t = AdsService::instance().init(AdsService::buildConfiguration());
        Q_ASSERT(t.isDone());
    }
    quint64 lastBanner() const { return sdk.bannerLoads.last(); }
    void loadOk() { sdk.bannerListeners.at(lastBanner()).loaded(); }
    void loadFails() { sdk.bannerListeners.at(lastBanner()).failedToLoad(PlatformError{3, {}}); }
};
} // namespace

class TestBannerAds : public QObject {
    Q_OBJECT
private slots:
    void loadsOnceAndIsNeverReplaced()
    {
        BannerFixture f;
        QSignalSpy changed(f.b, &BannerAds::changed);
        f.b->createBannerAd();
        f.b->createBannerAd(); // one at a time
        QCOMPARE(f.sdk.bannerLoads.size(), 1);
        QCOMPARE(f.b->bannerWidth(), 414);
        f.loadOk();
        QVERIFY(f.b->hasBanner());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.analytics.count(QStringLiteral("banner_load")), 1);
        f.b->createBannerAd();
        f.b->resumeBanner(QStringLiteral("online"));
        QCOMPARE(f.sdk.bannerLoads.size(), 1);
        // A later failure report for the shown banner keeps it.
        f.sdk.bannerListeners.at(f.lastBanner()).failedToLoad(PlatformError{0, {}});
        QVERIFY(f.b->hasBanner());
    }

    // Failures are retried after 1 s, 3 s and 3 s; the fourth parks the
    // banner until a resume starts a new series.
    void retriesThenParks()
    {
        BannerFixture f;
        f.b->createBannerAd();
        QList<int> loadsAt;
        for (qint64 wait : {1000, 3000, 3000}) {
            f.loadFails();
            f.clock.clock.advance(wait - 1);
            loadsAt << f.sdk.bannerLoads.size();
            f.clock.clock.advance(1);
            loadsAt << f.sdk.bannerLoads.size();
        }
        QCOMPARE(loadsAt, (QList<int>{1, 2, 2, 3, 3, 4}));
        f.loadFails();
        f.clock.clock.advance(60000);
        QCOMPARE(f.sdk.bannerLoads.size(), 4);
        QVERIFY(f.b->bannerParked());
        // Every failed banner object was released.
        QCOMPARE(f.sdk.liveCount(QStringLiteral("banner")), 0);
        QCOMPARE(f.analytics.count(QStringLiteral("banner_load_fail")), 4);
    }

    // Resume reasons: live_exit does nothing, app_resumed gives exactly one
    // attempt, online and ads_ready a full series.
    void resumeReasons_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("loads"); // loads after the resume when every one fails
        QTest::newRow("live_exit") << "live_exit" << 0;
        QTest::newRow("app_resumed") << "app_resumed" << 1;
        QTest::newRow("online") << "online" << 4;
        QTest::newRow("ads_ready") << "ads_ready" << 4;
    }
    void resumeReasons()
    {
        QFETCH(QString, reason);
        QFETCH(int, loads);
        BannerFixture f(false);
        f.b->createBannerAd(); // the service is not up: parked
        QVERIFY(f.b->bannerParked());
        QCOMPARE(f.sdk.bannerLoads.size(), 0);
        f.start();
        f.b->resumeBanner(reason);
        for (int i = 0; i < 6 && !f.sdk.bannerLoads.isEmpty(); ++i) {
            if (f.b->bannerLoading())
                f.loadFails();
            f.clock.clock.advance(3000);
        }
        QCOMPARE(f.sdk.bannerLoads.size(), loads);
        QCOMPARE(f.b->bannerParked(), true);
    }

    void parksWhileOfflineOrUnmounted()
    {
        BannerFixture f;
        AdLoadNetwork::update(false);
        f.b->createBannerAd();
        QVERIFY(f.b->bannerParked());
        AdLoadNetwork::update(true);
        f.clock.clock.advance(AdLoadNetwork::kOnlineDelayMs); // resumeAll("online") has no hook here
        f.b->resumeBanner(QStringLiteral("online"));
        QCOMPARE(f.sdk.bannerLoads.size(), 1);
        f.loadFails();
        f.link.mounted = false;
        f.clock.clock.advance(1000);
        QCOMPARE(f.sdk.bannerLoads.size(), 1);
        QVERIFY(f.b->bannerParked());
    }

    // A request stuck for 70 s is dropped and its banner released; its late
    // answers release nothing again and do not replace the new banner.
    void staleRequestReleasesOnce_data()
    {
        QTest::addColumn<bool>("lateLoad");
        QTest::newRow("late load") << true;
        QTest::newRow("late failure") << false;
    }
    void staleRequestReleasesOnce()
    {
        QFETCH(bool, lateLoad);
        BannerFixture f;
        f.b->createBannerAd();
        const quint64 stuck = f.lastBanner();
        f.clock.clock.advance(69999);
        f.b->createBannerAd();
        QCOMPARE(f.sdk.bannerLoads.size(), 1);
        f.clock.clock.advance(1);
        f.b->resumeBanner(QStringLiteral("app_resumed"));
        QCOMPARE(f.sdk.bannerLoads.size(), 2);
        QVERIFY(!f.sdk.live.count(stuck));
        const quint64 fresh = f.lastBanner();
        f.loadOk();
        if (lateLoad)
            f.sdk.bannerListeners.at(stuck).loaded();
        else
            f.sdk.bannerListeners.at(stuck).failedToLoad(PlatformError{3, {}});
        QCOMPARE(f.sdk.unknownReleases, 0);
        QCOMPARE(f.b->shownBanner()->id, fresh);
        QVERIFY(f.sdk.live.count(fresh));
    }

    void tapTimeIsTakenOnce()
    {
        BannerFixture f;
        f.b->createBannerAd();
        f.loadOk();
        f.clock.clock.advance(1234);
        f.sdk.bannerListeners.at(f.lastBanner()).clicked();
        QCOMPARE(f.analytics.count(QStringLiteral("banner_click")), 1);
        QCOMPARE(f.b->takeLastBannerClickAt(), std::optional<qint64>(f.clock.clock.monotonicMs()));
        QCOMPARE(f.b->takeLastBannerClickAt(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestBannerAds)
#include "tst_banner_ads.moc"
