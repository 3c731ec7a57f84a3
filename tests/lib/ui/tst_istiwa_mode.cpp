// The sun-shadow mode's rules: hold machine, shadow hysteresis, sun cache and
// the guide's geometry.
#include "lib/ui/organisms/ar/istiwa_ghost_guide_painter.h"
#include "lib/ui/organisms/ar/istiwa_hold_machine.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>

using namespace zenvoro;

namespace {

// An input that meets every hold condition: accuracy 12 is within 0 to 30 and elevation 40 is
// above the minimum of 5. Tests start from it and spoil one field, so a failed hold has a single
// cause.
IstiwaHoldInput good()
{
    IstiwaHoldInput in;
    in.hasReading = true;
    in.aligned = true;
    in.accuracy = 12;
    in.sunElevationDeg = 40;
    in.shadowPresent = true;
    return in;
}

// Drives one hold machine with simulated times and counts what it reports. Later calls to ticks
// continue the same hold, so a jump between two ranges acts as a late tick.
struct Run {
    IstiwaHoldMachine m;
    int secondTicks = 0;
    std::optional<qint64> completedAt;
    // Ticks at the given times with the input `at(t)` gives.
    void ticks(qint64 from, qint64 to, const std::function<IstiwaHoldInput(qint64)>& at, qint64 step = 90)
    {
        // The end is inclusive but only reached if it falls on a step: 0 to 3000 in steps of 90
        // ends at 2970.
        for (qint64 t = from; t <= to; t += step)
            tick(t, at(t));
    }
    void tick(qint64 t, const IstiwaHoldInput& in)
    {
        switch (m.onTick(t, in)) {
        case IstiwaHoldMachine::Outcome::SecondTick: ++secondTicks; break;
        case IstiwaHoldMachine::Outcome::Completed:
            // Keeps the first completion only, so a test that waits for another one must reset
            // completedAt first.
            if (!completedAt)
                completedAt = t;
            break;
        default: break;
        }
    }
};

} // namespace

class TstIstiwaMode : public QObject {
    Q_OBJECT
private slots:
    void cleanHoldTicksOnceAndCompletesAtTwoSeconds()
    {
        Run r;
        r.ticks(0, 3000, [](qint64) { return good(); });
        QCOMPARE(r.secondTicks, 1);
        // The first tick only starts the hold. Tick 22 has 1980 ms, which is too little, and tick
        // 23 has 2070. The one second tick falls in between; the end of the second second reports
        // completion instead.
        QCOMPARE(*r.completedAt, qint64(2070)); // first tick with 2000 ms held
        QVERIFY(r.m.latched());
    }

    void aLateTickDoesNotCountAsHeld()
    {
        Run r;
        r.ticks(0, 900, [](qint64) { return good(); });
        r.ticks(1200, 3000, [](qint64) { return good(); }); // one tick 300 ms late
        // The 300 ms gap adds nothing. The hold goes on from 900 ms at 1200 and needs 13 more
        // steps: 900 + 1170 = 2070, reached at 1200 + 1170 = 2370.
        QCOMPARE(*r.completedAt, qint64(2370));
    }

    // Failed ticks pause a hold for a short while and then drop it. The pause is bounded: 450 ms
    // after the last good tick the hold survives, at 540 ms it is gone.
    void graceKeepsAHoldForFiveFailedTicks()
    {
        auto failing = [](qint64) { auto in = good(); in.aligned = false; return in; };
        Run keep;
        keep.ticks(0, 900, [](qint64) { return good(); });
        keep.ticks(990, 1350, failing); // five failed ticks, the last 450 ms after the last good one
        QVERIFY(keep.m.holding());
        keep.ticks(1440, 4000, [](qint64) { return good(); });
        // The hold resumes with 900 ms at 1440, so the whole 540 ms since the last good tick is
        // left out: 1440 + 1170 = 2610.
        QCOMPARE(*keep.completedAt, qint64(2070 + 540)); // the gap does not count

        Run reset;
        reset.ticks(0, 900, [](qint64) { return good(); });
        reset.ticks(990, 1440, failing); // a sixth, 540 ms after
        QVERIFY(!reset.m.holding());
        QCOMPARE(reset.m.holdProgress(), 0.0);
        reset.ticks(1530, 4000, [](qint64) { return good(); });
        QCOMPARE(*reset.completedAt, qint64(1530 + 2070)); // from zero again
    }

