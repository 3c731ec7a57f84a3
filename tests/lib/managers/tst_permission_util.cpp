/*
 * Drives the static PermissionUtil against fake permissions, fake ads and a hand-moved clock, and
 * compares the prompts, analytics events and push follow-ups that come out. A test sets the
 * system's answer, makes the request, moves the clock where the request waits on it, and then
 * reads the records. PermissionUtil keeps its state between calls, so the fixture resets it before
 * and after use. Location requests are tested as sequences because an earlier answer decides
 * whether a later request may prompt.
 */
#include "tests/support/collaborator_fakes.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/permission_util.h"
#include "tests/support/fake_permissions.h"
#include "tests/support/shell_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

// Lets the enum travel through QVariant-based test data. Qt then handles
// QList<LocationPermission>, the type of the answers column, without a declaration of its own.
Q_DECLARE_METATYPE(LocationPermission)

namespace {

// Writes every follow-up into one list, so a single comparison checks both which calls were made
// and their order.
struct Push : PushPermissionFollowUps {
    QStringList calls;
    Task<void> requestPushToken() override
    {
        calls << QStringLiteral("token");
        return Task<void>::done();
    }
    void trackSystemResult(bool granted) override { calls << (granted ? QStringLiteral("granted") : QStringLiteral("denied")); }
    void registerPushToken(const QString& reason, bool force) override
    {
        // A bool is formatted as a number, so a forced call with reason permission_granted reads
        // "register:permission_granted:1".
        calls << QStringLiteral("register:%1:%2").arg(reason).arg(force);
    }
};

struct Fixture : ShellFixture {
    FakePermissions permissions;
    Push push;
    FakeFullScreenAds ads;
    Fixture()
    {
        // The reset comes before the set-up below so that it cannot undo it. The pointers handed
        // out afterwards refer to members of this fixture and are valid only while it lives.
        PermissionUtil::resetForTests();
        host.provide<PermissionsPlatform>(&permissions);
        PermissionUtil::setPushFollowUps(&push);
        AppManager::Collaborators app;
        app.fullScreenAds = &ads;
        AppManager::instance().setCollaborators(app);
    }
    ~Fixture() { PermissionUtil::resetForTests(); }

    // One location request; answers (granted, callback states).
    std::pair<bool, QList<LocationPermission>> request(bool gesture)
    {
        // The callback holds a reference to this local list, so it has to run before the function
        // returns.
        QList<LocationPermission> seen;
        auto t = PermissionUtil::requestLocationPermission(gesture, [&seen](LocationPermission p, bool) { seen << p; });
        // Lets work that is due at once run, without simulating any waiting. The result is read
        // straight after, so this helper suits only requests that finish at the current clock
        // time.
        clock.clock.advance(0);
        return {t.result(), seen};
    }
    QStringList locationEvents() const
    {
        QStringList out;
        // An event without parameters gives its bare name, others gain a colon and the type, as in
        // "location_permission_grant:while_in_use". A view event that gained parameters would
        // therefore show up as a mismatch.
        for (const auto& e : analytics.events)
            if (e.first.startsWith(QLatin1String("location_permission")))
                out << e.first + (e.second.isEmpty() ? QString() : QLatin1Char(':') + e.second.value(QStringLiteral("permission_type")).toString());
        return out;
    }
};

} // namespace

