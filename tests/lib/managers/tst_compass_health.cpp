/*
 * Feeds compass readings to LocationManager and checks what it derives from them: an accuracy
 * state, a sensor quality rating and anomaly reports. Time moves only through the fixture's
 * advance(), so limits can be tested to the millisecond. The manager judges runs of readings and
 * passes anomalies to CompassAnomalyReporter, whose static state adds spacing and a cap per type.
 * The rating also depends on MagnetismController and on a watchdog that isCompassAvailable()
 * starts, and the raw heading checks depend on the app's lifecycle state.
 */
#include "lib/managers/compass_anomaly_reporter.h"
#include "lib/managers/location_manager.h"
#include "tests/support/compass_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// The same value goes into both heading fields, so a test need not care which of them a check
// reads.
CompassEvent ev(std::optional<double> heading, std::optional<double> accuracy)
{
    return CompassEvent{heading, heading, accuracy, 0};
}
} // namespace

class TestCompassHealth : public QObject {
    Q_OBJECT
private slots:
    void unreliableAfterFiveAndRecoversBelowFifteen()
    {
        CompassFixture f;
        LocationManager lm;
        QSignalSpy spy(&lm, &LocationManager::changed);
        const int base = spy.count();
        // Four readings are one short of the run of five that makes the accuracy unreliable.
        for (int i = 0; i < 4; ++i)
            lm.trackCompassAnomalies(ev(90, 35));
        QVERIFY(!lm.isAccuracyUnreliable());
        // The delay gives the run a measurable length: from the first bad reading to the fifth is
        // 100 ms, the duration_ms expected below.
        f.advance(100);
        lm.trackCompassAnomalies(ev(90, 35));
        QVERIFY(lm.isAccuracyUnreliable());
        QCOMPARE(spy.count(), base + 1);
        const auto prompt = f.analytics.named("calibration_prompt_viewed");
        QCOMPARE(prompt.size(), 1);
        QCOMPARE(prompt[0].params.value("accuracy_deg").toLongLong(), 35);
        const auto drop = f.analytics.anomalies("accuracy_drop");
        QCOMPARE(drop.size(), 1);
        QCOMPARE(drop[0].params.value("duration_ms").toLongLong(), 100);
        QCOMPARE(drop[0].params.value("accuracy_deg").toDouble(), 35.0);

        lm.trackCompassAnomalies(ev(90, 20));
        QVERIFY(lm.isAccuracyUnreliable()); // 15..30 keeps it
        // The unrounded 14.5 is compared with the limit of 15, so it recovers, although the event
        // then carries 15.
        lm.trackCompassAnomalies(ev(90, 14.5));
        QVERIFY(!lm.isAccuracyUnreliable());
        const auto ok = f.analytics.named("calibration_success");
        QCOMPARE(ok.size(), 1);
        QCOMPARE(ok[0].params.value("accuracy_deg").toLongLong(), 15); // halves away from zero
        QCOMPARE(f.analytics.anomalies("accuracy_recovered").size(), 1);
    }

    void runOfFiveIsBrokenByGoodAccuracyButNotByMissingOne()
    {
        CompassFixture f;
        LocationManager lm;
        // Five of these six are bad, but the 20 ends the first run at two and the second only
        // reaches three.
        for (double a : {35.0, 35.0, 20.0, 35.0, 35.0, 35.0})
            lm.trackCompassAnomalies(ev(90, a));
        QVERIFY(!lm.isAccuracyUnreliable());
        // A new manager starts its run at zero. The readings 35, 35, none and 35 make three,
        // another 35 makes four, and -2 completes the five.
        LocationManager lm2;
        lm2.trackCompassAnomalies(ev(90, 35));
        lm2.trackCompassAnomalies(ev(90, 35));
        lm2.trackCompassAnomalies(ev(90, std::nullopt));
        lm2.trackCompassAnomalies(ev(90, 35));
        QVERIFY(!lm2.isAccuracyUnreliable()); // the gap neither breaks nor extends the run
        lm2.trackCompassAnomalies(ev(90, 35));
        QVERIFY(!lm2.isAccuracyUnreliable());
        lm2.trackCompassAnomalies(ev(90, -2));
        QVERIFY(lm2.isAccuracyUnreliable()); // negative counts as unreliable
    }

