/*
 * Checks how the magnetism controller turns magnetometer samples into a baseline, an interference
 * flag, a stronger anomaly state, a toast and a calibration request. Samples enter through the
 * fixture's fake compass, and a fake clock fires the controller's timers, so minutes of field data
 * run without waiting. Some tests drive that whole path with runProfile, while others set the
 * baseline and call evaluateField or anomalyTick directly to hit exact limits. The controller is a
 * singleton, and each test builds its fixture before fetching it.
 */
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/magnetism_controller.h"
#include "tests/support/compass_fixture.h"

#include <QTest>
#include <cmath>
#include <functional>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// The 66667 us sampling interval that the first test expects, cut to whole milliseconds.
constexpr qint64 kSampleMs = 66;

// Runs a field profile (microtesla over milliseconds since the start of the
// run) through the magnetometer at its sampling rate.
void runProfile(CompassFixture& f, qint64 durationMs, const std::function<double(qint64)>& field)
{
    // Time restarts at 0 on each call, and a run ends on a whole sample: 1500 ms gives 23 samples
    // and moves the clock 1518 ms.
    for (qint64 t = 0; t < durationMs; t += kSampleMs) {
        // The sample goes in before the clock moves, so timers firing during the advance already
        // see it.
        f.compass.sample(field(t));
        f.advance(kSampleMs);
    }
}

// Seven samples of m, so the window's median is m.
void fill(CompassFixture& f, double m)
{
    // The clock stands still here, so no timer can evaluate a half-replaced window.
    for (int i = 0; i < 7; ++i)
        f.compass.sample(m);
}


bool calibrationFlagOn()
{
    return RemoteConfigHelper::instance().getBool(QStringLiteral("calibrate_session_screen"));
}
} // namespace