    // Both ends of the accuracy range 0 to 30 are included, and so is the lowest elevation, 5. A
    // negative accuracy means there is none.
    void conditionBounds_data()
    {
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<bool>("holds");
        QTest::newRow("no accuracy") << -1.0 << 40.0 << false;
        QTest::newRow("accuracy 0") << 0.0 << 40.0 << true;
        QTest::newRow("accuracy 30") << 30.0 << 40.0 << true;
        QTest::newRow("accuracy 31") << 31.0 << 40.0 << false;
        QTest::newRow("sun 4.99") << 10.0 << 4.99 << false;
        QTest::newRow("sun 5.0") << 10.0 << 5.0 << true;
    }
    void conditionBounds()
    {
        QFETCH(double, accuracy);
        QFETCH(double, elevation);
        QFETCH(bool, holds);
        IstiwaHoldInput in = good();
        in.accuracy = accuracy;
        in.sunElevationDeg = elevation;
        // Checks the condition on its own and then through the machine, so the two cannot drift
        // apart.
        QCOMPARE(in.ready(), holds);
        Run r;
        r.ticks(0, 3000, [&](qint64) { return in; });
        QCOMPARE(r.completedAt.has_value(), holds);
    }

    void blockedWhileCapturingOrCoveredOrWithoutSun()
    {
        for (int kind = 0; kind < 3; ++kind) {
            IstiwaHoldInput in = good();
            if (kind == 0)
                in.capturing = true;
            if (kind == 1)
                in.routeCurrent = false;
            // The elevation is optional; an absent value blocks the hold just as a low sun does.
            if (kind == 2)
                in.sunElevationDeg.reset(); // no fix
            Run r;
            r.ticks(0, 3000, [&](qint64) { return in; });
            QVERIFY(!r.completedAt);
            QCOMPARE(r.m.holdProgress(), 0.0);
        }
    }

    // After completing, the machine stays latched while the conditions hold, so one alignment is
    // not reported twice. A single failed tick releases it, without the grace an unfinished hold
    // gets, and the next hold starts from zero.
    void latchedUntilAlignmentIsLost()
    {
        Run r;
        r.ticks(0, 6000, [](qint64) { return good(); });
        QCOMPARE(*r.completedAt, qint64(2070));
        QVERIFY(r.m.latched()); // staying aligned never verifies again
        auto lost = good();
        lost.shadowPresent = false;
        r.tick(6090, lost);
        QVERIFY(!r.m.latched());
        r.completedAt.reset();
        r.ticks(6180, 9000, [](qint64) { return good(); });
        QCOMPARE(*r.completedAt, qint64(6180 + 2070));
    }

    void shadowNeedsTwoReadingsInARow()
    {
        IstiwaShadowGate g;
        // Alternating readings never get two in a row, so the gate stays closed. The list ends on
        // false, which leaves a low score for the next part.
        for (bool present : {true, false, true, false, true, false}) {
            g.onReading(present);
            QVERIFY(!g.shadowPresent());
        }
        g.onReading(true);
        g.onReading(true);
        QVERIFY(g.shadowPresent());
        // A third good reading does not make the shadow harder to lose: two bad ones still clear
        // it.
        g.onReading(true); // score 3
        g.onReading(false);
        QVERIFY(g.shadowPresent());
        g.onReading(false);
        QVERIFY(!g.shadowPresent());
        // Frames are taken at least 300 ms apart, counted from the last one taken; the refused
        // call at 1299 does not move that start.
        QVERIFY(g.takeFrame(1000));
        QVERIFY(!g.takeFrame(1299));
        QVERIFY(g.takeFrame(1300));
    }

    void sunIsComputedAtMostEveryTwoSeconds()
    {
        IstiwaSunCache cache;
        const QDateTime now(QDate(2026, 7, 16), QTime(9, 27), Qt::UTC);
        // Without a fix there is no result, and the call is not counted as a computation.
        QVERIFY(!cache.current(0, now, false, 21.4, 39.8));
        // The last of these calls is at 1980 ms, still inside the two seconds. The date stays
        // fixed while t moves, so the age of the cached value is measured by t. At this date and
        // place the sun stands almost overhead.
        for (qint64 t = 0; t <= 2000; t += 90)
            QVERIFY(cache.current(t, now, true, 21.422522, 39.826181)->elevationDeg > 89);
        QCOMPARE(cache.computations(), 1);
        cache.current(2100, now, true, 21.422522, 39.826181);
        QCOMPARE(cache.computations(), 2);
    }

