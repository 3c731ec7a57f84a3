/*
 * Tests the calibration page's state without a window: compass readings go in under a clock moved
 * by hand, and status, calibration, interference, analytics events and the route stack are read
 * back. The static progress and colour functions are checked with plain numbers, while the other
 * tests pair a fixture with a state of their own. Both work on app-wide singletons, so order
 * matters: the fixture is declared first and the state after it, which destroys the state while
 * the fixture still stands. start() comes before readings and taps.
 */
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/ui/pages/calibration_state.h"
#include "tests/support/shell_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// With the default heading of 10, readings sent by hold() carry a heading, so a null accuracy
// there tests a missing accuracy and not a missing compass.
CompassEvent reading(std::optional<double> accuracy, std::optional<double> heading = 10.0)
{
    CompassEvent e;
    e.heading = heading;
    e.accuracy = accuracy;
    return e;
}

struct Fixture : ShellFixture {
    QObject navigatorView;
    Fixture()
    {
        MagnetismController::instance().stop();
        NavigationService::instance().attachNavigator(&navigatorView);
        // Puts /calibrate on the stack, so that a test can tell a page that was left for another
        // (/home alone remains) from one that stayed.
        detach(NavigationService::instance().navigateToPage(QStringLiteral("/calibrate")), QStringLiteral("test"));
    }
    // Feeds one reading per evaluation for `ms`.
    void hold(CalibrationState& s, std::optional<double> accuracy, qint64 ms)
    {
        // The reading goes in before the clock moves, so the last step's time has passed with no
        // reading after it. A length that is no multiple of kEvaluationMs rounds up to a whole
        // step.
        for (qint64 t = 0; t < ms; t += CalibrationState::kEvaluationMs) {
            s.onCompassEvent(reading(accuracy));
            clock.clock.advance(CalibrationState::kEvaluationMs);
        }
    }
    QStringList routes() const
    {
        QStringList out;
        // A route without a name becomes an empty entry, so an unexpected one still makes a
        // comparison fail.
        for (const auto& r : NavigationService::instance().routes())
            out << r.settings.name.value_or(QString());
        return out;
    }
};

} // namespace

class TestCalibrationState : public QObject {
    Q_OBJECT
private slots:
    // Up to 15 degrees time decides, as sinceMs / 2200: 1100 ms gives 0.5. Above that the accuracy
    // is the limit however long it is held, at (45 - accuracy) / 30: 16 gives 29/30, 18 gives
    // 27/30 = 0.9 and 45 gives 0. A negative accuracy means unknown and leaves time alone to
    // decide.
    void qualityAndProgress_data()
    {
        QTest::addColumn<bool>("hasHeading");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<qint64>("sinceMs");
        QTest::addColumn<double>("progress");
        QTest::newRow("no heading") << false << 10.0 << qint64(5000) << 0.0;
        QTest::newRow("15 deg, 2.2 s") << true << 15.0 << qint64(2200) << 1.0;
        QTest::newRow("15 deg, 1.1 s") << true << 15.0 << qint64(1100) << 0.5;
        QTest::newRow("16 deg") << true << 16.0 << qint64(9000) << 29.0 / 30.0;
        QTest::newRow("18 deg") << true << 18.0 << qint64(9000) << 0.9;
        QTest::newRow("19 deg") << true << 19.0 << qint64(9000) << 26.0 / 30.0;
        QTest::newRow("45 deg") << true << 45.0 << qint64(9000) << 0.0;
        QTest::newRow("unknown accuracy, 2.2 s") << true << -1.0 << qint64(2200) << 1.0;
        QTest::newRow("unknown accuracy, 1.1 s") << true << -1.0 << qint64(1100) << 0.5;
    }
    void qualityAndProgress()
    {
        QFETCH(bool, hasHeading);
        QFETCH(double, accuracy);
        QFETCH(qint64, sinceMs);
        QFETCH(double, progress);
        QVERIFY(qAbs(CalibrationState::progressOf(hasHeading, accuracy, sinceMs) - progress) < 1e-9);
    }

    void progressColours()
    {
        QCOMPARE(CalibrationState::colorFor(0), QColor(0xEA, 0x17, 0x17));
        QCOMPARE(CalibrationState::colorFor(0.5), QColor(0xE0, 0xA8, 0x3E));
        QCOMPARE(CalibrationState::colorFor(1), QColor(0x4E, 0x9F, 0x75));
        // A quarter lies midway between the colours for 0 and 0.5, with halves rounded up: red
        // (0xEA + 0xE0) / 2 = 0xE5, green (23 + 168) / 2 = 95.5, which becomes 96 = 0x60.
        QCOMPARE(CalibrationState::colorFor(0.25), QColor(0xE5, 0x60, 0x2B));
    }

    // Entering needs progress 1, but staying needs only 0.9. At 10 degrees time decides: 2000 /
    // 2200 is about 0.91, which would keep the state but does not start it, and 500 ms more passes
    // 2200.
    void calibratedAfterTwoSecondsAtGoodAccuracyAndLostBelow18()
    {
        Fixture f;
        CalibrationState s;
        s.start();
        QCOMPARE(s.status(), QStringLiteral("finding"));
        f.hold(s, 10.0, 2000);
        QVERIFY(!s.calibrated());
        f.hold(s, 10.0, 500);
        QVERIFY(s.calibrated());
        QCOMPARE(s.status(), QStringLiteral("calibrated"));
        f.hold(s, 18.0, 1000);
        QVERIFY(s.calibrated()); // p = 0.9 keeps it
        // (45 - 19) / 30 is about 0.87, under the 0.9 that keeps the state.
        f.hold(s, 19.0, 500);
        QVERIFY(!s.calibrated());
    }

