#include "lib/managers/location_manager.h"
#include "lib/managers/macca_found.h"
#include "lib/utils/qibla_found_gate.h"
#include "tests/support/compass_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestMaccaFound : public QObject {
    Q_OBJECT
private slots:
    void firstFoundVibratesWhateverThePeak()
    {
        CompassFixture f;
        MaccaFound mf;
        QSignalSpy spy(&mf, &MaccaFound::changed);
        QVERIFY(mf.isFound(true, 0.5));
        QVERIFY(mf.found());
        QCOMPARE(f.haptics.vibrations, 1);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!mf.isFound(true, 50)); // no change, nothing happens
        QCOMPARE(spy.count(), 1);
    }

    void pulseNeedsFourHundredMsAndTenDegrees_data()
    {
        QTest::addColumn<qint64>("foundAgainAt");
        QTest::addColumn<double>("peak");
        QTest::addColumn<bool>("pulse");
        QTest::newRow("500 ms, missed by 6") << qint64(500) << 6.0 << false;
        QTest::newRow("500 ms, missed by 12") << qint64(500) << 12.0 << true;
        QTest::newRow("500 ms, missed by exactly 10") << qint64(500) << 10.0 << true;
        QTest::newRow("399 ms, missed by 12") << qint64(399) << 12.0 << false;
        QTest::newRow("400 ms, missed by 12") << qint64(400) << 12.0 << true;
    }
    void pulseNeedsFourHundredMsAndTenDegrees()
    {
        QFETCH(qint64, foundAgainAt);
        QFETCH(double, peak);
        QFETCH(bool, pulse);
        CompassFixture f;
        MaccaFound mf;
        QVERIFY(mf.isFound(true, 0));
        f.advance(std::min<qint64>(300, foundAgainAt));
        mf.isFound(false, 0);
        f.advance(foundAgainAt - std::min<qint64>(300, foundAgainAt));
        QCOMPARE(mf.isFound(true, peak), pulse);
        QCOMPARE(f.haptics.vibrations, pulse ? 2 : 1);
    }

    void gateAndFoundStateTogether()
    {
        // The callers' order: evaluate, isFound with the gate's peak, and
        // noteVibrated when it pulsed.
        CompassFixture f;
        MaccaFound mf;
        QiblaFoundGate gate;
        auto step = [&](double heading) {
            const bool found = gate.evaluate(QStringLiteral("test"), 100, heading);
            if (mf.isFound(found, gate.peakDelta))
                gate.noteVibrated();
        };
        step(150); // far off first
        step(101);
        QCOMPARE(f.haptics.vibrations, 1);
        QCOMPARE(gate.peakDelta, 0.0);
        f.advance(500);
        step(106); // lost (hold over)
        step(101); // back, but only 6 away since the pulse
        QCOMPARE(f.haptics.vibrations, 1);
        f.advance(100);
        step(115); // held: within 400 ms of entering
        QVERIFY(mf.found());
        f.advance(400);
        step(115); // lost, 15 away
        step(100);
        QCOMPARE(f.haptics.vibrations, 2);
    }

    // Without a pulse the gate is never told, so its peak only grows; the
    // first pulse once vibration is back resets it.
    void withVibrationOffPeakOnlyGrows()
    {
        CompassFixture f;
        CacheHelper::instance().changeVibration(false);
        MaccaFound mf;
        QiblaFoundGate gate;
        auto step = [&](double heading) {
            const bool found = gate.evaluate(QStringLiteral("test"), 100, heading);
            if (mf.isFound(found, gate.peakDelta))
                gate.noteVibrated();
        };
        step(150);
        step(101);
        QVERIFY(mf.found());
        QCOMPARE(f.haptics.vibrations, 0);
        QCOMPARE(gate.peakDelta, 50.0);
        f.advance(500);
        step(120); // lost
        step(101); // found again: the peak is still the largest miss
        QCOMPARE(f.haptics.vibrations, 0);
        QCOMPARE(gate.peakDelta, 50.0);
        CacheHelper::instance().changeVibration(true);
        f.advance(500);
        step(120);
        step(101);
        QCOMPARE(f.haptics.vibrations, 1);
        QCOMPARE(gate.peakDelta, 0.0);
    }

    void qiblaFoundEventAtMostEveryFiveSeconds()
    {
        CompassFixture f;
        MaccaFound mf;
        mf.isFound(true, 0);
        f.advance(1000);
        mf.isFound(false, 0);
        f.advance(2000);
        mf.isFound(true, 0); // 3 s later
        QCOMPARE(f.analytics.count("qibla_found"), 1);
        f.advance(1000);
        mf.isFound(false, 0);
        f.advance(999);
        mf.isFound(true, 0); // 4.999 s after the event
        QCOMPARE(f.analytics.count("qibla_found"), 1);
        mf.isFound(false, 0);
        f.advance(1);
        mf.isFound(true, 0); // exactly 5 s
        QCOMPARE(f.analytics.count("qibla_found"), 2);
    }

    void ratingTriggerAfterContinuousFound()
    {
        CompassFixture f;
        MaccaFound mf;
        int triggers = 0;
        mf.setOnRatingTrigger([&] { ++triggers; });
        mf.isFound(true, 0);
        f.advance(1400);
        mf.isFound(false, 0);
        f.advance(1000);
        QCOMPARE(triggers, 0); // lost after 1.4 s cancels it
        mf.isFound(true, 0);
        f.advance(1499);
        QCOMPARE(triggers, 0);
        f.advance(1);
        QCOMPARE(triggers, 1);
        f.advance(10000);
        QCOMPARE(triggers, 1);
    }

    void magnetometerDecisionAfterSixHundredMs()
    {
        CompassFixture f;
        auto& mag = MagnetismController::instance();
        mag.startMagnetometer();
        MaccaFound mf;
        mf.isFound(true, 0);
        f.advance(599);
        QVERIFY(!mag.isPaused);
        f.advance(1);
        QVERIFY(mag.isPaused);
        QCOMPARE(mf.appliedMagnetismFound(), std::optional<bool>(true));
        mf.isFound(false, 0);
        f.advance(600);
        QVERIFY(!mag.isPaused);
        QVERIFY(mag.isRunning);
    }

    void changesUndoneWithinSixHundredMsLeaveTheMagnetometer()
    {
        CompassFixture f;
        auto& mag = MagnetismController::instance();
        mag.startMagnetometer();
        MaccaFound mf;
        mf.isFound(true, 0);
        f.advance(300);
        mf.isFound(false, 0);
        f.advance(599);
        QVERIFY(!mag.isPaused);
        QVERIFY(!mf.appliedMagnetismFound().has_value());
        f.advance(1);
        QCOMPARE(mf.appliedMagnetismFound(), std::optional<bool>(false)); // started: a no-op while running
        QVERIFY(mag.isRunning && !mag.isPaused);
    }

    void interferenceAtFoundReportsAndKeepsMagnetometer()
    {
        CompassFixture f;
        auto& mag = MagnetismController::instance();
        mag.startMagnetometer();
        mag.hasInterference = true;
        LocationManager lm;
        lm.trackCompassAnomalies(CompassEvent{42.0, 42.0, 12.0, 0});
        MaccaFound mf(&lm);
        mf.isFound(true, 0);
        f.advance(600);
        QVERIFY(!mag.isPaused);
        const auto reports = f.analytics.anomalies("found_while_unreliable");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].params.value("heading").toDouble(), 42.0);
        QCOMPARE(reports[0].params.value("accuracy_deg").toDouble(), 12.0);
        QCOMPARE(reports[0].params.value("interference").toLongLong(), 1);
        QVERIFY(reports[0].params.contains("qibla_bearing"));
    }

    void unreliableAccuracyAtFoundReportsWithoutLocationReadingsWhenNone()
    {
        CompassFixture f;
        MaccaFound mf;
        MagnetismController::instance().hasInterference = true;
        mf.isFound(true, 0);
        const auto reports = f.analytics.anomalies("found_while_unreliable");
        QCOMPARE(reports.size(), 1);
        QVERIFY(!reports[0].params.contains("qibla_bearing"));
        QVERIFY(!reports[0].params.contains("heading"));
    }

    void reliableCompassSendsNoReport()
    {
        CompassFixture f;
        LocationManager lm;
        MaccaFound mf(&lm);
        mf.isFound(true, 0);
        QCOMPARE(f.analytics.anomalies("found_while_unreliable").size(), 0);
    }

    // The heading sensor fails (the location manager hears it from the
    // platform): found ends at once for every gate that feeds the state,
    // the compass page's and the map's alike, with no pulse, no event and
    // no review prompt; the gates forget the direction, so the next reading
    // is found only inside the entry margin (3 degrees), not within the 5 a
    // found direction keeps, nor by the hold of a fresh entry.
    void sensorErrorEndsFoundForEveryGate_data()
    {
        QTest::addColumn<qint64>("foundForMs"); // found stood this long before the error
        QTest::addColumn<qint64>("silentMs");   // then no reading for this long
        QTest::addColumn<double>("nextOff");    // the next reading, degrees off the qibla
        QTest::addColumn<bool>("foundAgain");
        QTest::newRow("4 off after 3 s") << qint64(1000) << qint64(6000) << 4.0 << false;
        QTest::newRow("2.9 off after 3 s") << qint64(1000) << qint64(6000) << 2.9 << true;
        QTest::newRow("3 off after 3 s") << qint64(1000) << qint64(6000) << 3.0 << false;
        QTest::newRow("just entered, 15 off at once") << qint64(100) << qint64(0) << 15.0 << false;
        QTest::newRow("just entered, 4 off at once") << qint64(100) << qint64(0) << 4.0 << false;
    }
    void sensorErrorEndsFoundForEveryGate()
    {
        QFETCH(qint64, foundForMs);
        QFETCH(qint64, silentMs);
        QFETCH(double, nextOff);
        QFETCH(bool, foundAgain);
        CompassFixture f;
        LocationManager lm;
        MaccaFound mf(&lm);
        int prompts = 0;
        mf.setOnRatingTrigger([&] { ++prompts; });
        QiblaFoundGate compassGate;
        QiblaFoundGate mapGate;
        const Subscription compassLink = mf.attachGate(compassGate);
        const Subscription mapLink = mf.attachGate(mapGate);
        const Subscription listening = lm.compassEvents().listen([](const CompassEvent&) {});
        auto step = [&](QiblaFoundGate& gate, double heading) {
            const bool found = gate.evaluate(QStringLiteral("test"), 100, heading);
            if (mf.isFound(found, gate.peakDelta))
                gate.noteVibrated();
        };
        step(mapGate, 150);
        step(mapGate, 101); // the map finds it
        step(compassGate, 101); // and the compass page agrees
        QVERIFY(mf.found() && mapGate.found && compassGate.found);
        f.advance(foundForMs);
        QSignalSpy changed(&mf, &MaccaFound::changed);
        f.compass.compass.addError(StreamError{QStringLiteral("sensor_failure"), QStringLiteral("gone")});
        QVERIFY(!mf.found());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!mapGate.found && !compassGate.found);
        f.advance(silentMs);
        QCOMPARE(prompts, 0);
        QCOMPARE(f.haptics.vibrations, 1);
        QCOMPARE(f.analytics.count("qibla_found"), 1);
        for (QiblaFoundGate* gate : {&mapGate, &compassGate}) {
            step(*gate, 100 + nextOff);
            QCOMPARE(gate->found, foundAgain);
        }
        QCOMPARE(mf.found(), foundAgain);
        // Found again after the 5 s spacing: a found event of its own.
        QCOMPARE(f.analytics.count("qibla_found"), foundAgain ? 2 : 1);
    }

    // A gate is attached until its link ends; a link that outlives the
    // found state ends quietly.
    void gateLinkEnds()
    {
        CompassFixture f;
        QiblaFoundGate kept;
        QiblaFoundGate left;
        auto mf = std::make_unique<MaccaFound>();
        const Subscription keptLink = mf->attachGate(kept);
        Subscription leftLink = mf->attachGate(left);
        QCOMPARE(mf->attachedGateCount(), 2);
        leftLink.cancel();
        QCOMPARE(mf->attachedGateCount(), 1);
        kept.evaluate(QStringLiteral("test"), 100, 101);
        left.evaluate(QStringLiteral("test"), 100, 101);
        mf->headingLost();
        QVERIFY(!kept.found);
        QVERIFY(left.found);
        Subscription late = mf->attachGate(left);
        mf.reset();
        late.cancel();
    }

    void destroyedWithTimersPending()
    {
        CompassFixture f;
        int triggers = 0;
        {
            MaccaFound mf;
            mf.setOnRatingTrigger([&] { ++triggers; });
            mf.isFound(true, 0);
            QVERIFY(mf.ratingTimerActive() && mf.magnetismTimerActive());
        }
        QCOMPARE(f.clock.clock.pendingTimers(), 0);
        f.advance(5000);
        QCOMPARE(triggers, 0);
        QVERIFY(!MagnetismController::instance().isPaused);
    }
};

QTEST_GUILESS_MAIN(TestMaccaFound)
#include "tst_macca_found.moc"
