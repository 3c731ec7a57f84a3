/*
 * Checks the path from an angle to the line's colour and the cursor's picture. A delta becomes a
 * greenness from 0 to 1, the animator eases that into a level from 0 to 64, and the level selects
 * a ramp colour or one of 17 cursor blends. The animator and the loader do their work on timers,
 * so those tests install a fake clock and advance or flush it.
 */
#include "lib/utils/qibla_line_color.h"
#include "runtime/fake_clock.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

using namespace zenvoro;

namespace {
// Encodes a single-colour picture in memory. QBuffer writes straight into out, so the bytes are
// there as soon as save returns.
QByteArray png(QSize size, QColor color)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}
} // namespace

class TestQiblaLineColor : public QObject {
    Q_OBJECT
private slots:
    void rampEndPointsAndClamping()
    {
        QCOMPARE(qiblaLineColorForLevel(0), QRgb(0xFF3369D1));
        QCOMPARE(qiblaLineColorForLevel(64), QRgb(0xFF4E9F75));
        QCOMPARE(qiblaLineColorForLevel(-5), QRgb(0xFF3369D1));
        QCOMPARE(qiblaLineColorForLevel(70), QRgb(0xFF4E9F75));
    }

    void rampIsOpaqueAndMovesSteadilyFromBlueToGreen()
    {
        // Blue falls and green rises level by level (OKLab mix of these two
        // colours is monotonic in both channels), and no step jumps.
        for (int i = 1; i <= 64; ++i) {
            const QRgb a = qiblaLineColorForLevel(i - 1), b = qiblaLineColorForLevel(i);
            QCOMPARE(qAlpha(b), 255);
            QVERIFY2(qBlue(b) <= qBlue(a), qPrintable(QString::number(i)));
            QVERIFY2(qGreen(b) >= qGreen(a), qPrintable(QString::number(i)));
            // Over 64 steps red changes by 27, green by 54 and blue by 92, so even blue averages
            // under 1.5 per step. The limit of 4 leaves room for an uneven curve but not for a
            // jump.
            QVERIFY(std::abs(qRed(b) - qRed(a)) <= 4 && std::abs(qGreen(b) - qGreen(a)) <= 4
                    && std::abs(qBlue(b) - qBlue(a)) <= 4);
        }
    }

    void greenness_data()
    {
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("greenness");
        QTest::newRow("2 deg") << 2.0 << 1.0;
        QTest::newRow("3 deg") << 3.0 << 1.0;
        // Halfway between the ends: 11.5 is 8.5 degrees from both 3 and 20, which gives 0.5.
        QTest::newRow("11.5 deg") << 11.5 << 0.5;
        QTest::newRow("20 deg") << 20.0 << 0.0;
        QTest::newRow("45 deg") << 45.0 << 0.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.0;
    }
    void greenness()
    {
        QFETCH(double, delta);
        QFETCH(double, greenness);
        // An absolute tolerance suits the rows that expect 0, and a NaN result would fail the
        // comparison.
        QVERIFY(std::fabs(qiblaLineGreenness(delta) - greenness) < 1e-12);
    }

    void greennessFallsMonotonically()
    {
        double last = 1;
        for (double d = 0; d <= 25; d += 0.25) {
            const double g = qiblaLineGreenness(d);
            QVERIFY(g <= last);
            last = g;
        }
    }