    void sixteenDegreesNeverCalibrates()
    {
        Fixture f;
        CalibrationState s;
        s.start();
        // Far longer than 2200 ms, yet 16 degrees holds progress at 29/30 and entering takes a
        // full 1.
        f.hold(s, 16.0, 10000);
        QVERIFY(!s.calibrated());
    }

    // A phone that never reports an accuracy is calibrated by time alone.
    void unknownAccuracyCalibratesAfterTwoPointTwoSeconds()
    {
        Fixture f;
        CalibrationState s;
        s.start();
        f.hold(s, std::nullopt, 2000);
        QVERIFY(s.hasHeading());
        QVERIFY(!s.calibrated());
        f.hold(s, std::nullopt, 500);
        QVERIFY(s.calibrated());
        QCOMPARE(s.status(), QStringLiteral("calibrated"));
    }

    // Both edges are delayed: 1500 ms at 50 degrees is too short and 2000 ms is enough, and the
    // same lengths apply at 30 degrees for the way out. The time spent at 35 does not count
    // towards clearing, since 1500 ms at 30 after it still leaves the disturbance on.
    void ownDisturbanceNeedsFourEvaluationsEachWay()
    {
        Fixture f;
        CalibrationState s;
        s.start();
        f.hold(s, 50.0, 1500);
        QVERIFY(!s.interference());
        f.hold(s, 50.0, 500);
        QVERIFY(s.interference());
        f.hold(s, 35.0, 3000); // worse than 30 holds it
        QVERIFY(s.interference());
        f.hold(s, 30.0, 1500);
        QVERIFY(s.interference());
        f.hold(s, 30.0, 500);
        QVERIFY(!s.interference());
    }

    void onboardingButtons_data()
    {
        QTest::addColumn<bool>("calibrateFirst");
        QTest::addColumn<bool>("useContinue");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("continue") << true << true << QStringList{"ob_calibration_completed", "compass_calibration_complete"};
        QTest::newRow("later") << false << false << QStringList{"ob_calibration_skipped"};
    }
    void onboardingButtons()
    {
        QFETCH(bool, calibrateFirst);
        QFETCH(bool, useContinue);
        QFETCH(QStringList, events);
        Fixture f;
        CalibrationState s;
        s.start();
        if (calibrateFirst)
            f.hold(s, 10.0, 3000);
        if (useContinue) {
            s.continueTapped();
            s.continueTapped(); // a second tap goes nowhere
        } else {
            s.laterTapped();
        }
        // The whole list is compared, so a second tap that got through would show as repeated
        // names.
        QCOMPARE(f.analytics.names(), events);
        QVERIFY(CacheHelper::instance().hasCompletedOnboardingCalibration());
        QCOMPARE(f.routes(), QStringList{"/home"});
    }

    void sessionPageCloses()
    {
        Fixture f;
        // A second route on top of /calibrate makes closing visible: only the top one goes, and
        // /home is not opened.
        detach(NavigationService::instance().navigateToPage(QStringLiteral("/calibrateinapp")), QStringLiteral("test"));
        CalibrationState s;
        s.setFunnelName(QStringLiteral("session"));
        s.start();
        s.laterTapped();
        QCOMPARE(f.analytics.names(), QStringList{"session_calibration_skipped"});
        QCOMPARE(f.routes(), QStringList{"/calibrate"});
        QVERIFY(!CacheHelper::instance().hasCompletedOnboardingCalibration());
    }

    void backOnOnboarding()
    {
        {
            Fixture f; // dynamic onboarding on (built-in): back does nothing
            CalibrationState s;
            s.start();
            s.backPressed();
            QVERIFY(f.analytics.events.isEmpty());
            QCOMPARE(f.routes(), QStringList{"/calibrate"});
        }
        {
            Fixture f; // off: back acts as Later, without an event
            FirestoreCacheHelper::updateValue(QStringLiteral("dynamic_ob_enabled"), false);
            CalibrationState s;
            s.start();
            s.backPressed();
            QVERIFY(f.analytics.events.isEmpty());
            QCOMPARE(f.routes(), QStringList{"/home"});
            QVERIFY(CacheHelper::instance().hasCompletedOnboardingCalibration());
            // The value was set through a static call and does not belong to the fixture, so it is
            // taken back here for the tests that follow.
            FirestoreCacheHelper::resetForTests();
        }
    }

    void countsAsACalibrationScreenWhileAlive()
    {
        Fixture f;
        // The controller lives on between tests, so the count is compared with its value before
        // and not with a fixed number.
        const int before = MagnetismController::instance().calibrationScreens();
        {
            CalibrationState s;
            s.start();
            QCOMPARE(MagnetismController::instance().calibrationScreens(), before + 1);
        }
        QCOMPARE(MagnetismController::instance().calibrationScreens(), before);
    }
};

QTEST_GUILESS_MAIN(TestCalibrationState)
#include "tst_calibration_state.moc"
