/*
 * Plays the splash screen's flow from the moment its page is shown until another route opens, and
 * checks the route list at the millisecond before and at each deadline. Fakes answer for the
 * update gate, ads, location and quick actions, while navigation and app state go through the real
 * singletons. A test sets the fakes first, then shows the page and runs a frame, then advances the
 * clock or completes a task by hand. First opens end at the locate-me route; later opens wait for
 * a banner and a location fix before home, or turn to the location rationale.
 */
#include "lib/managers/splash_manager.h"
#include "tests/support/shell_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// An update gate whose verdict is set in advance and whose page stays open until the test closes
// it.
struct Gate : UpdateGate {
    UpdateGateMode mode = UpdateGateMode::none;
    bool evaluationFails = false;
    // Null until showGate() has run, so a test may complete it only after the gate was shown.
    // Completing it stands for the user closing the page.
    std::shared_ptr<Completer<std::optional<UpdateGateResult>>> page;
    int shown = 0;
    Task<UpdateGateDecision> evaluate() override
    {
        // The failure travels in the returned task and is not thrown from the call itself.
        if (evaluationFails)
            return Task<UpdateGateDecision>::fromError(std::make_exception_ptr(std::runtime_error("store down")));
        UpdateGateDecision d;
        d.mode = mode;
        return Task<UpdateGateDecision>::fromValue(d);
    }
    Task<std::optional<UpdateGateResult>> showGate(const UpdateGateDecision&) override
    {
        ++shown;
        page = std::make_shared<Completer<std::optional<UpdateGateResult>>>();
        return page->task();
    }
};

// Interstitial keys and banner requests share one list, so a single comparison checks their order
// and that nothing else was requested.
struct Ads : SplashAds {
    QStringList calls;
    bool loaded = false;
    void loadInterstitialAd(const QString& key) override { calls << key; }
    void createBannerAd() override { calls << QStringLiteral("banner"); }
    bool hasLoadedBanner() override { return loaded; }
    // No object is offered here; the tests announce a loaded banner through
    // AppManager::notifyListeners().
    QObject* notifier() override { return nullptr; }
};

// granted is the permission as already known, checkAnswer what an explicit check returns. Setting
// them apart covers a permission that turns up only when checked.
struct Location : SplashLocation {
    bool granted = true;
    bool checkAnswer = false;
    bool fixNeverComes = false;
    int fixes = 0;
    int checks = 0;
    bool permissionGranted() override { return granted; }
    Task<bool> checkPermission() override
    {
        ++checks;
        return Task<bool>::fromValue(checkAnswer);
    }
    Task<void> getLocation() override
    {
        ++fixes;
        // Nobody keeps this completer, so nothing can finish the task and the caller's own time
        // limit has to end the wait.
        if (fixNeverComes)
            return Completer<void>().task();
        return Task<void>::done();
    }
};

struct Quick : QuickActionsSetup {
    int installed = 0;
    void initializeQuickActions() override { ++installed; }
    void setQuickActionsShortCuts() override {}
};

struct Fixture : ShellFixture {
    QObject navigatorView;
    QObject page;
    Gate gate;
    Ads ads;
    Location location;
    Quick quick;
    // Declared last and so destroyed first, while the fakes it was given pointers to are still
    // there.
    SplashManager splash;

    explicit Fixture(bool firstOpen)
    {
        // Raising the count stages a later open. A first open leaves the store as it was set up.
        if (!firstOpen) {
            CacheHelper::instance().incrementAppOpenCount();
            CacheHelper::instance().incrementAppOpenCount();
        }
        // The navigator is attached before the first navigation. "/" then appears in the route
        // list as "/splash", the starting point the tests expect.
        NavigationService::instance().attachNavigator(&navigatorView);
        detach(NavigationService::instance().navigateToPage(QStringLiteral("/")), QStringLiteral("test"));
        splash.setCollaborators({&gate, &ads, &location, &quick});
    }
    QStringList routes() const
    {
        QStringList out;
        // A route without a name is listed as "?", so it fails a comparison instead of slipping
        // through.
        for (const auto& r : NavigationService::instance().routes())
            out << r.settings.name.value_or(QStringLiteral("?"));
        return out;
    }
    // pageShown() alone does not start the whole flow: part of the work waits for the frame, as
    // the first test shows by taking the two steps apart.
    void show()
    {
        splash.pageShown(&page);
        frame();
    }
    void advance(qint64 ms) { clock.clock.advance(ms); }
};

} // namespace