class TestMagnetismController : public QObject {
    Q_OBJECT
private slots:
    void startTwiceMakesOneSetOfTimersAndOneSubscription()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.startMagnetometer();
        m.startMagnetometer();
        QCOMPARE(f.compass.field.listenerCount(), 1);
        QCOMPARE(f.compass.lastSamplingUs, 66667);
        QCOMPARE(f.clock.clock.pendingTimers(), 2);
        QVERIFY(m.isRunning && !m.isPaused);
    }

    void pauseKeepsBaselineAndResumes()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.startMagnetometer();
        m.baseline = 50;
        fill(f, 50);
        m.pause();
        QVERIFY(m.isPaused && m.isRunning);
        QVERIFY(!f.compass.field.hasListener());
        QCOMPARE(f.clock.clock.pendingTimers(), 0);
        // The window is emptied while the baseline survives, so old samples cannot mix with those
        // taken after resuming. Only stop() forgets the baseline.
        QCOMPARE(m.fieldWindow().count(), 0);
        QCOMPARE(m.baseline, std::optional<double>(50));
        m.startMagnetometer();
        QVERIFY(!m.isPaused);
        QCOMPARE(f.compass.field.listenerCount(), 1);
        QCOMPARE(f.clock.clock.pendingTimers(), 2);
        m.stop();
        QVERIFY(!m.isRunning);
        QVERIFY(!m.baseline.has_value());
        QCOMPARE(f.clock.clock.pendingTimers(), 0);
    }

    void weakFieldNeverMakesABaseline()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.startMagnetometer();
        runProfile(f, 60000, [](qint64) { return 15.0; });
        QVERIFY(!m.baseline.has_value());
        QVERIFY(!m.hasInterference);
        QVERIFY(!m.isMagneticAnomaly());
    }

    void baselineFromFourSeeds()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        for (double s : {40.0, 42.0, 44.0})
            m.evaluateField(s);
        QVERIFY(!m.baseline.has_value());
        m.evaluateField(46);
        // Of the seeds 40, 42, 44 and 46 the upper of the two middle values is expected, not their
        // mean of 43.
        QCOMPARE(m.baseline, std::optional<double>(44));
    }

    void interferenceThreshold_data()
    {
        QTest::addColumn<double>("median");
        QTest::addColumn<bool>("interference");
        QTest::addColumn<double>("baselineAfter");
        // D is the distance of the median from the baseline of 50. Without interference the
        // baseline moves a tenth of the way: 50 + 0.1 * 70 = 57, and for a median of 30, 50 - 0.1
        // * 20 = 48. Once flagged it stays at 50, so a magnet does not pull it along.
        QTest::newRow("D = 70 follows drift") << 120.0 << false << 57.0;
        QTest::newRow("D = 71 flags") << 121.0 << true << 50.0;
        QTest::newRow("lower field follows too") << 30.0 << false << 48.0;
    }
    void interferenceThreshold()
    {
        QFETCH(double, median);
        QFETCH(bool, interference);
        QFETCH(double, baselineAfter);
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.baseline = 50;
        m.evaluateField(median);
        QCOMPARE(m.hasInterference, interference);
        QVERIFY(std::fabs(*m.baseline - baselineAfter) < 1e-9);
        QCOMPARE(f.analytics.anomalies("magnetic_interference").size(), interference ? 1 : 0);
        QCOMPARE(m.toastVisible(), interference);
        if (interference) {
            const auto r = f.analytics.anomalies("magnetic_interference")[0].params;
            QCOMPARE(r.value("mag_field_ut").toDouble(), 121.0);
            QCOMPARE(r.value("interference").toLongLong(), 1);
        }
    }

    void interferenceClearsOrReseeds()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.baseline = 50;
        m.evaluateField(121);
        // A D of 44 clears the flag, well below the 70 that must be exceeded to raise it.
        m.evaluateField(94); // D = 44
        QVERIFY(!m.hasInterference);
        m.evaluateField(200);
        QVERIFY(m.hasInterference);
        // The evaluation that raised the flag is not counted as a tick, so these 14 calls leave it
        // one short of the limit.
        for (int i = 1; i < 15; ++i)
            m.evaluateField(200);
        QVERIFY(m.hasInterference);
        m.evaluateField(200); // 15th tick: the new normal
        QVERIFY(!m.hasInterference);
        QCOMPARE(m.baseline, std::optional<double>(200));
        QCOMPARE(m.interferenceTicks, 0);
    }

    void quietProfile()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.startMagnetometer();
        runProfile(f, 60000, [](qint64 t) { return 48 + 0.5 * std::sin(t / 300.0); });
        QVERIFY(m.baseline.has_value());
        QVERIFY(std::fabs(*m.baseline - 48) < 1);
        QVERIFY(!m.hasInterference);
        QVERIFY(f.analytics.named("compass_anomaly").isEmpty());
    }

    void driftProfileIsFollowed()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.startMagnetometer();
        // The total rise of 90 exceeds the limit of 70, so a baseline stuck near 48 would end up
        // flagging. It passes only because the baseline keeps following the slow change.
        runProfile(f, 180000, [](qint64 t) { return 48 + t / 2000.0; }); // +90 uT over 3 minutes
        QVERIFY(!m.hasInterference);
        QVERIFY(f.analytics.named("compass_anomaly").isEmpty());
        QVERIFY(*m.baseline > 100);
    }

    void magnetProfileFlagsReportsAndAsksForCalibrationOnce()
    {
        CompassFixture f;
        QStringList& pushed = f.navigator.calls;
        auto& m = MagnetismController::instance();
        m.startMagnetometer();
        runProfile(f, 15000, [](qint64) { return 48.0; });
        QVERIFY(m.baseline.has_value());
        runProfile(f, 1500, [](qint64) { return 230.0; });
        QVERIFY(!m.isMagneticAnomaly()); // a short rise is not enough
        runProfile(f, 1000, [](qint64) { return 230.0; });
        QVERIFY(m.isMagneticAnomaly()); // 4 evaluations of D >= 98 in a row
        // The field stays at 230 for about 5.6 s in all. A stay of 15 interference ticks would
        // make 230 the new baseline and clear the flag expected next.
        runProfile(f, 3000, [](qint64) { return 230.0; });
        QVERIFY(m.hasInterference);
        QVERIFY(m.toastVisible());
        QCOMPARE(f.analytics.anomalies("magnetic_interference").size(), 1);
        // The page depends on a remote flag, so the expected count is read from the same flag.
        QCOMPARE(pushed.size(), calibrationFlagOn() ? 1 : 0);
        // Away and back again: no second calibration page in this run.
        runProfile(f, 3000, [](qint64) { return 48.0; });
        QVERIFY(!m.isMagneticAnomaly());
        QVERIFY(!m.hasInterference);
        runProfile(f, 3000, [](qint64) { return 230.0; });
        QVERIFY(m.isMagneticAnomaly());
        QVERIFY(pushed.size() <= 1);
    }

    void anomalyNeedsFourConsecutiveEvaluations()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.startMagnetometer();
        m.baseline = 50;
        // The clock is not advanced in this test, so only the explicit anomalyTick calls count and
        // the baseline stays at 50.
        fill(f, 148); // D = 98
        for (int i = 0; i < 3; ++i)
            m.anomalyTick();
        QVERIFY(!m.isMagneticAnomaly());
        m.anomalyTick();
        QVERIFY(m.isMagneticAnomaly());
        fill(f, 123.6); // D = 73.6 keeps it
        for (int i = 0; i < 6; ++i)
            m.anomalyTick();
        QVERIFY(m.isMagneticAnomaly());
        // 73.5 is three quarters of 98 and already counts as low. Leaving the state takes four low
        // evaluations in a row, just as entering it takes four high ones.
        fill(f, 123.5); // D = 73.5
        for (int i = 0; i < 3; ++i)
            m.anomalyTick();
        QVERIFY(m.isMagneticAnomaly());
        m.anomalyTick();
        QVERIFY(!m.isMagneticAnomaly());
    }

    void noCalibrationPageWhileOneIsMounted()
    {
        CompassFixture f;
        QStringList& pushed = f.navigator.calls;
        auto& m = MagnetismController::instance();
        m.calibrationScreenAttached();
        m.requestCalibrationForUnreliableAccuracy();
        QVERIFY(pushed.isEmpty());
        // A request refused because a page is mounted must not be recorded as a page shown.
        QVERIFY(!m.anomalyScreenShown());
        m.calibrationScreenDetached();
        m.calibrationScreenDetached(); // never below 0
        QCOMPARE(m.calibrationScreens(), 0);
    }

    void liveAndSettingsPagesPauseAtTheCheck()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.startMagnetometer();
        m.setPageIndex(3);
        // The state is read only after three seconds, leaving time for a periodic check to do the
        // pausing.
        f.advance(3000);
        QVERIFY(m.isPaused);
        QVERIFY(!f.compass.field.hasListener());
    }

    void arPageFlagsWithoutToast()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.setPageIndex(4);
        m.baseline = 50;
        m.evaluateField(200);
        QVERIFY(m.hasInterference);
        // The page suppresses only the toast; the flag and the report still happen.
        QCOMPARE(f.analytics.anomalies("magnetic_interference").size(), 1);
        QVERIFY(!m.toastVisible());
    }

    void toastLastsFiveSecondsAndLeavesWithThePage()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        f.translator.rtl = true;
        f.translator.texts.insert(QStringLiteral("MagneticToast"), QStringLiteral("تداخل"));
        m.baseline = 50;
        m.evaluateField(200);
        QVERIFY(m.toastVisible());
        // U+202B starts a right-to-left embedding, which keeps the text's direction whatever
        // surrounds it.
        QVERIFY(m.toastText().startsWith(QChar(0x202B)));
        QVERIFY(m.toastRightToLeft());
        f.advance(4999);
        QVERIFY(m.toastVisible());
        f.advance(1);
        QVERIFY(!m.toastVisible());

        // Clears the flag first, so that the next 200 raises it afresh and brings a new toast.
        m.evaluateField(94);
        m.evaluateField(200);
        QVERIFY(m.toastVisible());
        m.setPageIndex(2); // the live page keeps it
        QVERIFY(m.toastVisible());
        m.setPageIndex(1);
        QVERIFY(!m.toastVisible());
    }

    void noToastOverFullScreenAd()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        // Set before the evaluation, since the toast is decided when the flag goes up.
        f.fullScreenAd.showing = true;
        m.baseline = 50;
        m.evaluateField(200);
        QVERIFY(m.hasInterference);
        QVERIFY(!m.toastVisible());
    }

    void destroyedWhileRunning()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        m.startMagnetometer();
        m.baseline = 50;
        m.evaluateField(200); // toast timer too
        // Two timers belong to the running magnetometer and at least one more to the toast.
        QVERIFY(f.clock.clock.pendingTimers() >= 3);
        MagnetismController::resetForTests();
        QCOMPARE(f.clock.clock.pendingTimers(), 0);
        QVERIFY(!f.compass.field.hasListener());
        // A callback that outlived the controller would run here, on a destroyed object.
        f.advance(10000);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMagnetismController)
#include "tst_magnetism_controller.moc"
