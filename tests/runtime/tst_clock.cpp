#include "runtime/clock.h"
#include "runtime/fake_clock.h"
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
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
