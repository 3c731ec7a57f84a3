/*
 * Checks which navigation events become screen views in analytics. A push or replace reports the
 * new page and a pop reports the page uncovered, provided that route is a page and has a name. The
 * fixture records the views in order.
 */
#include "lib/routing/analytics_route_observer.h"
#include "tests/support/analytics_fakes.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestAnalyticsRouteObserver : public QObject {
    Q_OBJECT
private slots:
    void pageRoutesReportTheirName()
    {
        AnalyticsFixture f;
        AnalyticsRouteObserver o;
        // The second field tells pages (true) from dialogs (false).
        const ObservedRoute splash{QStringLiteral("/"), true};
        const ObservedRoute home{QStringLiteral("/home"), true};
        const ObservedRoute gate{QStringLiteral("/update_gate"), true};
        o.didPush(splash);
        o.didPush(gate, splash);
        o.didPop(gate, splash); // the uncovered page is on screen again
        o.didReplace(home, splash);
        QCOMPARE(f.analytics.screenViews, (QStringList{QStringLiteral("/"), QStringLiteral("/update_gate"), QStringLiteral("/"), QStringLiteral("/home")}));
    }

    void dialogsAndUnnamedRoutesReportNothing()
    {
        AnalyticsFixture f;
        AnalyticsRouteObserver o;
        const ObservedRoute home{QStringLiteral("/home"), true};
        const ObservedRoute dialog{QStringLiteral("modal"), false};
        const ObservedRoute unnamed{QString(), true};
        o.didPush(dialog, home);
        o.didPop(dialog, home); // closing a dialog does not count as a new view
        o.didPush(unnamed, home);
        // Covers a replace without a new route, and then a pop with nothing beneath: neither
        // leaves a page to report.
        o.didReplace(std::nullopt, home);
        o.didPop(home, std::nullopt);
        QVERIFY(f.analytics.screenViews.isEmpty());
    }

    void serviceFailureIsSwallowed()
    {
        AnalyticsFixture f;
        // The view is still recorded, and the failure that follows must not reach the navigator's
        // call to didPush().
        f.analytics.failLater = true;
        AnalyticsRouteObserver o;
        o.didPush(ObservedRoute{QStringLiteral("/home"), true});
        QCOMPARE(f.analytics.screenViews.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAnalyticsRouteObserver)
#include "tst_analytics_route_observer.moc"