class TestSplashManager : public QObject {
    Q_OBJECT
private slots:
    void firstOpenGoesToLocateMeAfterHalfASecond()
    {
        Fixture f(true);
        QVERIFY(CacheHelper::instance().isFirstOpen());
        f.splash.pageShown(&f.page);
        QCOMPARE(f.quick.installed, 1);
        // The screen view is logged at once, whereas on_splash_init has to wait for the frame.
        QCOMPARE(f.analytics.names(), QStringList{"screen_view_splash"});
        f.frame();
        QCOMPARE(f.analytics.names(), (QStringList{"screen_view_splash", "on_splash_init"}));
        f.advance(SplashManager::kFirstOpenInterstitialDelayMs);
        QCOMPARE(f.ads.calls, QStringList{"first_open_interstitial"}); // no banner wait on the first open
        // The interstitial delay has already been spent, so it is subtracted to stop exactly 1 ms
        // short of the full wait.
        f.advance(SplashManager::kFirstOpenWaitMs - SplashManager::kFirstOpenInterstitialDelayMs - 1);
        QCOMPARE(f.routes(), QStringList{"/splash"});
        QVERIFY(f.splash.showIcon());
        f.advance(1);
        QCOMPARE(f.routes(), (QStringList{"/splash", "/locateme"}));
        QVERIFY(!f.splash.showIcon());
        // Leaving hides the icon but does not end the loading state.
        QVERIFY(f.splash.isLoading());
    }

