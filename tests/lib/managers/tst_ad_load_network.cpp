// The ad network's online arming and the slot registry's resume walk.
#include "lib/managers/ad_load_network.h"
#include "lib/managers/ad_load_slot.h"
#include "runtime/fake_clock.h"

#include <QTest>

using namespace zenvoro;

namespace {
// Counts both things a return to online sets off: the network's own listener and the slot
// registry's resume hooks. Both callbacks capture this, so the destructor clears the two
// registries before the counters go away.
struct NetworkFixture {
    FakeClockScope clock;
    int listenerCalls = 0;
    QStringList hookReasons;
    NetworkFixture()
    {
        AdLoadNetwork::resetForTests();
        AdLoadSlots::resetForTests();
        AdLoadNetwork::addOnlineListener([this] { ++listenerCalls; });
        AdLoadSlots::addResumeHook([this](const QString& r) { hookReasons << r; });
    }
    ~NetworkFixture()
    {
        AdLoadNetwork::resetForTests();
        AdLoadSlots::resetForTests();
    }
};

// A slot whose loads are answered by hand; blocked while `blocked` is set.
struct TestSlot {
    // Read afresh by blockReason at each check, so a test can block or free the slot at any time
    // by changing it.
    bool blocked = true;
    int sent = 0;
    AdLoadSlot* slot = nullptr;
    TestSlot(bool park = true)
    {
        AdLoadSlotConfig c;
        c.name = QStringLiteral("test");
        // This requester only counts the send and gives the attempt no answer.
        c.requester = [this](std::shared_ptr<AdLoadAttempt>) { ++sent; };
        c.blockReason = [this]() -> std::optional<AdLoadBlock> {
            return blocked ? std::optional<AdLoadBlock>(AdLoadBlock::offline) : std::nullopt;
        };
        c.enhancedEnabled = [] { return true; };
        c.parkWhenBlocked = park;
        // Ownership passes to the registry and the member keeps a borrowed pointer. The callbacks
        // hold this, so a TestSlot must not be copied or moved, and no request or resume may run
        // once it is gone.
        slot = AdLoadSlots::registerSlot(std::make_unique<AdLoadSlot>(std::move(c)));
    }
};
} // namespace

class TestAdLoadNetwork : public QObject {
    Q_OBJECT
private slots:
    void listenersRunThreeSecondsAfterComingOnline_data()
    {
        QTest::addColumn<bool>("startKnownOffline");
        QTest::newRow("from unknown") << false;
        QTest::newRow("from offline") << true;
    }
    void listenersRunThreeSecondsAfterComingOnline()
    {
        QFETCH(bool, startKnownOffline);
        NetworkFixture f;
        if (startKnownOffline)
            AdLoadNetwork::update(false);
        AdLoadNetwork::update(true);
        // The state changes at once; only the listeners and the resume walk wait for the timer.
        QCOMPARE(AdLoadNetwork::online(), std::optional<bool>(true));
        f.clock.clock.advance(2999);
        QCOMPARE(f.listenerCalls, 0);
        QVERIFY(f.hookReasons.isEmpty());
        f.clock.clock.advance(1);
        QCOMPARE(f.listenerCalls, 1);
        // The same timer also starts the resume walk, which hands "online" to the hooks as its
        // reason.
        QCOMPARE(f.hookReasons, QStringList{QStringLiteral("online")});
        // Staying online fires nothing more.
        AdLoadNetwork::update(true);
        // Far longer than the 3 s delay, so a timer armed by the repeated update would have fired
        // by now.
        f.clock.clock.advance(10000);
        QCOMPARE(f.listenerCalls, 1);
    }

    void droppingBeforeThreeSecondsCancels()
    {
        NetworkFixture f;
        AdLoadNetwork::update(true);
        f.clock.clock.advance(2000);
        AdLoadNetwork::update(false);
        // Going offline removes the timer itself. The first rise would have fired 1 s from here,
        // well inside the 5 s advanced next.
        QVERIFY(!AdLoadNetwork::isOnlineTimerPending());
        f.clock.clock.advance(5000);
        QCOMPARE(f.listenerCalls, 0);
        QVERIFY(f.hookReasons.isEmpty());
        // Coming back re-arms a full 3 s from the new rise.
        AdLoadNetwork::update(true);
        // The second rise comes at 7000 ms on the test's time line, so the listener is due at
        // 10000 and must still be silent at 9999.
        f.clock.clock.advance(2999);
        QCOMPARE(f.listenerCalls, 0);
        f.clock.clock.advance(1);
        QCOMPARE(f.listenerCalls, 1);
    }