class TestPermissionUtil : public QObject {
    Q_OBJECT
private slots:
    // The prompt rules, as a sequence of requests in one run.
    void locationRequestSequences_data()
    {
        QTest::addColumn<QList<LocationPermission>>("answers");   // the system's answers, in turn
        QTest::addColumn<QList<bool>>("gestures");                // each request's user-gesture flag
        QTest::addColumn<int>("prompts");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("lastGranted");

        using P = LocationPermission;
        QTest::newRow("grant while in use") << QList<P>{P::whileInUse} << QList<bool>{true} << 1
                                            << QStringList{"location_permission_view", "location_permission_grant:while_in_use"} << true;
        QTest::newRow("grant always") << QList<P>{P::always} << QList<bool>{false} << 1
                                      << QStringList{"location_permission_view", "location_permission_grant:always"} << true;
        // The second request has no gesture, so the earlier denial stops it before the prompt and
        // before the view event.
        QTest::newRow("denial then automatic request: no second prompt")
            << QList<P>{P::denied} << QList<bool>{true, false} << 1
            << QStringList{"location_permission_view", "location_permission_denied"} << false;
        // The first request may prompt without a tap because nothing has been refused yet. Both
        // prompts end in the same denial, and only a changed answer is reported, so the events are
        // view, denied, view.
        QTest::newRow("denial then a tap prompts again, same answer sends no event")
            << QList<P>{P::denied} << QList<bool>{false, true} << 2
            << QStringList{"location_permission_view", "location_permission_denied", "location_permission_view"} << false;
        // Denial for good sends the same event as a plain denial; the two differ in what follows,
        // since here even a tap no longer prompts.
        QTest::newRow("denied for good: never again, tap or not")
            << QList<P>{P::deniedForever} << QList<bool>{true, true, false} << 1
            << QStringList{"location_permission_view", "location_permission_denied"} << false;
        // The answers are used in turn: the first prompt gets denied, the second whileInUse, which
        // gives a view and an outcome event for each.
        QTest::newRow("denial, then a tap grants")
            << QList<P>{P::denied, P::whileInUse} << QList<bool>{true, true} << 2
            << QStringList{"location_permission_view", "location_permission_denied", "location_permission_view",
                           "location_permission_grant:while_in_use"}
            << true;
        // An undetermined answer is not a refusal, so the second request prompts although neither
        // has a gesture.
        QTest::newRow("unable to determine: no event, may ask again automatically")
            << QList<P>{P::unableToDetermine} << QList<bool>{false, false} << 2
            << QStringList{"location_permission_view", "location_permission_view"} << false;
    }
    void locationRequestSequences()
    {
        QFETCH(QList<LocationPermission>, answers);
        QFETCH(QList<bool>, gestures);
        QFETCH(int, prompts);
        QFETCH(QStringList, events);
        QFETCH(bool, lastGranted);
        Fixture f;
        f.permissions.locationAnswers = answers;
        bool granted = false;
        for (bool g : gestures) {
            // A granted state answers at once on later requests.
            granted = f.request(g).first;
        }
        QCOMPARE(f.permissions.prompts.count(QStringLiteral("location")), prompts);
        QCOMPARE(f.locationEvents(), events);
        QCOMPARE(granted, lastGranted);
    }

    void alreadyGrantedAnswersWithoutPromptOrEvent()
    {
        Fixture f;
        // Set as the system's current state, not as an answer to a prompt, so the request has to
        // find it by checking before it asks.
        f.permissions.location = LocationPermission::always;
        const auto [granted, seen] = f.request(false);
        QVERIFY(granted);
        QCOMPARE(seen, QList<LocationPermission>{LocationPermission::always});
        QVERIFY(f.permissions.prompts.isEmpty());
        QVERIFY(f.locationEvents().isEmpty());
    }

    void noPromptWhileAnAdCoversTheApp()
    {
        Fixture f;
        // The request below carries a gesture, which gets past an earlier denial but not past an
        // ad. The caller learns of the refusal only through the false result.
        f.ads.interstitialShowing = true;
        const auto [granted, seen] = f.request(true);
        QVERIFY(!granted);
        QVERIFY(seen.isEmpty()); // the callback is not called
        QVERIFY(f.permissions.prompts.isEmpty());
        QVERIFY(f.analytics.events.isEmpty());
    }

    void failedRequestCountsAsUndetermined()
    {
        Fixture f;
        // The view event goes out before the system answers, so it is recorded even though the
        // request then fails. The failure becomes a state passed to the callback and kept as the
        // last requested permission.
        f.permissions.locationRequestFails = true;
        const auto [granted, seen] = f.request(true);
        QVERIFY(!granted);
        QCOMPARE(seen, QList<LocationPermission>{LocationPermission::unableToDetermine});
        QCOMPARE(PermissionUtil::lastRequestedPermission(), LocationPermission::unableToDetermine);
        QCOMPARE(f.locationEvents(), QStringList{"location_permission_view"});
    }

