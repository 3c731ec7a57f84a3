// The update gate page's and the notification page's state: how each closes,
// what it reports, and its guards against double taps and double closes.
#include "lib/managers/force_update_manager.h"
#include "lib/managers/push_optin_manager.h"
#include "lib/ui/pages/notification_permission_controller.h"
#include "lib/ui/pages/update_gate_controller.h"
#include "lib/utils/cache_helper.h"
#include "runtime/testing/test_support.h"
#include "tests/support/analytics_fakes.h"
#include "tests/support/engage_fakes.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

struct GateFixture : AnalyticsFixture {
    FakeLinks links;
    QString required;
    QString recommended;
    GateFixture()
    {
        host.provide<LinksPlatform>(&links);
        // Both managers are singletons, so what an earlier test left in them is cleared before
        // this one sets them up.
        ForceUpdateManager::resetForTests();
        PushOptinManager::resetForTests();
        device.package.version = QStringLiteral("1.0");
        // The strings are read through the captured this at each call, so a test can change a
        // limit midway and the next evaluation sees it. Any key other than
        // min_required_version_ios gets the recommended version.
        ForceUpdateManager::instance().setRemoteReader(
            {[](const QString&) { return true; },
             [this](const QString& k) { return k == QLatin1String("min_required_version_ios") ? required : recommended; }});
    }
    // The reader handed to the manager captures this fixture, so the manager must not go on using
    // it once the fixture is gone.
    ~GateFixture()
    {
        ForceUpdateManager::resetForTests();
        PushOptinManager::resetForTests();
    }
    UpdateGateDecision decide()
    {
        // The result is taken at once, with no event loop run in between, so this works only while
        // evaluate() finishes without waiting for anything.
        auto t = ForceUpdateManager::instance().evaluate();
        return t.result();
    }
    // An empty spy gives -1, since last() on an empty list is not allowed.
    int lastResult(const QSignalSpy& spy) const { return spy.isEmpty() ? -1 : spy.last().at(0).toInt(); }
};

// Stands in for the steps behind the notification page, counts the calls and can be made to hang
// or fail. Tests keep their own shared pointer to it, so they can read the counts and answer the
// prompt while the page uses it.
class FakeSteps : public NotificationPageSteps {
public:
    int requests = 0;
    int continues = 0;
    bool continueThrows = false;
    Completer<void> prompt;
    bool hold = false;
    Task<void> requestPermissionDirect() override
    {
        ++requests;
        // With hold set, the caller waits on a task that stays open until the test completes
        // prompt, like a system dialog still on screen. Otherwise the permission step is over at
        // once.
        return hold ? prompt.task() : Task<void>::done();
    }
    void continueAfterNotificationPermission(QObject*) override
    {
        // Counted before the throw, so a failing call shows in the count too.
        ++continues;
        if (continueThrows)
            throw std::runtime_error("navigation failed");
    }
};

} // namespace

// Each test declares its fixture before the page, so the page is destroyed first, while the fakes
// and the managers it works with are still set up.
class TestEngagePages : public QObject {
    Q_OBJECT
private slots:
    // A page opened with nothing to decide must not trap the user: no argument, one of another
    // type and a decision that asks for nothing all close it as cleared, and no event is sent.
    void gateWithoutDecisionClosesCleared_data()
    {
        QTest::addColumn<QVariant>("argument");
        QTest::newRow("missing") << QVariant();
        QTest::newRow("other type") << QVariant(QStringLiteral("force"));
        QTest::newRow("none decision") << QVariant::fromValue(UpdateGateDecision{});
    }
    void gateWithoutDecisionClosesCleared()
    {
        QFETCH(QVariant, argument);
        GateFixture f;
        UpdateGateController page;
        // Connected before start(), because the page closes inside that call and a later spy would
        // miss the signal.
        QSignalSpy closed(&page, &UpdateGateController::closed);
        page.start(argument);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(f.lastResult(closed), int(UpdateGateResult::cleared));
        QVERIFY(f.analytics.events.isEmpty());
    }