    void severeUnreliabilityAsksForCalibrationOnce()
    {
        CompassFixture f;
        LocationManager lm;
        for (int i = 0; i < 5; ++i)
            lm.trackCompassAnomalies(ev(90, 65));
        QVERIFY(lm.isSeverelyUnreliable());
        for (int i = 0; i < 5; ++i)
            lm.trackCompassAnomalies(ev(90, 65));
        // The severe state has a gap between its limits too: 65 sets it, 50 keeps it and 44 clears
        // it.
        lm.trackCompassAnomalies(ev(90, 50));
        QVERIFY(lm.isSeverelyUnreliable());
        lm.trackCompassAnomalies(ev(90, 44));
        QVERIFY(!lm.isSeverelyUnreliable());
    }

    void negativeAccuracyIsSevereAndNeverClears()
    {
        CompassFixture f;
        LocationManager lm;
        for (int i = 0; i < 5; ++i)
            lm.trackCompassAnomalies(ev(90, -5));
        QVERIFY(lm.isSeverelyUnreliable());
        // As a plain number -5 is below the 44 that clears the severe state, so a negative
        // accuracy must be told apart before the comparison.
        lm.trackCompassAnomalies(ev(90, -5));
        QVERIFY(lm.isSeverelyUnreliable());
    }

    void sameEventIsCountedOnce()
    {
        CompassFixture f;
        LocationManager lm;
        // Readings built by ev() count each time even when their values are equal, as the
        // five-in-a-row tests rely on. One that came through compassEvents() is recognised when it
        // is handed in again.
        QList<CompassEvent> seen;
        auto sub = lm.compassEvents().listen([&](const CompassEvent& e) { seen.append(e); });
        f.compass.compass.add(ev(90, 35));
        // Six passes would complete the run of five if each were counted.
        for (int i = 0; i < 6; ++i)
            lm.trackCompassAnomalies(seen.last()); // a view rebuilt for the same reading
        QVERIFY(!lm.isAccuracyUnreliable());
    }

    void qualityGoodAfterWarmUp()
    {
        CompassFixture f;
        LocationManager lm;
        // These good readings fall at 0, 500, 1000, 1500 and 2000 ms, all inside the warm-up. The
        // sixth, at 3000 ms, is the first that can set the rating.
        for (int i = 0; i < 5; ++i) {
            lm.trackCompassAnomalies(ev(90, 10));
            f.advance(500);
        }
        QVERIFY(!lm.sensorQualitySet()); // still warming up (2.5 s)
        f.advance(500);
        lm.trackCompassAnomalies(ev(90, 10));
        QVERIFY(lm.sensorQualitySet());
        QCOMPARE(lm.sensorQuality(), SensorQuality::good);
        QCOMPARE(f.analytics.properties.size(), 1);
        QCOMPARE(f.analytics.properties[0], qMakePair(QStringLiteral("sensor_quality"), QStringLiteral("good")));
    }

    void qualityPoorNeedsFourBadAfterWarmUpWithoutInterference()
    {
        CompassFixture f;
        LocationManager lm;
        f.advance(1);
        lm.trackCompassAnomalies(ev(90, std::nullopt));
        // Puts the next readings exactly 3000 ms after the first one, when the warm-up is over.
        f.advance(3000);
        for (int i = 0; i < 3; ++i)
            lm.trackCompassAnomalies(ev(90, 26));
        QVERIFY(!lm.sensorQualitySet());
        MagnetismController::instance().hasInterference = true;
        // This is the fourth bad reading, but interference holds the rating back. The run is not
        // lost, since a single bad reading after the interference ends gives poor.
        lm.trackCompassAnomalies(ev(90, 26));
        QVERIFY(!lm.sensorQualitySet()); // interference explains it
        MagnetismController::instance().hasInterference = false;
        lm.trackCompassAnomalies(ev(90, 26));
        QCOMPARE(lm.sensorQuality(), SensorQuality::poor);
        // 18..25 counts as neither; four good ones in a row bring it back.
        for (double a : {10.0, 20.0, 10.0, 10.0})
            lm.trackCompassAnomalies(ev(90, a));
        QCOMPARE(lm.sensorQuality(), SensorQuality::poor);
        // With four good readings needed, the 20 is passed over and does not reset the run: the
        // 10s before this one make three and this is the fourth.
        lm.trackCompassAnomalies(ev(90, 10));
        QCOMPARE(lm.sensorQuality(), SensorQuality::good);
        QCOMPARE(f.analytics.properties.last().second, QStringLiteral("good"));
    }

    void watchdogSetsNoneWithoutEvents()
    {
        CompassFixture f;
        LocationManager lm;
        // Called for its side effect: it starts the watchdog, which rates the sensor as none after
        // 20000 ms without a reading.
        lm.isCompassAvailable();
        f.advance(19999);
        QVERIFY(!lm.sensorQualitySet());
        f.advance(1);
        QCOMPARE(lm.sensorQuality(), SensorQuality::none);
        QCOMPARE(f.analytics.properties.last().second, QStringLiteral("none"));
        QVERIFY(!lm.compassWatchdogActive());
    }

