// The watch's event log: stored once, sent each time, the app-open count and
// the phone's pull of the whole list.
#include "runtime/fake_clock.h"
#include "tests/watch/watch_fakes.h"
#include "watch/compass_manager.h"
#include "watch/content_view.h"
#include "watch/watch_keys.h"

#include <QCborArray>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::watch;
using namespace zenvoro::watch::testing;

namespace {
// Builds a message as the phone would send it, a map whose "request" key names what is wanted,
// ready to be handed to the fake session.
QCborMap request(const QString& what)
{
    QCborMap m;
    m.insert(QStringLiteral("request"), what);
    return m;
}
} // namespace

// The stored list and the app-open count are read through static calls, so they belong to the user
// defaults and not to one WatchEventLog object. Each slot therefore opens its own SuiteScope
// before it makes a log, a CompassManager or a ContentView, and can expect exact lists and counts.
class TstEventLog : public QObject {
    Q_OBJECT
private slots:
    // Storing drops repeats and keeps the order of first logging, while sending does neither:
    // logging a, b, a stores a, b and sends a, b, a.
    void storedOnceSentEachTime()
    {
        FakeClockScope clock;
        SuiteScope suite;
        FakeSession session;
        WatchEventLog log;
        log.setSession(&session);
        log.logEvent(QStringLiteral("watch_a"));
        log.logEvent(QStringLiteral("watch_b"));
        log.logEvent(QStringLiteral("watch_a"));
        QCOMPARE(WatchEventLog::storedEvents(), (QStringList{QStringLiteral("watch_a"), QStringLiteral("watch_b")}));
        QCOMPARE(session.watchEvents(), (QStringList{QStringLiteral("watch_a"), QStringLiteral("watch_b"), QStringLiteral("watch_a")}));
        // Failed sends are not retried; the name stays stored.
        session.sent.first().onError(QStringLiteral("not_reachable"));
        // Still the three sends from the three logEvent calls; a retry after the error would have
        // made a fourth.
        QCOMPARE(session.sent.size(), 3);
        // The list survives a restart (the suite is read from disk again).
        UserDefaults::resetCache();
        QCOMPARE(WatchEventLog::storedEvents().size(), 2);
    }

    // The log never gets a session here, so logEvent and sendAllEvents must both cope without one,
    // and the name must still be stored.
    void withoutSessionOnlyStored()
    {
        SuiteScope suite;
        WatchEventLog log;
        log.logEvent(QStringLiteral("watch_x"));
        log.sendAllEvents();
        QCOMPARE(WatchEventLog::storedEvents(), QStringList{QStringLiteral("watch_x")});
    }

    // The session is marked unreachable, yet the events are still handed to it: logging does not
    // wait for the phone. The order is part of the check, with the qibla view first, then the app
    // opening, then the count name ending in 1.
    void firstAppearanceOnFreshInstall()
    {
        FakeClockScope clock;
        SuiteScope suite;
        FakeLocationService locations;
        FakeSession session;
        session.reachable = false;
        ContentView view(locations, nullptr, &session);
        view.appear();
        // Moves the fake clock past the startup spinner without really waiting; the compass pages
        // are expected only after that time.
        clock.clock.advance(ContentView::kStartupSpinnerMs);
        QCOMPARE(view.screen(), ContentView::Screen::CompassPages);
        QCOMPARE(session.watchEvents(),
                 (QStringList{kEventQiblaViewed, kEventAppOpened, kEventAppCountPrefix + QStringLiteral("1")}));
        QCOMPARE(WatchEventLog::appOpenCount(), 1);
    }