    // The later and close buttons both report the method as button; only the back gesture reports
    // back. All three end in the same postponed result.
    void softGatePutOff_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("method");
        QTest::newRow("later") << "later" << "button";
        QTest::newRow("close") << "close" << "button";
        QTest::newRow("back") << "back" << "back";
    }
    void softGatePutOff()
    {
        QFETCH(QString, how);
        QFETCH(QString, method);
        GateFixture f;
        // 1.1 is above the installed 1.0 and only recommended, which makes the gate soft.
        f.recommended = QStringLiteral("1.1");
        UpdateGateController page;
        QSignalSpy closed(&page, &UpdateGateController::closed);
        page.start(QVariant::fromValue(f.decide()));
        QVERIFY(page.hasDecision() && !page.isForce());
        QCOMPARE(f.analytics.eventNames(), QStringList{QStringLiteral("soft_update_shown")});
        if (how == QLatin1String("later"))
            page.laterTapped();
        else if (how == QLatin1String("close"))
            page.closeTapped();
        else
            page.backRequested();
        // Were it not ignored, closed would count 2 here.
        page.laterTapped(); // a second close is ignored
        QCOMPARE(closed.count(), 1);
        QCOMPARE(f.lastResult(closed), int(UpdateGateResult::postponed));
        const auto postponed = f.analytics.events.last();
        QCOMPARE(postponed.name, QStringLiteral("update_postponed"));
        QCOMPARE(postponed.params.value(QStringLiteral("dismiss_method")).toString(), method);
        QCOMPARE(postponed.params.value(QStringLiteral("mode")).toString(), QStringLiteral("soft"));
        QCOMPARE(postponed.params.value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
        QCOMPARE(postponed.params.value(QStringLiteral("app_version")).toString(), QStringLiteral("1.0"));
    }

    // Installed 1.0 against a required 2.0. The three ways that put a soft gate off emit nothing
    // here; only a new evaluation that no longer demands the update closes the page.
    void forceGateHasNoWayOutButCleared()
    {
        GateFixture f;
        f.required = QStringLiteral("2.0");
        UpdateGateController page;
        QSignalSpy closed(&page, &UpdateGateController::closed);
        page.start(QVariant::fromValue(f.decide()));
        QVERIFY(page.isForce());
        page.backRequested();
        page.laterTapped();
        page.closeTapped();
        QCOMPARE(closed.count(), 0);
        // Back from the store without updating: stays.
        page.updateTapped();
        // Returning to the app evaluates again. The version is still 1.0 and the limit 2.0, so the
        // gate holds.
        f.lifecycle.controller.add(AppLifecycleState::Resumed);
        QCOMPARE(closed.count(), 0);
        // The required version is lowered: the next return closes it.
        f.required = QStringLiteral("1.0");
        // The limit now equals the installed 1.0, and an equal version satisfies it. The result is
        // cleared although the update button was tapped earlier.
        f.lifecycle.controller.add(AppLifecycleState::Resumed);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(f.lastResult(closed), int(UpdateGateResult::cleared));
        // The evaluations on each return must not report the gate as shown again.
        QCOMPARE(f.analytics.eventNames().count(QStringLiteral("force_update_shown")), 1);
    }

    // After the update button, the next return closes a soft gate as ctaReturned, even though the
    // version is still 1.0 and 1.1 is still recommended.
    void softGateReturnFromTheStore()
    {
        GateFixture f;
        f.recommended = QStringLiteral("1.1");
        UpdateGateController page;
        QSignalSpy closed(&page, &UpdateGateController::closed);
        page.start(QVariant::fromValue(f.decide()));
        page.updateTapped();
        QCOMPARE(f.links.opened.size(), 1);
        QCOMPARE(f.links.opened.first().scheme(), QStringLiteral("itms-apps")); // the store app first
        QVERIFY(f.analytics.eventNames().contains(QStringLiteral("update_cta_clicked")));
        QCOMPARE(closed.count(), 0); // the page stays while the user is in the store
        f.lifecycle.controller.add(AppLifecycleState::Resumed);
        QCOMPARE(f.lastResult(closed), int(UpdateGateResult::ctaReturned));
        // The suppression is good for one use: the first call takes it and the second finds
        // nothing.
        QVERIFY(ForceUpdateManager::instance().consumeAppOpenSuppression());
        QVERIFY(!ForceUpdateManager::instance().consumeAppOpenSuppression());
    }

    // Without a tap on the update button a return closes the soft gate as cleared and leaves no
    // suppression behind, which is what tells it from a return from the store.
    void softGateBackgroundOnlyClears()
    {
        GateFixture f;
        f.recommended = QStringLiteral("1.1");
        UpdateGateController page;
        QSignalSpy closed(&page, &UpdateGateController::closed);
        page.start(QVariant::fromValue(f.decide()));
        f.lifecycle.controller.add(AppLifecycleState::Paused); // other states change nothing
        QCOMPARE(closed.count(), 0);
        f.lifecycle.controller.add(AppLifecycleState::Resumed);
        QCOMPARE(f.lastResult(closed), int(UpdateGateResult::cleared));
        QVERIFY(!ForceUpdateManager::instance().consumeAppOpenSuppression());
    }

    void storeLinksRefused()
    {
        GateFixture f;
        f.required = QStringLiteral("2.0");
        // The fake turns down each address, so the page has to go through its whole list of store
        // links.
        f.links.accepts = [](const QUrl&) { return false; };
        UpdateGateController page;
        page.start(QVariant::fromValue(f.decide()));
        page.updateTapped();
        QCOMPARE(f.links.tried.size(), 2); // the store app, then the web page
        QCOMPARE(f.links.tried.last().scheme(), QStringLiteral("https"));
        QVERIFY(page.storeFailed());
        // The failure comes after both links were tried, so it is the last event, behind the one
        // for the tap itself.
        QCOMPARE(f.analytics.events.last().name, QStringLiteral("update_store_open_failed"));
        // A later tap that succeeds leaves the line until the page closes.
        f.links.accepts = [](const QUrl&) { return true; };
        page.updateTapped();
        QVERIFY(page.storeFailed());
    }

    // Every event of the gate leads with the platform and the version, then
    // lists its own parameters in their order, never sorted by name.
    void gateEventsLeadWithPlatformAndVersion_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("skipped") << "update_gate_skipped" << QStringList{"platform", "app_version", "reason", "mode"};
        QTest::newRow("soft shown") << "soft_update_shown" << QStringList{"platform", "app_version", "min_recommended"};
        QTest::newRow("force shown") << "force_update_shown" << QStringList{"platform", "app_version", "min_required"};
        QTest::newRow("postponed") << "update_postponed" << QStringList{"platform", "app_version", "mode", "dismiss_method"};
        QTest::newRow("update tapped") << "update_cta_clicked" << QStringList{"platform", "app_version", "mode"};
        QTest::newRow("store not opened") << "update_store_open_failed" << QStringList{"platform", "app_version", "mode"};
        QTest::newRow("completed") << "update_completed" << QStringList{"platform", "app_version", "previous_version", "mode"};
    }
    // Each row brings the manager or the page to the point where it sends the named event, then
    // compares the recorded order of its parameters.
    void gateEventsLeadWithPlatformAndVersion()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, order);
        GateFixture f;
        UpdateGateController page;
        if (event == QLatin1String("update_gate_skipped")) {
            f.recommended = QStringLiteral("1.1");
            // The first function now answers false, so the evaluation reports a skipped gate
            // instead of asking for the 1.1 update.
            ForceUpdateManager::instance().setRemoteReader(
                {[](const QString&) { return false; }, [&f](const QString& k) { return k == QLatin1String("min_recommended_version_ios") ? f.recommended : QString(); }});
            f.decide();
        } else if (event == QLatin1String("update_completed")) {
            // Acts as if the gate had been shown on version 0.9. The app now runs 1.0, so the
            // update counts as completed, with 0.9 as the previous version.
            CacheHelper::instance().setUpdateGateShownVersion(QStringLiteral("0.9"));
            CacheHelper::instance().setUpdateGateShownMode(QStringLiteral("soft"));
            QVERIFY(ForceUpdateManager::instance().reportUpdateCompletedIfAny().isDone());
        } else {
            (event == QLatin1String("force_update_shown") ? f.required : f.recommended) = QStringLiteral("2.0");
            // The link must be refused before the tap further down, or the store would open and no
            // failure would be sent.
            if (event == QLatin1String("update_store_open_failed"))
                f.links.accepts = [](const QUrl&) { return false; };
            page.start(QVariant::fromValue(f.decide()));
            // The two shown events need no tap, as start() sends them. Of the names that begin
            // with update_, the postponed one needs the later button and the other two the update
            // button.
            if (event == QLatin1String("update_postponed"))
                page.laterTapped();
            else if (event.startsWith(QLatin1String("update_")))
                page.updateTapped();
        }
        // Searched by name, because a single run can send several events: a refused store link
        // comes after the gate shown and the button tapped.
        const auto sent = std::find_if(f.analytics.events.cbegin(), f.analytics.events.cend(),
                                       [&](const LoggedEvent& e) { return e.name == event; });
        // Leaves the test when the event is absent, before sent is dereferenced, and prints the
        // names that did arrive.
        QVERIFY2(sent != f.analytics.events.cend(), qPrintable(f.analytics.eventNames().join(QLatin1Char(' '))));
        QCOMPARE(sent->order, order);
        QCOMPARE(sent->params.value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
        QCOMPARE(sent->params.value(QStringLiteral("app_version")).toString(), QStringLiteral("1.0"));
    }

    // With the first function answering false, an evaluation leaves one update_gate_skipped event,
    // so a single event after two calls shows that the second did not evaluate.
    void testPanelEvaluatesOnce()
    {
        GateFixture f;
        f.required = QStringLiteral("2.0");
        ForceUpdateManager::instance().setRemoteReader(
            {[](const QString&) { return false; }, [&f](const QString& k) { return k == QLatin1String("min_required_version_ios") ? f.required : QString(); }});
        UpdateGateController panel;
        panel.evaluateOnce();
        panel.evaluateOnce();
        QCOMPARE(f.analytics.eventNames(), QStringList{QStringLiteral("update_gate_skipped")});
    }

    // --- notification page ---------------------------------------------------

    void notificationPageChoices()
    {
        GateFixture f;
        auto steps = std::make_shared<FakeSteps>();
        // Keeps the permission request open, so that the page stays busy while the further taps
        // arrive.
        steps->hold = true;
        NotificationPermissionController page;
        page.setSteps(steps);
        QCOMPARE(f.analytics.eventNames(), QStringList{QStringLiteral("push_prompt_shown")});
        page.allowTapped();
        page.allowTapped(); // busy: ignored
        page.notNowTapped();
        QVERIFY(page.busy());
        QCOMPARE(steps->requests, 1);
        // The choice is reported at the tap, before the system has answered, and the ignored taps
        // add no second result.
        QCOMPARE(f.analytics.eventNames().count(QStringLiteral("push_prompt_result")), 1);
        QCOMPARE(f.analytics.events.last().params.value(QStringLiteral("result")).toString(), QStringLiteral("accepted"));
        QCOMPARE(steps->continues, 0); // waits for the system's answer
        // Completing the prompt runs the rest of the page's step within this call, so the next
        // line can check it directly.
        steps->prompt.complete();
        QCOMPARE(steps->continues, 1);
        // The next step hangs: after 15 s the buttons work again.
        f.clock.clock.advance(NotificationPermissionController::kBusyMs - 1);
        // One millisecond before the limit the page is still busy, and the next one frees it,
        // which fixes the limit at exactly kBusyMs.
        QVERIFY(page.busy());
        f.clock.clock.advance(1);
        QVERIFY(!page.busy());
    }

    // Declining here skips the permission request but still moves on, and is reported as deferred.
    void notificationPageNotNow()
    {
        GateFixture f;
        auto steps = std::make_shared<FakeSteps>();
        NotificationPermissionController page;
        page.setSteps(steps);
        page.notNowTapped();
        QCOMPARE(steps->requests, 0); // no system prompt
        QCOMPARE(steps->continues, 1);
        QCOMPARE(f.analytics.events.last().params.value(QStringLiteral("result")).toString(), QStringLiteral("deferred"));
    }

    // An exception from the next step must neither escape the tap nor leave the page busy, or the
    // buttons would stay dead until the time limit.
    void notificationPageFailingStepEndsBusy()
    {
        GateFixture f;
        auto steps = std::make_shared<FakeSteps>();
        steps->continueThrows = true;
        NotificationPermissionController page;
        page.setSteps(steps);
        page.notNowTapped();
        QVERIFY(!page.busy());
        // hold is off, so the request is over at once and the second throw also happens within
        // this tap, by the other button's path.
        page.allowTapped();
        QVERIFY(!page.busy());
        QCOMPARE(steps->continues, 2); // the user could tap again
    }
};

QTEST_GUILESS_MAIN(TestEngagePages)
#include "tst_engage_pages.moc"
