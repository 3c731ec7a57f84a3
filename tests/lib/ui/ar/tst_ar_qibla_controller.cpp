// The AR heading controller: first-fix gate and replay, smoothing across
// north, the signed angle, the alignment hysteresis, the sustain timer, the
// publication throttle, and silence after dispose.
#include "lib/utils/sensor_extension.h"
#include "tests/support/ar_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// A controller whose qibla bearing is `qibla` (a fix placed so) and whose
// first reading has been published at `heading`.
struct Running {
    ArFixture& f;
    ArQiblaController controller;
    explicit Running(ArFixture& fixture) : f(fixture), controller(*fixture.manager, &fixture.held)
    {
        controller.start();
    }
    void prime(double heading)
    {
        f.heading(heading);
        f.settle(); // the resolution ends and replays this event
    }
};
} // namespace

class TestArQiblaController : public QObject {
    Q_OBJECT
private slots:
    void nothingBeforeTheFixThenTheLastHeldEventPublishes()
    {
        ArFixture f(false);
        ArQiblaController c(*f.manager, &f.held);
        QSignalSpy spy(&c, &ArQiblaController::readingChanged);
        c.start();
        f.heading(10);
        f.settle();
        QCOMPARE(spy.count(), 0); // no fix: dropped
        f.giveFix(kIstanbul);
        f.heading(20); // starts the resolution, publishes nothing itself
        QCOMPARE(spy.count(), 0);
        QVERIFY(!c.distanceKm() || c.gateCleared() == false);
        f.heading(30); // replaces the held event
        QCOMPARE(spy.count(), 0);
        f.settle();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c.reading()->heading, 30.0);
        QVERIFY(std::abs(*c.distanceKm() - 2407.76) < 0.5);
    }

    void disposeDuringResolutionStaysSilent()
    {
        ArFixture f;
        // Turned to the qibla, so the replay would align and arm the timer.
        ArQiblaController c(*f.manager, &f.held);
        QSignalSpy spy(&c, &ArQiblaController::readingChanged);
        int aligned = 0;
        c.onAligned = [&] { ++aligned; };
        c.start();
        f.heading(c.qiblaBearing());
        c.dispose();
        f.settle();
        f.advance(2000);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(aligned, 0);
        QVERIFY(!c.sustainTimerActive());
        QCOMPARE(f.held.count, 0);
        f.heading(c.qiblaBearing()); // no subscription any more
        QCOMPARE(spy.count(), 0);
    }

    void smoothingCrossesNorthTheShortWay()
    {
        ArFixture f;
        Running r(f);
        r.prime(350);
        QCOMPARE(r.controller.reading()->heading, 350.0);
        f.advance(40);
        f.heading(10); // 20 degrees clockwise across north
        const double h = r.controller.reading()->heading;
        // 0.8 of the way from 350 and 0.2 towards 10 on the circle: about 354.
        QVERIFY2(h > 353.5 && h < 354.5, qPrintable(QString::number(h)));
    }

    void cameraHeadingOfZeroFallsBackAndAbsentIsIgnored()
    {
        ArFixture f;
        Running r(f);
        CompassEvent e;
        e.heading = 42;
        e.headingForCameraMode = 0;
        f.compass.compass.add(e);
        f.settle();
        QCOMPARE(r.controller.reading()->heading, 42.0);
        QCOMPARE(r.controller.reading()->accuracy, -1.0);
        f.advance(100);
        CompassEvent none;
        f.compass.compass.add(none);
        QCOMPARE(r.controller.reading()->heading, 42.0);
    }

    void signedDelta_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("qibla");
        QTest::addColumn<double>("rel");
        QTest::newRow("359 to 1") << 359.0 << 1.0 << 2.0;
        QTest::newRow("1 to 359") << 1.0 << 359.0 << -2.0;
        QTest::newRow("exactly opposite") << 0.0 << 180.0 << 180.0;
        QTest::newRow("opposite the other way") << 180.0 << 0.0 << 180.0;
        QTest::newRow("same") << 151.6 << 151.6 << 0.0;
    }
    void signedDelta()
    {
        QFETCH(double, heading);
        QFETCH(double, qibla);
        QFETCH(double, rel);
        QCOMPARE(ArQiblaController::signedDelta(heading, qibla), rel);
    }

    void alignmentHysteresis_data()
    {
        QTest::addColumn<bool>("was");
        QTest::addColumn<double>("rel");
        QTest::addColumn<bool>("now");
        QTest::newRow("3.0 enters") << false << 3.0 << true;
        QTest::newRow("-3.0 enters") << false << -3.0 << true;
        QTest::newRow("3.01 does not") << false << 3.01 << false;
        QTest::newRow("4.9 keeps") << true << 4.9 << true;
        QTest::newRow("5.0 keeps") << true << 5.0 << true;
        QTest::newRow("-5.01 leaves") << true << -5.01 << false;
    }
    void alignmentHysteresis()
    {
        QFETCH(bool, was);
        QFETCH(double, rel);
        QFETCH(bool, now);
        QCOMPARE(ArQiblaController::nextAligned(was, rel), now);
    }

    void sustainTimerArmsTheReviewPromptAfter1500ms_data()
    {
        QTest::addColumn<qint64>("heldMs");
        QTest::addColumn<int>("prompts");
        QTest::newRow("1499 ms") << qint64(1499) << 0;
        QTest::newRow("1500 ms") << qint64(1500) << 1;
    }
    void sustainTimerArmsTheReviewPromptAfter1500ms()
    {
        QFETCH(qint64, heldMs);
        QFETCH(int, prompts);
        ArFixture f;
        ArQiblaController c(*f.manager, &f.held);
        int entries = 0;
        c.onAligned = [&] { ++entries; };
        c.start();
        const double q = c.qiblaBearing();
        f.heading(q + 2); // the first reading is aligned: the timer starts now
        f.settle();
        QVERIFY(c.reading()->aligned);
        QVERIFY(c.sustainTimerActive());
        f.advance(heldMs);
        QCOMPARE(f.held.count, prompts);
        f.heading(q + 60); // smoothed moves 11.6 away: leaves
        QVERIFY(!c.reading()->aligned);
        QVERIFY(!c.sustainTimerActive());
        f.advance(5000);
        QCOMPARE(f.held.count, prompts);
        QCOMPARE(entries, 1);
    }

    void throttle()
    {
        ArFixture f;
        Running r(f);
        QSignalSpy spy(&r.controller, &ArQiblaController::readingChanged);
        r.prime(100);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(r.controller.headingPublishDeg(), 0.40);
        // A 2 degree step moves the smoothed heading by 0.4: not more than 0.40.
        f.advance(50);
        f.heading(102);
        QCOMPARE(spy.count(), 1);
        // From there, a step that moves it by more than 0.41 after 34 ms publishes.
        f.advance(34);
        f.heading(104.1);
        QCOMPARE(spy.count(), 2);
        // The same move 33 ms later does not.
        f.advance(33);
        f.heading(110);
        QCOMPARE(spy.count(), 2);
        f.advance(1);
        f.heading(112);
        QCOMPARE(spy.count(), 3);
    }

    void alignmentChangePublishesAtOnce()
    {
        ArFixture f;
        ArQiblaController c(*f.manager, &f.held);
        QSignalSpy spy(&c, &ArQiblaController::readingChanged);
        c.start();
        const double q = c.qiblaBearing();
        f.heading(q + 3.5);
        f.settle();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!c.reading()->aligned);
        f.advance(1);
        f.heading(q - 2); // smoothed moves 1.1 to within 3: aligned flips
        QCOMPARE(spy.count(), 2);
        QVERIFY(c.reading()->aligned);
    }

    // The heading sensor fails while aligned: nothing is aligned any more
    // (the views wait for a reading), the review prompt is not armed, and
    // the next reading decides afresh, entering only within 3 degrees and
    // unsmoothed by the readings before the failure.
    void sensorErrorEndsAlignmentUntilANewReadingDecides_data()
    {
        QTest::addColumn<double>("nextOff"); // the next reading, degrees off the qibla
        QTest::addColumn<bool>("aligned");
        QTest::newRow("4 off") << 4.0 << false;
        QTest::newRow("2.9 off") << 2.9 << true;
        QTest::newRow("on the qibla") << 0.0 << true;
    }
    void sensorErrorEndsAlignmentUntilANewReadingDecides()
    {
        QFETCH(double, nextOff);
        QFETCH(bool, aligned);
        ArFixture f;
        ArQiblaController c(*f.manager, &f.held);
        int entries = 0;
        c.onAligned = [&] { ++entries; };
        c.start();
        const double q = c.qiblaBearing();
        f.heading(q);
        f.settle();
        QVERIFY(c.reading()->aligned);
        f.advance(1000);
        QSignalSpy spy(&c, &ArQiblaController::readingChanged);
        f.compass.compass.addError(StreamError{QStringLiteral("sensor_failure"), QStringLiteral("gone")});
        QCOMPARE(spy.count(), 1);
        QVERIFY(!c.reading());
        QVERIFY(!c.sustainTimerActive());
        f.advance(3000);
        QCOMPARE(f.held.count, 0);
        f.heading(q + nextOff);
        QVERIFY(c.reading());
        QCOMPARE(c.reading()->heading, positiveModulo(q + nextOff, 360));
        QCOMPARE(c.reading()->aligned, aligned);
        QCOMPARE(entries, aligned ? 2 : 1);
    }

    void noCompassPublishesNothing()
    {
        ArFixture f;
        f.host.provide<CompassPlatform>(nullptr);
        ArQiblaController c(*f.manager, &f.held);
        QSignalSpy spy(&c, &ArQiblaController::readingChanged);
        c.start();
        // Readings of a compass the phone does not offer reach nobody.
        f.heading(c.qiblaBearing());
        f.advance(100);
        f.heading(c.qiblaBearing() + 10);
        f.settle();
        QVERIFY(!c.reading());
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestArQiblaController)
#include "tst_ar_qibla_controller.moc"