    void repeatedOnlineWithinWindowFiresOnce()
    {
        NetworkFixture f;
        AdLoadNetwork::update(true);
        f.clock.clock.advance(1000);
        AdLoadNetwork::update(true);
        // This reaches 3000 ms after the first update. Had the second update restarted the delay,
        // the listener would be due at 4000 and the count would still be 0.
        f.clock.clock.advance(2000);
        QCOMPARE(f.listenerCalls, 1);
        f.clock.clock.advance(5000);
        QCOMPARE(f.listenerCalls, 1);
    }

    void unknownFromOfflineRearmsAndUnknownCountsAsNotOffline()
    {
        NetworkFixture f;
        AdLoadNetwork::update(false);
        // Leaving a known offline state for unknown counts as a rise and starts the same 3 s
        // delay.
        AdLoadNetwork::update(std::nullopt);
        f.clock.clock.advance(3000);
        QCOMPARE(f.listenerCalls, 1);
        // Unknown to unknown arms nothing.
        AdLoadNetwork::update(std::nullopt);
        QVERIFY(!AdLoadNetwork::isOnlineTimerPending());
    }

    void resumeAllReachesParkedSlotsThenHooksInOrder()
    {
        NetworkFixture f;
        QStringList order;
        TestSlot a;
        // Never asked for an ad, so it shows that a resume serves waiting demand only and does not
        // start loads of its own.
        TestSlot idle;
        AdLoadSlots::addResumeHook([&order](const QString& r) { order << QStringLiteral("hook2:") + r; });
        QCOMPARE(a.slot->request(), AdLoadOutcome::parked);
        QCOMPARE(a.sent, 0);

        // Still blocked: the demand stays parked, hooks are still called.
        AdLoadSlots::resumeAll(QStringLiteral("ads_ready"));
        // The walk asks for the block reason again, so a resume does not force a blocked slot to
        // send.
        QCOMPARE(a.sent, 0);
        QVERIFY(a.slot->pending());
        QCOMPARE(f.hookReasons, QStringList{QStringLiteral("ads_ready")});
        QCOMPARE(order, QStringList{QStringLiteral("hook2:ads_ready")});

        a.blocked = false;
        idle.blocked = false;
        AdLoadSlots::resumeAll(QStringLiteral("ads_ready"));
        // The demand parked by the single request above is sent once and then no longer pending.
        QCOMPARE(a.sent, 1);
        QVERIFY(!a.slot->pending());
        QCOMPARE(idle.sent, 0); // no waiting demand: resume does nothing
        QCOMPARE(f.hookReasons.size(), 2);
    }

    void onlineResumeRunsParkedDemand()
    {
        NetworkFixture f;
        TestSlot s;
        // The slot starts out blocked, so this request parks. Clearing the flag afterwards leaves
        // the online timer as the trigger that sends it.
        s.slot->request();
        s.blocked = false;
        AdLoadNetwork::update(true);
        f.clock.clock.advance(3000);
        QCOMPARE(s.sent, 1);
    }

    void hookMayRegisterDuringWalk()
    {
        NetworkFixture f;
        int late = 0;
        AdLoadSlots::addResumeHook([&late](const QString&) {
            AdLoadSlots::addResumeHook([&late](const QString&) { ++late; });
        });
        AdLoadSlots::resumeAll(QStringLiteral("x"));
        QCOMPARE(late, 0); // the walk is over a copy
        AdLoadSlots::resumeAll(QStringLiteral("y"));
        // The outer hook runs again in the second walk and adds another inner hook, but only the
        // one added during the first walk is in this copy, so the count is 1 and not 2.
        QCOMPARE(late, 1);
    }
};

QTEST_GUILESS_MAIN(TestAdLoadNetwork)
#include "tst_ad_load_network.moc"