    // Both activations log the app-opened event, but the stored list keeps one copy of it. The
    // count names differ by their number, so each is stored as an entry of its own.
    void appOpenCountedOncePerActivation()
    {
        SuiteScope suite;
        WatchEventLog log;
        log.beginActivation();
        log.trackAppOpen();
        log.trackAppOpen(); // the pages appeared again in the same activation
        QCOMPARE(WatchEventLog::appOpenCount(), 1);
        // Starting a new activation lets the next trackAppOpen count again; without this call it
        // would be ignored like the repeated one above and the count would stay at 1.
        log.beginActivation();
        log.trackAppOpen();
        QCOMPARE(WatchEventLog::appOpenCount(), 2);
        QCOMPARE(WatchEventLog::storedEvents(),
                 (QStringList{kEventAppOpened, QStringLiteral("watch_app_count1"), QStringLiteral("watch_app_count2")}));
    }

    // An empty list is still a successful pull: the phone gets a reply with a count of 0, and no
    // allWatchEvents message is sent.
    void pullWithNothingStored()
    {
        FakeClockScope clock;
        SuiteScope suite;
        FakeLocationService locations;
        FakeSession session;
        session.reachable = false;
        CompassManager model(locations, nullptr, &session);
        auto reply = session.receive(request(QStringLiteral("getAllEvents")));
        QVERIFY(reply);
        QCOMPARE(reply->value(QStringLiteral("status")).toString(), QStringLiteral("success"));
        // Checked apart from the value because toInteger gives 0 for a missing key too, so the
        // comparison with 0 alone would pass on a reply that has no count.
        QVERIFY(reply->value(QStringLiteral("eventCount")).isInteger());
        QCOMPARE(reply->value(QStringLiteral("eventCount")).toInteger(), 0);
        QCOMPARE(session.withKey(QStringLiteral("allWatchEvents")).size(), 0);
    }

    void pullSendsWholeListBeforeReply()
    {
        FakeClockScope clock;
        SuiteScope suite;
        FakeLocationService locations;
        FakeSession session;
        session.reachable = false;
        CompassManager model(locations, nullptr, &session);
        for (int i = 0; i < 5; ++i)
            model.logEvent(QStringLiteral("watch_e%1").arg(i));
        // The second pull must send the full five events again, so the session holds one
        // allWatchEvents message after round 1 and two after round 2.
        for (int round = 1; round <= 2; ++round) {
            // Stays at -1 if the reply is never called, or comes only after the emit has returned,
            // and then the comparison with round fails.
            int sentBeforeReply = -1;
            emit session.didReceiveMessage(request(QStringLiteral("getAllEvents")), [&](const QCborMap& r) {
                sentBeforeReply = int(session.withKey(QStringLiteral("allWatchEvents")).size());
                // On a mismatch this returns from the lambda only; the test is marked as failed
                // but carries on after the emit.
                QCOMPARE(r.value(QStringLiteral("eventCount")).toInteger(), 5);
            });
            QCOMPARE(sentBeforeReply, round);
            const auto all = session.withKey(QStringLiteral("allWatchEvents"));
            QCOMPARE(all.last().message.value(QStringLiteral("allWatchEvents")).toArray().size(), 5);
        }
    }

    // The order shows in what each list holds: the sent array has just watch_one, while the
    // button's own event is found in the stored list afterwards. Logging first would have put two
    // names in the array.
    void debugButtonSendsBeforeLogging()
    {
        FakeClockScope clock;
        SuiteScope suite;
        FakeLocationService locations;
        FakeSession session;
        session.reachable = false;
        ContentView view(locations, nullptr, &session);
        view.compassManager().logEvent(QStringLiteral("watch_one"));
        view.debugButtonPressed();
        const auto all = session.withKey(QStringLiteral("allWatchEvents"));
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().message.value(QStringLiteral("allWatchEvents")).toArray().toVariantList(),
                 QVariantList{QStringLiteral("watch_one")});
        QVERIFY(WatchEventLog::storedEvents().contains(kEventDebugSendAll));
    }
};

// Runs with a core application and no GUI, so what these slots create, ContentView included, must
// not need one.
QTEST_GUILESS_MAIN(TstEventLog)
#include "tst_event_log.moc"
