/*
 * Drives QiblaFoundGate with a fixed bearing and a varying heading, and checks when it reports the
 * direction as found. The gate enters below 3 degrees and stays in below 5; for a short hold after
 * entry it also tolerates up to 20. Time comes from a fake clock, set up before the gate, so it
 * moves only when a test advances it.
 */
#include "lib/utils/qibla_found_gate.h"
#include "runtime/fake_clock.h"

#include <QTest>

using namespace zenvoro;

// The gate sees (bearing, heading); the bearing is fixed at 100 so the
// heading carries the difference.
class TestQiblaFoundGate : public QObject {
    Q_OBJECT
    static bool eval(QiblaFoundGate& g, double delta) { return g.evaluate(QStringLiteral("test"), 100, 100 + delta); }

private slots:
    void entersBelowThreeOnly_data()
    {
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("found");
        QTest::newRow("3.0 does not enter") << 3.0 << false;
        QTest::newRow("2.99 enters") << 2.99 << true;
        QTest::newRow("-2.99 enters (other side)") << -2.99 << true;
        QTest::newRow("across north") << 0.0 << true;
    }
    void entersBelowThreeOnly()
    {
        FakeClockScope clock;
        QFETCH(double, delta);
        QFETCH(bool, found);
        QiblaFoundGate g;
        QCOMPARE(eval(g, delta), found);
        QCOMPARE(g.found, found);
    }

    void acrossNorthEnters()
    {
        FakeClockScope clock;
        QiblaFoundGate g;
        // The difference is taken the short way round the circle: from 359 to 1 is 2 degrees, not
        // 358.
        QVERIFY(g.evaluate(QStringLiteral("test"), 359, 1));
        QCOMPARE(g.lastDelta, 2.0);
    }

    void keepsBelowFiveAfterHold()
    {
        FakeClockScope clock;
        QiblaFoundGate g;
        QVERIFY(eval(g, 2.9));
        clock.clock.advance(500); // the hold is over
        QVERIFY(eval(g, 4.9));
        // The limit is exclusive, so exactly 5.0 loses the state. The next 4.9 would have kept it
        // but cannot regain it, which stops flicker around a single threshold.
        QVERIFY(!eval(g, 5.0));
        QVERIFY(!eval(g, 4.9)); // lost: needs below 3 again
        QVERIFY(eval(g, 2.5));
    }

    void holdWindowBoundaries_data()
    {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("found");
        QTest::newRow("15 at 100 ms held") << qint64(100) << 15.0 << true;
        QTest::newRow("20 at 100 ms held (at most 20)") << qint64(100) << 20.0 << true;
        QTest::newRow("20.01 at 100 ms lost") << qint64(100) << 20.01 << false;
        QTest::newRow("21 at 100 ms lost") << qint64(100) << 21.0 << false;
        QTest::newRow("15 at 399 ms held") << qint64(399) << 15.0 << true;
        QTest::newRow("15 at 400 ms lost") << qint64(400) << 15.0 << false;
        QTest::newRow("15 at 450 ms lost") << qint64(450) << 15.0 << false;
    }
    void holdWindowBoundaries()
    {
        FakeClockScope clock;
        QFETCH(qint64, after);
        QFETCH(double, delta);
        QFETCH(bool, found);
        QiblaFoundGate g;
        QVERIFY(eval(g, 1));
        clock.clock.advance(after);
        // Deltas of 15 and more are past the normal limit of 5, so only the hold can keep the
        // state. It covers times below 400 ms and deltas up to and including 20, and holdCount
        // rises only when it was needed.
        QCOMPARE(eval(g, delta), found);
        QCOMPARE(g.holdCount, found ? 1 : 0);
    }

    void holdRunsFromEntryNotFromLastGoodEvaluation()
    {
        FakeClockScope clock;
        QiblaFoundGate g;
        QVERIFY(eval(g, 1));
        clock.clock.advance(300);
        QVERIFY(eval(g, 1)); // a good evaluation does not restart the window
        clock.clock.advance(150);
        // Now 300 + 150 = 450 ms have passed since entry but only 150 since the last good
        // evaluation. Losing the state at 10 degrees proves that the window counts from entry.
        QVERIFY(!eval(g, 10));
        // Entering again restarts it.
        QVERIFY(eval(g, 0));
        clock.clock.advance(100);
        QVERIFY(eval(g, 10));
        QCOMPARE(g.holdCount, 1);
    }

    void peakDeltaGrowsUntilVibrated()
    {
        FakeClockScope clock;
        QiblaFoundGate g;
        eval(g, 30);
        eval(g, 12);
        eval(g, 1);
        QCOMPARE(g.peakDelta, 30.0);
        QCOMPARE(g.lastDelta, 1.0);
        // The peak keeps the largest delta, 30, even as the heading closes in. Noting the
        // vibration clears it, so the next evaluation starts a new peak at 4.
        g.noteVibrated();
        QCOMPARE(g.peakDelta, 0.0);
        eval(g, 4);
        QCOMPARE(g.peakDelta, 4.0);
    }
};

QTEST_GUILESS_MAIN(TestQiblaFoundGate)
#include "tst_qibla_found_gate.moc"