    void cursorLevels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("cursor");
        QTest::newRow("0") << 0 << 0;
        // Four line levels share one cursor step: 2 / 4 = 0.5 goes up to 1, and 62 / 4 = 15.5 goes
        // up to 16.
        QTest::newRow("2 rounds half up") << 2 << 1;
        QTest::newRow("62 rounds half up") << 62 << 16;
        QTest::newRow("64") << 64 << 16;
        QTest::newRow("below") << -3 << 0;
        QTest::newRow("above") << 99 << 16;
    }
    void cursorLevels()
    {
        QFETCH(int, level);
        QFETCH(int, cursor);
        QCOMPARE(qiblaCursorLevelFor(level), cursor);
    }

    void animatorEasesToTargetAndStops()
    {
        FakeClockScope clock;
        QiblaLineColorAnimator a;
        QSignalSpy spy(&a, &QiblaLineColorAnimator::changed);
        a.setTarget(1);
        QVERIFY(a.isTicking());
        int ticks = 0;
        int lastLevel = 0;
        // Each pass advances the clock by one tick interval. The cap of 100 ends the loop if the
        // animator never settles, and the checks below then fail.
        while (a.isTicking() && ticks < 100) {
            clock.clock.advance(QiblaLineColorAnimator::kTickIntervalMs);
            ++ticks;
            QVERIFY(a.level() >= lastLevel); // never goes back on the way up
            lastLevel = a.level();
        }
        QCOMPARE(a.level(), 64);
        QVERIFY(!a.isTicking());
        QVERIFY(ticks < 40);
        // The level only climbs here, so it can pass each of the 64 steps once at most; more
        // signals would mean repeats without a change.
        QVERIFY(spy.count() > 0 && spy.count() <= 64); // only on level changes
        QCOMPARE(clock.clock.pendingTimers(), 0);
    }

    void animatorIgnoresTinyTargetChanges()
    {
        FakeClockScope clock;
        QiblaLineColorAnimator a;
        a.setTarget(0.5);
        QCOMPARE(a.target(), 0.5);
        a.setTarget(0.51);
        QCOMPARE(a.target(), 0.5);
        // The distance is measured from the target that was kept, 0.5, not from the ignored 0.51.
        // Otherwise a slow drift in steps of 0.01 would never be followed.
        a.setTarget(0.52);
        QCOMPARE(a.target(), 0.52);
        a.setTarget(1.7); // clamped, and the ends are always taken
        QCOMPARE(a.target(), 1.0);
    }

    void animatorDisposedStopsTicking()
    {
        FakeClockScope clock;
        {
            QiblaLineColorAnimator a;
            a.setTarget(1);
            clock.clock.advance(33);
            a.dispose();
            QCOMPARE(clock.clock.pendingTimers(), 0);
            // After dispose a new target must not start the timer again.
            a.setTarget(0);
            QCOMPARE(clock.clock.pendingTimers(), 0);
        }
        {
            auto* a = new QiblaLineColorAnimator;
            a->setTarget(1);
            delete a; // destroyed mid-ease: its timer goes with it
            QCOMPARE(clock.clock.pendingTimers(), 0);
            // Any callback left behind would now run on the deleted animator.
            clock.clock.advance(1000);
        }
    }

    void blendLevelsHaveStartImageSize()
    {
        FakeClockScope clock;
        QiblaCursorBlendLoader loader;
        const QByteArray start = png(QSize(20, 10), Qt::blue), end = png(QSize(7, 9), Qt::green);
        auto t = loader.load(start, end);
        // The load only queues its work, so the task stays open until the clock is flushed.
        QVERIFY(!t.isDone());
        clock.clock.flush();
        QVERIFY(t.isDone());
        const auto levels = t.result();
        QVERIFY(levels);
        QCOMPARE(levels->size(), 17);
        QCOMPARE(levels->at(-3), start); // clamped to the ends
        QCOMPARE(levels->at(40), end);
        QCOMPARE(levels->at(0), start); // the end images pass unchanged
        QCOMPARE(levels->at(16), end);
        // Levels 1 to 15 take the start image's size, so the 7 x 9 end picture is scaled to 20 x
        // 10 for mixing. Level 16 is left out because it is the end image's own bytes and keeps
        // its size.
        for (int i = 1; i <= 15; ++i)
            QCOMPARE(QImage::fromData(levels->at(i), "PNG").size(), QSize(20, 10));
        // Halfway is a mix: green rises, blue falls.
        const QColor mid = QImage::fromData(levels->at(8), "PNG").pixelColor(5, 5);
        QVERIFY(mid.green() > 60 && mid.blue() > 60);
        // A level blended on demand is the one all levels built at once hold,
        // however the levels are visited.
        Task<QList<QByteArray>> all = buildCursorBlendLevels(start, end);
        QCOMPARE(all.result().size(), 17);
        // The order repeats levels and jumps both ways, so a blend that depended on the level
        // visited before it would differ from the full list.
        for (int i : {3, 3, 15, 1, 8, 3, 0, 16, 8})
            QCOMPARE(levels->at(i), all.result().at(i));
    }

    void newerLoadSupersedesOlder()
    {
        FakeClockScope clock;
        QiblaCursorBlendLoader loader;
        auto first = loader.load(png(QSize(4, 4), Qt::blue), png(QSize(4, 4), Qt::green));
        auto second = loader.load(png(QSize(4, 4), Qt::red), png(QSize(4, 4), Qt::green));
        clock.clock.flush();
        QVERIFY(first.isDone() && second.isDone());
        // The replaced load still completes, with an empty result, so whoever waits on it is not
        // left hanging.
        QVERIFY(!first.result());
        QVERIFY(second.result());
    }

    // The app can end before a load's turn comes: the clock goes with its
    // timers, and nothing of the load may stay behind (the sanitized run
    // reports what does).
    void loadLeftUnrunWhenTheClockGoesFreesItself()
    {
        // The loader and the task are declared outside the block so that both outlive the clock.
        // The queued load is dropped with its timer and the task stays unfinished.
        QiblaCursorBlendLoader loader;
        Task<std::shared_ptr<const QiblaCursorLevels>> t;
        {
            FakeClockScope clock;
            t = loader.load(png(QSize(4, 4), Qt::blue), png(QSize(4, 4), Qt::green));
        }
        QVERIFY(!t.isDone());
    }

    void brokenImageYieldsNone()
    {
        FakeClockScope clock;
        QiblaCursorBlendLoader loader;
        auto t = loader.load(QByteArray("not a png"), png(QSize(4, 4), Qt::green));
        clock.clock.flush();
        // One undecodable image is enough to leave the result empty, even though the other is
        // valid.
        QVERIFY(!t.result());
    }
};

// QImage and its PNG support work without a GUI application, so a core application is enough here.
QTEST_GUILESS_MAIN(TestQiblaLineColor)
#include "tst_qibla_line_color.moc"