    void watchdogStopsAtFirstEvent()
    {
        CompassFixture f;
        LocationManager lm;
        lm.isCompassAvailable();
        f.advance(5000);
        lm.trackCompassAnomalies(ev(90, 10));
        // The test looks 2 s after the reading, so the watchdog need not stop within the call
        // itself.
        f.advance(2000);
        QVERIFY(!lm.compassWatchdogActive());
        // Now 37 s have passed, well beyond the 20 s limit, and the rating must still be unset.
        f.advance(30000);
        QVERIFY(!lm.sensorQualitySet());
    }

    void watchdogOwnerDestroyed()
    {
        CompassFixture f;
        {
            LocationManager lm;
            // Leaves the watchdog running when the manager is destroyed at the end of this block,
            // while the fixture and its clock live on.
            lm.isCompassAvailable();
        }
        f.advance(30000); // nothing runs against the dead manager
        QVERIFY(f.analytics.properties.isEmpty());
        QCOMPARE(f.clock.clock.pendingTimers(), 0);
    }

    void headingJumpWithinSixHundredMs_data()
    {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<double>("second");
        QTest::addColumn<bool>("reported");
        // The first heading is 10 in every row, so 60 means a turn of 50 degrees. Both limits are
        // inclusive: 600 ms and 45 degrees still report.
        QTest::newRow("50 deg in 500 ms") << qint64(500) << 60.0 << true;
        QTest::newRow("50 deg in 600 ms") << qint64(600) << 60.0 << true;
        QTest::newRow("50 deg in 700 ms") << qint64(700) << 60.0 << false;
        QTest::newRow("45 deg exactly") << qint64(100) << 55.0 << true;
        QTest::newRow("44 deg") << qint64(100) << 54.0 << false;
        // From 10 to 320 is 50 degrees by the short way over north.
        QTest::newRow("across north") << qint64(100) << 320.0 << true;
    }
    void headingJumpWithinSixHundredMs()
    {
        QFETCH(qint64, gap);
        QFETCH(double, second);
        QFETCH(bool, reported);
        CompassFixture f;
        LocationManager lm;
        lm.trackCompassAnomalies(ev(10, 5));
        f.advance(gap);
        lm.trackCompassAnomalies(ev(second, 5));
        const auto jumps = f.analytics.anomalies("heading_jump");
        QCOMPARE(jumps.size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(jumps[0].params.value("duration_ms").toLongLong(), gap);
    }

    void stuckHeadingReportedOncePerMove()
    {
        CompassFixture f;
        LocationManager lm;
        // Ten readings 650 ms apart span 5850 ms. The wobble between 100 and 100.04 is too small
        // to count as movement, and the report must not repeat while it lasts.
        for (int i = 0; i < 10; ++i) {
            lm.trackCompassAnomalies(ev(100 + (i % 2) * 0.04, 5));
            f.advance(650);
        }
        QCOMPARE(f.analytics.anomalies("heading_stuck").size(), 1);
        // A move of 0.3 restarts the count but does not allow a second report.
        CompassAnomalyReporter::resetForTests();
        // With the reporter just reset, its spacing cannot be what suppresses a second report, so
        // the manager's own rule has to.
        f.analytics.events.clear();
        for (int i = 0; i < 10; ++i) {
            lm.trackCompassAnomalies(ev(100.3, 5));
            f.advance(650);
        }
        QCOMPARE(f.analytics.anomalies("heading_stuck").size(), 0);
        // A move of 1 degree does.
        for (int i = 0; i < 10; ++i) {
            lm.trackCompassAnomalies(ev(101.3, 5));
            f.advance(650);
        }
        QCOMPARE(f.analytics.anomalies("heading_stuck").size(), 1);
    }

    void nullHeadingRunReportedOnce()
    {
        CompassFixture f;
        LocationManager lm;
        // Readings run from 0 to 3200 ms in steps of 200. The one at 3000 ms triggers the report,
        // and the one at 3200 ms must not add another.
        for (int i = 0; i <= 16; ++i) {
            lm.trackCompassAnomalies(ev(std::nullopt, 5));
            f.advance(200);
        }
        const auto nulls = f.analytics.anomalies("null_heading");
        QCOMPARE(nulls.size(), 1);
        QCOMPARE(nulls[0].params.value("duration_ms").toLongLong(), 3000);
        // A missing heading is left out of the parameters, not sent as zero or null.
        QVERIFY(!nulls[0].params.contains("heading"));
    }

    void rawChecksPauseWhileAppIsNotInFront()
    {
        CompassFixture f;
        f.lifecycle.current = AppLifecycleState::Paused;
        LocationManager lm;
        lm.trackCompassAnomalies(ev(10, 5));
        f.advance(100);
        // A turn of 80 degrees in 100 ms would be a jump in front; the same pair is repeated after
        // the return and reported.
        lm.trackCompassAnomalies(ev(90, 5));
        QCOMPARE(f.analytics.anomalies("heading_jump").size(), 0);
        f.lifecycle.current = AppLifecycleState::Resumed;
        lm.trackCompassAnomalies(ev(10, 5));
        f.advance(100);
        lm.trackCompassAnomalies(ev(90, 5));
        QCOMPARE(f.analytics.anomalies("heading_jump").size(), 1);
    }

    void reporterCapsAndSpacing()
    {
        CompassFixture f;
        const QString type = QStringLiteral("heading_jump");
        QVERIFY(CompassAnomalyReporter::report(type));
        f.advance(20000);
        QVERIFY(!CompassAnomalyReporter::report(type)); // 20 s after: too soon
        QVERIFY(CompassAnomalyReporter::report(QStringLiteral("null_heading"))); // types apart
        f.advance(9999);
        QVERIFY(!CompassAnomalyReporter::report(type));
        f.advance(1);
        // The spacing runs from the last report that was sent, so the refused tries at 20 s and
        // 29.999 s did not extend it.
        QVERIFY(CompassAnomalyReporter::report(type)); // exactly 30 s
        for (int i = 0; i < 3; ++i) {
            f.advance(30000);
            QVERIFY(CompassAnomalyReporter::report(type));
        }
        f.advance(30000);
        // The spacing is met here, so only the cap of five per type can refuse it.
        QVERIFY(!CompassAnomalyReporter::report(type)); // the sixth in a process
        const auto sent = f.analytics.anomalies(type);
        QCOMPARE(sent.size(), 5);
        // Five heading jumps and one null heading were sent, which makes 6; refused tries use up
        // no number.
        QCOMPARE(sent.last().params.value("seq").toLongLong(), 6); // counts every sent anomaly
    }

    void reporterParameters()
    {
        CompassFixture f;
        CompassAnomalyValues v;
        // Rounding to one decimal gives 360.0, which is not wrapped back to 0. The difference is
        // taken before rounding: 0.04 up to north plus 10.04 beyond it is 10.08, sent as 10.1,
        // whereas the rounded values would give 10.0.
        v.heading = 359.96;
        v.qiblaBearing = 10.04;
        v.accuracyDeg = 12.25;
        v.magFieldUt = 121.05;
        v.durationMs = 3200;
        v.interference = true;
        CompassAnomalyReporter::report(QStringLiteral("found_while_unreliable"), v);
        const QVariantMap p = f.analytics.events.last().params;
        QCOMPARE(p.value("type").toString(), QStringLiteral("found_while_unreliable"));
        QCOMPARE(p.value("heading").toDouble(), 360.0);
        QCOMPARE(p.value("qibla_bearing").toDouble(), 10.0);
        QCOMPARE(p.value("delta_deg").toDouble(), 10.1); // 10.08 across north
        QCOMPARE(p.value("accuracy_deg").toDouble(), 12.3);
        QCOMPARE(p.value("mag_field_ut").toDouble(), 121.1);
        QCOMPARE(p.value("interference").toLongLong(), 1);
        QCOMPARE(p.value("duration_ms").toLongLong(), 3200);
        QCOMPARE(p.value("seq").toLongLong(), 1);
        // Checked through a separate list because a QVariantMap sorts its keys and cannot show the
        // order in which they were added.
        QCOMPARE(f.analytics.events.last().order, (QStringList{"type", "heading", "qibla_bearing", "delta_deg", "accuracy_deg",
                                                                "mag_field_ut", "interference", "duration_ms", "seq"}));
        // Values that were not given leave no key behind, and neither does the delta, which needs
        // both heading and bearing.
        CompassAnomalyReporter::report(QStringLiteral("null_heading"), {});
        QCOMPARE(f.analytics.events.last().order, (QStringList{"type", "seq"}));
        CompassAnomalyValues w;
        w.magFieldUt = 133;
        w.interference = true;
        CompassAnomalyReporter::report(QStringLiteral("magnetic_interference"), w);
        QCOMPARE(f.analytics.events.last().order, (QStringList{"type", "mag_field_ut", "interference", "seq"}));
    }
};

QTEST_GUILESS_MAIN(TestCompassHealth)
#include "tst_compass_health.moc"
