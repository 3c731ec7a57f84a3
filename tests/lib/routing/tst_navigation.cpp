/*
 * Checks the path from a route name to a page on the stack, and the launcher for links that leave
 * the app. NavigationRoute turns a name and arguments into a PageRoute, and NavigationService
 * pushes it, tells its observers and completes the caller's task when the route goes away. Both
 * the service and the launcher are shared instances, so each case that uses them builds a fixture
 * first and then attaches a navigator, or sets an opener and toaster, as needed.
 */
#include "lib/routing/link_launcher.h"
#include "lib/routing/navigation_route.h"
#include "lib/routing/navigation_service.h"
#include "tests/support/shell_fixture.h"

#include <QTest>
#include <QUrlQuery>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
struct RecordingObserver : NavigatorObserver {
    QStringList log;
    void didPush(const PageRoute& r, const PageRoute* prev) override
    {
        log << "push:" + r.settings.name.value_or("") + "<" + (prev ? prev->settings.name.value_or("") : "none");
    }
    void didPop(const PageRoute& r, const PageRoute* prev) override
    {
        log << "pop:" + r.settings.name.value_or("") + ">" + (prev ? prev->settings.name.value_or("") : "none");
    }
};

struct Nav : ShellFixture {
    QObject navigatorView;
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
    NavigationService& nav() { return NavigationService::instance(); }
    Nav() { nav().addObserver(observer); }
    // Kept out of the constructor, so that a case can also navigate before there is a navigator.
    void attach() { nav().attachNavigator(&navigatorView); }
};
} // namespace

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void routeTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("settingsName");
        QTest::addColumn<bool>("fade");
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("reverse");
        // The name asked for and the name the route reports can differ: "/" yields a page whose
        // settings name is "/splash".
        QTest::newRow("/") << "/" << "SplashView" << "/splash" << false << 300 << 300;
        QTest::newRow("/locateme") << "/locateme" << "LocateMeView" << "/locateme" << false << 300 << 300;
        QTest::newRow("/calibrate") << "/calibrate" << "CalibrateView" << "/calibrate" << false << 300 << 300;
        QTest::newRow("/home") << "/home" << "AppScreenView" << "/home" << false << 300 << 300;
        QTest::newRow("/calibrateinapp") << "/calibrateinapp" << "CalibrateInAppView" << "/calibrateinapp" << true << 220 << 180;
        QTest::newRow("/location_rationale") << "/location_rationale" << "LocationPermissionRationaleView" << "/location_rationale" << false << 300 << 300;
        QTest::newRow("/notification_permission") << "/notification_permission" << "NotificationPermissionView" << "/notification_permission" << false << 300 << 300;
        QTest::newRow("/ar_qibla") << "/ar_qibla" << "ArQiblaView" << "/ar_qibla" << false << 300 << 300;
        QTest::newRow("/istiwa_guide") << "/istiwa_guide" << "IstiwaGuideView" << "/istiwa_guide" << false << 300 << 300;
        QTest::newRow("/istiwa_share_success") << "/istiwa_share_success" << "IstiwaShareSuccessView" << "/istiwa_share_success" << false << 300 << 300;
        QTest::newRow("/update_gate") << "/update_gate" << "UpdateGateView" << "/update_gate" << true << 200 << 160;
        // Names are matched exactly. Whatever does not match falls back to the splash page, but
        // without a settings name.
        QTest::newRow("case matters") << "/HOME" << "SplashView" << "" << false << 300 << 300;
        QTest::newRow("unknown") << "/x" << "SplashView" << "" << false << 300 << 300;
    }
    void routeTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(QString, settingsName);
        QFETCH(bool, fade);
        QFETCH(int, forward);
        QFETCH(int, reverse);
        // The same argument goes to every route, so a route that drops it can be told from one
        // that passes it on.
        const PageRoute r = NavigationRoute::instance().generateRoute({name, QVariant(42)});
        QCOMPARE(r.page, page);
        QCOMPARE(r.settings.name.value_or(QString()), settingsName);
        // The name must be absent, not present and empty; value_or() above cannot tell the two
        // apart.
        QCOMPARE(r.settings.name.has_value(), !settingsName.isEmpty());
        QCOMPARE(r.transition == RouteTransition::Fade, fade);
        // The fading pages are also the ones that are not opaque.
        QCOMPARE(r.opaque, !fade);
        QCOMPARE(r.forwardMs, forward);
        QCOMPARE(r.reverseMs, reverse);
        // arguments reach only the AR page and the update gate
        const bool passesArgs = name == "/ar_qibla" || name == "/update_gate";
        QCOMPARE(r.settings.arguments.isValid(), passesArgs);
    }

    void navigateBeforeNavigatorPushesNothing()
    {
        Nav n;
        auto t = n.nav().navigateToPage("/home");
        // Without a navigator the task finishes at once, so a caller waiting for the page's result
        // is not left hanging.
        QVERIFY(t.isDone());
        QCOMPARE(n.nav().depth(), 0);
        QVERIFY(n.observer->log.isEmpty());
        QVERIFY(!n.nav().context());
    }

    void pushCompletesOnPopWithResult()
    {
        Nav n;
        n.attach();
        n.nav().navigateToPage("/");
        auto t = n.nav().navigateToPage("/update_gate", QVariant("decision"));
        // The task stands for the life of the pushed page: it stays open until the page is popped
        // and then carries the value given to pop().
        QVERIFY(!t.isDone());
        QCOMPARE(n.nav().top()->settings.arguments.toString(), QStringLiteral("decision"));
        QVERIFY(n.nav().pop(QVariant("later")));
        QVERIFY(t.isDone());
        QCOMPARE(t.result().toString(), QStringLiteral("later"));
        QCOMPARE(n.observer->log, (QStringList{"push:/splash<none", "push:/update_gate</splash", "pop:/update_gate>/splash"}));
    }

    void splashFoundByItsSettingsNameOnly()
    {
        Nav n;
        n.attach();
        n.nav().navigateToPage("/");
        n.nav().navigateToPage("/locateme");
        // "/" is the name navigated to, but the route on the stack is called "/splash". A search
        // that finds nothing must leave the stack as it was, since popping while searching would
        // lose "/locateme".
        QVERIFY(!n.nav().popUntil("/"));
        QCOMPARE(n.nav().depth(), 2);
        QVERIFY(n.nav().popUntil("/splash"));
        QCOMPARE(n.nav().depth(), 1);
    }

    void clearLeavesExactlyOneRoute()
    {
        Nav n;
        n.attach();
        auto first = n.nav().navigateToPage("/");
        n.nav().navigateToPage("/locateme");
        n.nav().navigateToPage("/notification_permission");
        // Removes all three routes and pushes the new one.
        n.nav().navigateToPageClear("/home");
        QCOMPARE(n.nav().depth(), 1);
        QCOMPARE(n.nav().topRouteName(), QStringLiteral("/home"));
        // Whoever awaited a removed page must be released too, although no pop() named a result
        // for it.
        QVERIFY(first.isDone()); // removed routes end
        QVERIFY(!n.nav().pop()); // the last route stays
    }

    void homeDropsArguments()
    {
        Nav n;
        n.attach();
        n.nav().navigateToPage("/home", QVariant(7));
        QVERIFY(!n.nav().top()->settings.arguments.isValid());
    }

    void unknownRouteReportsNoScreenName()
    {
        Nav n;
        n.attach();
        n.nav().navigateToPage("/x");
        QCOMPARE(n.nav().top()->page, QStringLiteral("SplashView"));
        // The name is blank where "/" would log "/splash", so a mistyped route is not counted as a
        // visit to the splash page.
        QCOMPARE(n.observer->log, QStringList{"push:<none"});
    }

    void placeholderViewForPagesBuiltElsewhere()
    {
        const PageRoute home = NavigationRoute::instance().generateRoute({QStringLiteral("/home"), {}});
        QCOMPARE(home.viewUrl(), QUrl("qrc:/ui/pages/AppScreenView.qml"));
        const PageRoute gate = NavigationRoute::instance().generateRoute({QStringLiteral("/update_gate"), {}});
        QVERIFY(gate.hasOwnView());
        QCOMPARE(gate.viewUrl(), QUrl("qrc:/ui/pages/UpdateGateView.qml"));
        // A page type without a view of its own gets the plain placeholder.
        PageRoute unbuilt;
        // Built by hand, because the route table does not give out this page name.
        unbuilt.page = QStringLiteral("NotBuiltYetView");
        QVERIFY(!unbuilt.hasOwnView());
        QCOMPARE(unbuilt.viewUrl(), QUrl("qrc:/ui/pages/PlaceholderPage.qml"));
    }

    // Links taken from remote values.
    void onlyHttpsRemoteLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://example.com/event?id=3" << true;
        QTest::newRow("http") << "http://example.com" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // Three slashes leave the host empty, so the https scheme alone is not enough.
        QTest::newRow("no host") << "https:///path" << false;
        // Text before the @ is user info and not the host, and a link that carries any is refused.
        QTest::newRow("user info") << "https://user:pw@example.com" << false;
        QTest::newRow("mailto") << "mailto:a@b.c" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyHttpsRemoteLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, safe);
        QCOMPARE(LinkLauncher::isSafeRemoteLink(link), safe);
        ShellFixture f;
        QList<QUrl> opened;
        // Records the URL in place of opening it, and reports success.
        LinkLauncher::instance().setOpener([&](const QUrl& u) {
            opened << u;
            return Task<bool>::fromValue(true);
        });
        auto t = LinkLauncher::instance().openRemoteLink(link, "[Test]");
        QVERIFY(t.isDone());
        QCOMPARE(t.result(), safe);
        // Checks the effect as well as the answer: a refused link must never reach the opener.
        QCOMPARE(opened.size(), safe ? 1 : 0);
    }

    void feedbackMailIsEncoded()
    {
        // The subject and body hold characters that have a meaning in a URL. Left raw, the & would
        // end the subject field and the # would cut off the rest of the body.
        const QUrl url = LinkLauncher::mailUrl("feedback@zenvoro.app", "Zenvoro & you?", "a=b\nline 2 #1");
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        const QByteArray enc = url.toEncoded();
        QVERIFY(enc.startsWith("mailto:feedback@zenvoro.app?subject="));
        QVERIFY(!enc.contains(" "));
        QVERIFY(!enc.contains("\n"));
        QVERIFY(enc.contains("%26")); // & does not start a new field
        QVERIFY(enc.contains("%23")); // # does not start a fragment
        // Decoding must give back the exact subject, which rules out encoding it twice.
        QCOMPARE(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Zenvoro & you?"));
    }

    void failedLinkIsNonFatalAndToasted_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("opener answers false") << false;
        QTest::newRow("opener throws") << true;
    }
    void failedLinkIsNonFatalAndToasted()
    {
        QFETCH(bool, throws);
        ShellFixture f;
        QStringList toasts;
        LinkLauncher::instance().setToaster([&](const QString& t) { toasts << t; });
        // The co_return makes this lambda a coroutine, so the exception is handed to its task and
        // not thrown straight out of the call. The launcher therefore has to cope with a failed
        // task as well as with a false answer.
        LinkLauncher::instance().setOpener([throws](const QUrl&) -> Task<bool> {
            if (throws)
                throw std::runtime_error("no handler");
            co_return false;
        });
        auto t = LinkLauncher::instance().openFeedbackMail("s", "b");
        QVERIFY(t.isDone());
        // Either way the caller sees a plain false, the user one toast, and analytics one error
        // that is not fatal.
        QVERIFY(!t.hasError());
        QCOMPARE(t.result(), false);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(f.analytics.errors.size(), 1);
        QCOMPARE(f.analytics.errors.first().second, false); // not fatal
    }

    void guardedActionNeverThrows()
    {
        ShellFixture f;
        QStringList toasts;
        LinkLauncher::instance().setToaster([&](const QString& t) { toasts << t; });
        // The exception must not leave this call, or the test would fail here. Its text has to
        // survive into the error report.
        LinkLauncher::instance().runGuarded("[Test]", [] { throw std::runtime_error("boom"); });
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(f.analytics.errors.size(), 1);
        QVERIFY(f.analytics.errors.first().first.contains("boom"));
    }
};

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