    // Later opens: the banner wait ends at the first notification with a
    // loaded banner, else after 4 s; then rationale or home.
    void laterOpen_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("checkAnswer");
        QTest::addColumn<qint64>("bannerAt"); // -1: never
        QTest::addColumn<qint64>("leavesAt");
        QTest::addColumn<QStringList>("routes");
        QTest::newRow("granted, no banner") << true << false << qint64(-1) << qint64(4000) << QStringList{"/splash", "/home"};
        QTest::newRow("granted, banner at 1.2 s") << true << false << qint64(1200) << qint64(1200) << QStringList{"/splash", "/home"};
        QTest::newRow("missing, check grants") << false << true << qint64(-1) << qint64(4000) << QStringList{"/splash", "/home"};
        // The rationale takes the splash's place, leaving one route. The home rows keep "/splash"
        // underneath.
        QTest::newRow("missing") << false << false << qint64(-1) << qint64(4000) << QStringList{"/location_rationale"};
    }
    void laterOpen()
    {
        QFETCH(bool, granted);
        QFETCH(bool, checkAnswer);
        QFETCH(qint64, bannerAt);
        QFETCH(qint64, leavesAt);
        QFETCH(QStringList, routes);
        Fixture f(false);
        f.location.granted = granted;
        f.location.checkAnswer = checkAnswer;
        f.show();
        QCOMPARE(f.ads.calls, QStringList{"banner"});
        f.advance(leavesAt - 1);
        QCOMPARE(f.routes(), QStringList{"/splash"});
        // The flag is set before the notification, since the wait looks at it when notified. With
        // a banner at 1200 ms the route changes in that very step, without further clock time.
        if (bannerAt >= 0) {
            f.advance(1);
            f.ads.loaded = true;
            AppManager::instance().notifyListeners();
        } else {
            f.advance(1);
        }
        QCOMPARE(f.routes(), routes);
        // A permission already granted is not checked again.
        QCOMPARE(f.location.checks, granted ? 0 : 1);
    }

    void bannerLoadedBeforeTheWaitNeedsANotification()
    {
        Fixture f(false);
        f.ads.loaded = true;
        f.show();
        // The loaded flag alone does not end the wait, even 1 ms before the 4 s limit. The
        // notification does so at once.
        f.advance(3999);
        QCOMPARE(f.routes(), QStringList{"/splash"});
        AppManager::instance().notifyListeners();
        QCOMPARE(f.routes(), (QStringList{"/splash", "/home"}));
    }

    void fixWaitIsBounded()
    {
        Fixture f(false);
        f.location.fixNeverComes = true;
        f.show();
        // The two waits run one after the other, so their limits add up. When the second expires,
        // home opens without a fix.
        f.advance(SplashManager::kBannerWaitMs + SplashManager::kFixWaitMs - 1);
        QCOMPARE(f.routes(), QStringList{"/splash"});
        f.advance(1);
        QCOMPARE(f.routes(), (QStringList{"/splash", "/home"}));
    }

    void twoFlowsOpenOneMainScreen()
    {
        Fixture f(false);
        f.location.fixNeverComes = true;
        f.show();
        f.advance(1000);
        // A second splash (an unknown route name) while the first still waits.
        detach(NavigationService::instance().navigateToPage(QStringLiteral("/nowhere")), QStringLiteral("test"));
        QObject second;
        f.splash.pageShown(&second);
        f.frame();
        f.advance(20000);
        // Both flows head for home, and the one that arrives later must not stack a second main
        // screen on the first.
        QCOMPARE(f.routes().count(QStringLiteral("/home")), 1);
        QCOMPARE(f.routes().last(), QStringLiteral("/home"));
    }

    void splashAgainWhileHomeIsMountedPopsBack()
    {
        Fixture f(false);
        detach(NavigationService::instance().navigateToPage(QStringLiteral("/home")), QStringLiteral("test"));
        // No main screen is built in this test, so its mounted state is set by hand. That state
        // makes the splash return to the existing home, without asking for a location fix.
        AppManager::instance().setHomeMounted(true);
        detach(NavigationService::instance().navigateToPage(QStringLiteral("/x")), QStringLiteral("test"));
        f.show();
        f.advance(SplashManager::kBannerWaitMs);
        QCOMPARE(f.routes(), (QStringList{"/splash", "/home"}));
        QCOMPARE(f.location.fixes, 0);
    }

    void forceGateHoldsUntilCleared_data()
    {
        // An int column, because UpdateGateResult has no value for a page closed without an
        // answer; -1 is turned into an empty optional below.
        QTest::addColumn<int>("result"); // -1: closed without a result
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("cleared") << int(UpdateGateResult::cleared) << true;
        QTest::newRow("postponed") << int(UpdateGateResult::postponed) << false;
        QTest::newRow("no result") << -1 << false;
    }
    void forceGateHoldsUntilCleared()
    {
        QFETCH(int, result);
        QFETCH(bool, goesOn);
        Fixture f(true);
        f.gate.mode = UpdateGateMode::force;
        f.show();
        QCOMPARE(f.gate.shown, 1);
        f.advance(10000);
        // Even after 10 s the flow has not begun. The splash wait starts once the gate is cleared,
        // hence the full wait after completing the page.
        QVERIFY(!f.analytics.names().contains(QStringLiteral("on_splash_init")));
        f.gate.page->complete(result < 0 ? std::nullopt : std::optional(UpdateGateResult(result)));
        f.advance(SplashManager::kFirstOpenWaitMs);
        QCOMPARE(f.analytics.names().contains(QStringLiteral("on_splash_init")), goesOn);
        QCOMPARE(f.routes().contains(QStringLiteral("/locateme")), goesOn);
    }

    void softGatePausesBeforeLeaving()
    {
        Fixture f(true);
        f.gate.mode = UpdateGateMode::soft;
        f.show();
        QCOMPARE(f.gate.shown, 1);
        QVERIFY(f.analytics.names().contains(QStringLiteral("on_splash_init"))); // the flow runs beneath the gate
        // Longer than the first-open wait, so only the open gate still holds the splash back.
        f.advance(5000);
        QVERIFY(!f.routes().contains(QStringLiteral("/locateme")));
        QVERIFY(f.splash.showIcon());
        // Postponing is enough to move on here, unlike with a forced gate, and the route changes
        // without another clock step.
        f.gate.page->complete(UpdateGateResult::postponed);
        QCOMPARE(f.routes().last(), QStringLiteral("/locateme"));
    }

    // An evaluation that fails must not strand the user: no gate is shown and the splash leaves at
    // its usual time.
    void failingEvaluationCountsAsNoGate()
    {
        Fixture f(true);
        f.gate.evaluationFails = true;
        f.show();
        f.advance(SplashManager::kFirstOpenWaitMs);
        QCOMPARE(f.gate.shown, 0);
        QCOMPARE(f.routes().last(), QStringLiteral("/locateme"));
    }
};

QTEST_GUILESS_MAIN(TestSplashManager)
#include "tst_splash_manager.moc"