    void checkReadsWithoutAsking()
    {
        Fixture f;
        f.permissions.location = LocationPermission::deniedForever;
        QList<QPair<LocationPermission, bool>> seen;
        auto t = PermissionUtil::checkLocationPermission([&](LocationPermission p, bool g) { seen.append({p, g}); });
        QVERIFY(!t.result());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].first, LocationPermission::deniedForever);
        QVERIFY(f.permissions.prompts.isEmpty());
    }

    void notificationPollWaitsWhileAnAdIsUp()
    {
        Fixture f;
        f.ads.interstitialShowing = true;
        auto t = PermissionUtil::requestNotificationPermission();
        // The flag goes up and the token is requested as soon as the call is made, well before any
        // prompt is on screen.
        QVERIFY(PermissionUtil::isNotificationPromptShowing());
        QCOMPARE(f.push.calls, QStringList{"token"});
        // Two full intervals pass under the ad without a prompt, and the request stays pending
        // instead of giving up.
        f.clock.clock.advance(PermissionUtil::kNotificationPollMs * 2);
        QVERIFY(f.permissions.prompts.isEmpty());
        QVERIFY(PermissionUtil::isNotificationPromptShowing());
        f.ads.interstitialShowing = false;
        // Polls stay on the interval grid: two intervals have passed, so the next poll falls at
        // the end of the third. One millisecond before it nothing happens, even though the ad is
        // already gone.
        f.clock.clock.advance(PermissionUtil::kNotificationPollMs - 1);
        QVERIFY(f.permissions.prompts.isEmpty());
        f.clock.clock.advance(1);
        QCOMPARE(f.permissions.prompts, QStringList{"notifications"});
        QCOMPARE(f.analytics.names(), (QStringList{"notification_permission_view", "notification_permission_grant"}));
        QVERIFY(!PermissionUtil::isNotificationPromptShowing());
    }

    void notificationPollAlreadyGrantedSendsNothing()
    {
        Fixture f;
        // The first poll finds the permission granted and ends the wait. The flag must drop here
        // too, or the prompt would seem to be showing for good.
        f.permissions.notifications = NotificationPermissionStatus::authorized;
        auto t = PermissionUtil::requestNotificationPermission();
        f.clock.clock.advance(PermissionUtil::kNotificationPollMs);
        QVERIFY(!PermissionUtil::isNotificationPromptShowing());
        QVERIFY(f.permissions.prompts.isEmpty());
        QVERIFY(f.analytics.events.isEmpty());
    }

    void notificationPollFailureIsNotACrash()
    {
        Fixture f;
        // A failing request has to clear the flag like an answered one, and it is reported once as
        // an error.
        f.permissions.notificationRequestFails = true;
        auto t = PermissionUtil::requestNotificationPermission();
        f.clock.clock.advance(PermissionUtil::kNotificationPollMs);
        QVERIFY(!PermissionUtil::isNotificationPromptShowing());
        QCOMPARE(f.analytics.errors.size(), 1);
        QVERIFY(!f.analytics.errors[0].second); // non-fatal
    }

    void directNotificationRequest_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("push");
        // The status travels as an int, so this enum needs no meta-type declaration. Both
        // authorized and provisional count as a grant and lead to a forced registration after the
        // result is tracked.
        QTest::newRow("allowed") << int(NotificationPermissionStatus::authorized)
                                 << QStringList{"notification_permission_view", "notification_permission_grant"}
                                 << QStringList{"granted", "register:permission_granted:1"};
        QTest::newRow("provisional") << int(NotificationPermissionStatus::provisional)
                                     << QStringList{"notification_permission_view", "notification_permission_grant"}
                                     << QStringList{"granted", "register:permission_granted:1"};
        QTest::newRow("denied") << int(NotificationPermissionStatus::denied)
                                << QStringList{"notification_permission_view", "notification_permission_deny"}
                                << QStringList{"denied"};
        // Without a decision there is nothing to track or register, so the view event stands
        // alone.
        QTest::newRow("not determined") << int(NotificationPermissionStatus::notDetermined)
                                        << QStringList{"notification_permission_view"} << QStringList{};
    }
    void directNotificationRequest()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, events);
        QFETCH(QStringList, push);
        Fixture f;
        f.permissions.notificationAnswer = NotificationPermissionStatus(answer);
        auto t = PermissionUtil::requestNotificationPermissionDirect();
        // The clock is not moved: unlike the polled request, this one finishes within the call.
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(f.analytics.names(), events);
        // No "token" entry is expected in any row, because the direct request does not ask for the
        // push token as the polled one does.
        QCOMPARE(f.push.calls, push);
    }

    void trackingPromptOnlyWhenNeverAnswered()
    {
        {
            // The inner scopes destroy the first fixture, and so reset PermissionUtil, before the
            // second one is built.
            Fixture f;
            auto t = PermissionUtil::initATT();
            QVERIFY(f.permissions.prompts.isEmpty());
            f.clock.clock.advance(PermissionUtil::kTrackingPromptDelayMs);
            QCOMPARE(f.permissions.prompts, QStringList{"tracking"});
            QCOMPARE(f.analytics.names(), (QStringList{"att_dialogue_view", "att_allow_tracking"}));
        }
        {
            Fixture f;
            f.permissions.tracking = TrackingStatus::denied;
            auto t = PermissionUtil::initATT();
            // Time is moved on so that a delayed prompt would have its chance to appear.
            f.clock.clock.advance(1000);
            QVERIFY(f.permissions.prompts.isEmpty());
            QVERIFY(f.analytics.events.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestPermissionUtil)
#include "tst_permission_util.moc"
