#include "runtime/clock.h"
#include "runtime/fake_clock.h"
#include "runtime/real_clock.h"
#include <QTest>

using namespace zenvoro;

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void firesInTimeOrderWithNowAtDueTime()
    {
        FakeClockScope s;
        QList<QPair<QString, qint64>> fired;
        Clock& c = Clock::instance();
        c.schedule(300, 0, [&] { fired.append({"c", c.monotonicMs()}); });
        c.schedule(100, 0, [&] { fired.append({"a", c.monotonicMs()}); });
        c.schedule(100, 0, [&] { fired.append({"b", c.monotonicMs()}); }); // same due: scheduling order
        s.clock.advance(99);
        QVERIFY(fired.isEmpty());
        s.clock.advance(1);
        QCOMPARE(fired.size(), 2);
        QCOMPARE(fired[0].first, QString("a"));
        QCOMPARE(fired[1].first, QString("b"));
        QCOMPARE(fired[1].second, 100);
        s.clock.advance(1000);
        QCOMPARE(fired.size(), 3);
        QCOMPARE(fired[2].second, 300);
        QCOMPARE(c.monotonicMs(), 1100);
    }

    void timerScheduledFromCallbackFiresInSameAdvance()
    {
        FakeClockScope s;
        int count = 0;
        Clock::instance().schedule(10, 0, [&] {
            ++count;
            Clock::instance().schedule(10, 0, [&] { ++count; });
        });
        s.clock.advance(20);
        QCOMPARE(count, 2);
    }

    void periodicAndCancel()
    {
        FakeClockScope s;
        Timer t;
        int n = 0;
        t.startPeriodic(600, [&] { ++n; });
        s.clock.advance(1800);
        QCOMPARE(n, 3);
        t.cancel();
        s.clock.advance(6000);
        QCOMPARE(n, 3);
        QVERIFY(!t.isActive());
    }

    // Delays and periods up to 2^63 - 1 ms: held at the end of time, never
    // wrapped into the past.
    void fakeClockLongestDelaysDoNotWrap()
    {
        FakeClockScope s;
        constexpr qint64 kForever = std::numeric_limits<qint64>::max();
        s.clock.advance(5);
        int once = 0, periodic = 0;
        Clock::instance().schedule(kForever, 0, [&] { ++once; });
        Clock::instance().schedule(10, kForever, [&] { ++periodic; });
        s.clock.advance(1000);
        QCOMPARE(once, 0);
        QCOMPARE(periodic, 1);
        s.clock.advance(kForever);
        QCOMPARE(s.clock.monotonicMs(), kForever);
        QCOMPARE(once, 1);
        QCOMPARE(periodic, 2);
    }

    void timerDiesWithItsHolder()
    {
        FakeClockScope s;
        int n = 0;
        {
            Timer t;
            t.start(100, [&] { ++n; });
        }
        s.clock.advance(200);
        QCOMPARE(n, 0);
    }

    void singleShotBoundToOwner()
    {
        FakeClockScope s;
        int n = 0;
        auto* owner = new QObject;
        Clock::instance().singleShot(owner, 100, [&] { ++n; });
        delete owner;
        s.clock.advance(200);
        QCOMPARE(n, 0);
        QCOMPARE(s.clock.pendingTimers(), 0);
    }

    // An owner that lives long (a session endpoint sends a message with a
    // reply wait every time a peer asks) keeps nothing of the timers it had:
    // once a timer has run or been cancelled, its hold on the owner is gone.
    void singleShotLeavesNothingOnItsOwner_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("timers that ran") << false;
        QTest::newRow("timers cancelled") << true;
    }
    void singleShotLeavesNothingOnItsOwner()
    {
        QFETCH(bool, cancelled);
        struct Owner : QObject {
            int holds() const { return receivers(SIGNAL(destroyed(QObject*))); }
        };
        FakeClockScope s;
        Owner owner;
        const int before = owner.holds();
        int ran = 0;
        QList<TimerId> ids;
        for (int i = 0; i < 1000; ++i)
            ids << Clock::instance().singleShot(&owner, 100, [&] { ++ran; });
        QCOMPARE(owner.holds(), before + 1000);
        if (cancelled)
            for (TimerId id : ids)
                Clock::instance().cancel(id);
        s.clock.advance(100);
        QCOMPARE(ran, cancelled ? 0 : 1000);
        QCOMPARE(s.clock.pendingTimers(), 0);
        QCOMPARE(owner.holds(), before);
        // It still binds the next one.
        auto* shortLived = new Owner;
        Clock::instance().singleShot(shortLived, 100, [&] { ++ran; });
        delete shortLived;
        s.clock.advance(100);
        QCOMPARE(ran, cancelled ? 0 : 1000);
        QCOMPARE(s.clock.pendingTimers(), 0);
    }

    void wallTimeFollowsAdvanceAndZone()
    {
        FakeClockScope s;
        const QDateTime start(QDate(2025, 3, 5), QTime(23, 59, 59), QTimeZone(3 * 3600));
        s.clock.setNow(start);
        s.clock.advance(1000);
        QCOMPARE(Clock::instance().now().date(), QDate(2025, 3, 6));
        QCOMPARE(Clock::instance().now().offsetFromUtc(), 3 * 3600);
        QCOMPARE(Clock::instance().nowUtc().time(), QTime(21, 0, 0));
    }

    void stopwatchMeasuresOnlyRunningTime()
    {
        FakeClockScope s;
        Stopwatch sw;
        sw.start();
        s.clock.advance(250);
        sw.stop();
        s.clock.advance(1000);
        QCOMPARE(sw.elapsedMs(), 250);
        sw.start();
        s.clock.advance(50);
        QCOMPARE(sw.elapsedMs(), 300);
    }

    // A QTimer takes an int: delays past 2^31 - 1 ms used to wrap (2^32 + 5
    // ran after 5 ms). They are now due when asked, reached in steps.
    void realClockDelaysPastTheIntRangeDoNotWrap()
    {
        RealClock c;
        const qint64 max = RealClock::kMaxStepMs;
        bool longFired = false;
        // Up to 2^63 - 1 (an option or a remote value may ask for that): the
        // deadline is held at the end of time rather than wrapping into the past.
        constexpr qint64 kForever = std::numeric_limits<qint64>::max();
        for (qint64 d : {max, max + 1, (qint64(1) << 32) + 5, qint64(1) << 40, kForever - 1, kForever}) {
            const TimerId id = c.schedule(d, 0, [&] { longFired = true; });
            QVERIFY(c.remainingMs(id) > d - 60000);
            QVERIFY(c.stepMs(id) > 0 && c.stepMs(id) <= max);
        }
        const TimerId periodic = c.schedule(max + 10, max + 10, [&] { longFired = true; });
        QVERIFY(c.stepMs(periodic) > 0 && c.stepMs(periodic) <= max);
        // A periodic timer of the longest period: it runs once, then waits.
        int everTicks = 0;
        const TimerId ever = c.schedule(0, kForever, [&] { ++everTicks; });
        QTRY_COMPARE_WITH_TIMEOUT(everTicks, 1, 10000);
        QVERIFY(c.remainingMs(ever) > kForever / 2);
        bool shortFired = false;
        c.schedule(50, 0, [&] { shortFired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(shortFired, 10000);
        QVERIFY(!longFired);
    }

    void realClockReachesALongDelayInSteps()
    {
        RealClock c(20); // steps of at most 20 ms
        qint64 firedAt = -1;
        const qint64 start = c.monotonicMs();
        const TimerId id = c.schedule(90, 0, [&] { firedAt = c.monotonicMs(); });
        QCOMPARE(c.stepMs(id), 20);
        QTRY_VERIFY_WITH_TIMEOUT(firedAt >= 0, 10000);
        QVERIFY(firedAt - start >= 90);
        QVERIFY(!c.isScheduled(id));

        int ticks = 0;
        const TimerId p = c.schedule(50, 50, [&] { ++ticks; });
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);
        QVERIFY(c.isScheduled(p));
        c.cancel(p);
        QVERIFY(!c.isScheduled(p));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