    // The expected values equal qibla - heading + 180, wrapped to above -180 and up to 180. Across
    // north that is 350 - 10 + 180 = 520, less 360 = 160.
    void shadowDirection_data()
    {
        QTest::addColumn<double>("qibla");
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("shadow");
        QTest::newRow("facing the qibla: straight behind") << 151.6 << 151.6 << 180.0;
        QTest::newRow("facing away: straight ahead") << 151.6 << 331.6 << 0.0;
        QTest::newRow("quarter turn left") << 90.0 << 0.0 << -90.0;
        QTest::newRow("quarter turn right") << 0.0 << 90.0 << 90.0;
        QTest::newRow("across north") << 350.0 << 10.0 << 160.0;
    }
    void shadowDirection()
    {
        QFETCH(double, qibla);
        QFETCH(double, heading);
        QFETCH(double, shadow);
        QVERIFY(qAbs(istiwaShadowDeg(qibla, heading) - shadow) < 1e-9);
    }

    // Angle 0 points up the screen and positive angles turn clockwise, with y growing downwards.
    // The base is at half the width and 58% of the height, and the shadow is 220 long here, so up
    // ends at 580 - 220 = 360 and down at 800.
    void guideGeometry()
    {
        const QSizeF size(400, 1000);
        const auto up = IstiwaGhostGuidePainter::geometry(size, 0);
        QCOMPARE(up.base, QPointF(200, 580));
        QVERIFY(qAbs(up.shadowTip.x() - 200) < 1e-9 && qAbs(up.shadowTip.y() - 360) < 1e-9);
        QCOMPARE(up.stickTop, QPointF(200, 460));
        const auto right = IstiwaGhostGuidePainter::geometry(size, 90);
        // 200 + 220 = 420 lies outside the 400 wide canvas: the tip is not clamped to the edges.
        QVERIFY(qAbs(right.shadowTip.x() - 420) < 1e-9 && qAbs(right.shadowTip.y() - 580) < 1e-9);
        const auto left = IstiwaGhostGuidePainter::geometry(size, -90);
        QVERIFY(left.shadowTip.x() < 0);
        const auto down = IstiwaGhostGuidePainter::geometry(size, 180);
        QVERIFY(qAbs(down.shadowTip.y() - 800) < 1e-9);
        // The arrow's apex is the tip; its base lies 11 back along the shadow.
        QCOMPARE(up.arrowHead.first(), up.shadowTip);
        QVERIFY(qAbs(up.arrowHead[1].y() - 371) < 1e-9);
    }

    void dashes()
    {
        const auto twenty = IstiwaGhostGuidePainter::_dashed(QPointF(0, 0), QPointF(20, 0), 7, 6);
        // A dash of 7 and a gap of 6 put the second dash at 13, and it ends exactly at 20.
        QCOMPARE(twenty, (QList<QLineF>{QLineF(0, 0, 7, 0), QLineF(13, 0, 20, 0)}));
        const auto shortLine = IstiwaGhostGuidePainter::_dashed(QPointF(0, 0), QPointF(0, 5), 9, 7);
        // The line is shorter than one dash, so the dash is cut at the end of the line. A line of
        // no length gives no dashes at all.
        QCOMPARE(shortLine, (QList<QLineF>{QLineF(0, 0, 0, 5)}));
        QVERIFY(IstiwaGhostGuidePainter::_dashed(QPointF(1, 1), QPointF(1, 1), 9, 7).isEmpty());
    }

    // Samples the ring 30 pixels to each side of the base at (200, 580). The image starts out
    // black, so any bright colour there comes from the painter.
    void ringShowsTheHold()
    {
        auto render = [](double progress, bool ready) {
            QImage img(400, 1000, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::black);
            IstiwaGhostGuidePainter g;
            g.holdProgress = progress;
            g.ready = ready;
            QPainter p(&img);
            g.paint(p, img.size());
            return img;
        };
        // Right of the base (3 o'clock on the ring) is inside a half arc from the
        // top clockwise; left (9 o'clock) is not.
        const QImage half = render(0.5, false);
        const QColor amber = QColor(half.pixel(230, 580));
        QVERIFY(amber.red() > 180 && amber.blue() < 120); // amber until complete
        QVERIFY(QColor(half.pixel(170, 580)).green() < 100);
        const QImage none = render(0, false);
        // With no progress the same spot stays almost black, so the amber above belongs to the
        // arc.
        QVERIFY(QColor(none.pixel(230, 580)).green() < 10);
        const QImage full = render(1, false);
        const QColor mint = QColor(full.pixel(170, 580));
        QVERIFY(mint.green() > 200 && mint.blue() > 150); // mint when complete, whatever ready is
    }
};

QTEST_MAIN(TstIstiwaMode)
#include "tst_istiwa_mode.moc"
