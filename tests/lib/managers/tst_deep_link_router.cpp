// The deep-link router: which values open the AR page, the once-per-process
// event, and the wait for the main screen (every 400 ms, 20 more times, and
// at the mount).
#include "lib/managers/app_manager.h"
#include "lib/managers/deep_link_router.h"
#include "lib/routing/navigation_service.h"
#include "tests/support/startup_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// Adds the router and the main screen to the startup fixture, whose clock and analytics the tests
// use directly.
struct RouterFixture : StartupFixture {
    DeepLinkRouter* router = nullptr;
    QObject navigator;
    RouterFixture()
    {
        DeepLinkRouter::resetForTests();
        AppManager::resetForTests();
        NavigationService::resetForTests();
        openStore();
        // Taken after the resets and after the store is open, so the pointer refers to the router
        // of this test and not to one from before the reset.
        router = &DeepLinkRouter::instance();
    }
    ~RouterFixture()
    {
        DeepLinkRouter::resetForTests();
        AppManager::resetForTests();
        NavigationService::resetForTests();
    }
    // Gives the router what it waits for, a navigator and a mounted home. The test decides when
    // this happens, before the link or after it.
    void mountMainScreen()
    {
        NavigationService::instance().attachNavigator(&navigator);
        AppManager::instance().setHomeMounted(true);
    }
    static QVariantMap link(const QString& value) { return {{QStringLiteral("deep_link_value"), value}}; }
};
} // namespace

class TestDeepLinkRouter : public QObject {
    Q_OBJECT
private slots:
    void routesOnlyTheAllowedValues_data()
    {
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<bool>("opensAr");
        QTest::addColumn<int>("clickEvents");
        QTest::newRow("ar") << QVariant(RouterFixture::link("ar")) << true << 0;
        QTest::newRow("AR") << QVariant(RouterFixture::link("AR")) << true << 0;
        QTest::newRow("Ar") << QVariant(RouterFixture::link("Ar")) << true << 0;
        // Opens the same page as ar and also records the click event, once even though the test
        // delivers the link twice.
        QTest::newRow("qibla-day") << QVariant(RouterFixture::link("qibla-day")) << true << 1;
        QTest::newRow("other page") << QVariant(RouterFixture::link("settings")) << false << 0;
        // The whole value has to match; ending in "ar" is not enough.
        QTest::newRow("a path") << QVariant(RouterFixture::link("../ar")) << false << 0;
        QTest::newRow("no value") << QVariant(QVariantMap{{QStringLiteral("campaign_source"), QStringLiteral("x")}}) << false << 0;
        // The right text without the map around it is ignored.
        QTest::newRow("not a map") << QVariant(QStringLiteral("ar")) << false << 0;
    }
    void routesOnlyTheAllowedValues()
    {
        QFETCH(QVariant, data);
        QFETCH(bool, opensAr);
        QFETCH(int, clickEvents);
        RouterFixture f;
        f.mountMainScreen();
        f.router->_onDeepLinkReceived(data);
        f.router->_onDeepLinkReceived(data); // a second arrival
        // Runs the timers still waiting, so the page switch has happened before the checks.
        f.clock.clock.flush();
        QCOMPARE(AppManager::instance().currentIndex() == DeepLinkRouter::kArPage, opensAr);
        QCOMPARE(!AppManager::instance().showTutorial(), opensAr);
        QCOMPARE(f.analytics.count(QStringLiteral("istiwa_onelink_click")), clickEvents);
    }

    // Before the main screen: retried every 400 ms, 20 more times, then the
    // mount serves the request.
    void waitsForTheMainScreen_data()
    {
        QTest::addColumn<qint64>("mountAfterMs");
        // The retries span 20 times 400, or 8000 ms. 3000 falls between two of them, so the next
        // one finds the screen; by 10000 the chain is over.
        QTest::newRow("mounted while retrying") << qint64(3000);
        QTest::newRow("mounted after the retries") << qint64(10000);
    }
    void waitsForTheMainScreen()
    {
        QFETCH(qint64, mountAfterMs);
        RouterFixture f;
        f.router->openArFromPushNotification();
        QVERIFY(f.router->pendingAr());
        f.clock.clock.advance(mountAfterMs);
        QVERIFY(f.router->pendingAr());
        f.mountMainScreen();
        if (mountAfterMs > DeepLinkRouter::kRetryMs * DeepLinkRouter::kRetries) {
            // More than two retry intervals pass with the screen mounted and nothing happens, so
            // mounting alone does not serve the request.
            f.clock.clock.advance(1000);
            QVERIFY(f.router->pendingAr()); // the chain stopped waiting
            // Plays the part of the main screen, which asks for the waiting request once it is
            // mounted.
            f.router->consumePendingArDeepLink();
        } else {
            f.clock.clock.advance(DeepLinkRouter::kRetryMs);
        }
        f.clock.clock.flush();
        QVERIFY(!f.router->pendingAr());
        QCOMPARE(AppManager::instance().currentIndex(), DeepLinkRouter::kArPage);
        // Whichever way the request was served, the view is logged once, not once per attempt.
        QCOMPARE(f.analytics.count(QStringLiteral("screen_view_ar")), 1);
    }
};

QTEST_GUILESS_MAIN(TestDeepLinkRouter)
#include "tst_deep_link_router.moc"
