// The compass model's location side: bearing, alignment with its haptic and
// success event, the magnetic warning and location failures.
#include "runtime/fake_clock.h"
#include "runtime/repeated_line.h"
#include "runtime/testing/test_support.h"
#include "tests/watch/watch_fakes.h"
#include "watch/compass_manager.h"
#include "watch/watch_keys.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::watch;
using namespace zenvoro::watch::testing;

namespace {
struct Fixture {
    FakeClockScope clock;
    SuiteScope suite;
    FakeLocationService locations;
    FakeHaptics haptics;
    FakeSession session;
    std::unique_ptr<CompassManager> model;
    explicit Fixture(AuthorizationStatus status = AuthorizationStatus::AuthorizedWhenInUse, bool withSession = true)
    {
        locations.initialStatus = status;
        session.reachable = false;
        model = std::make_unique<CompassManager>(locations, &haptics, withSession ? &session : nullptr);
    }
    FakeLocationManager& lm() { return *locations.manager(0); }
    int stored(const QString& name) const { return int(suite.suite().stringArray(kWatchEventsKey).count(name)); }
};
} // namespace

class TstCompassManager : public QObject {
    Q_OBJECT
private slots:
    void creationStartsUpdatesWhenAuthorized()
    {
        Fixture f;
        QCOMPARE(f.lm().locationStarts, 1);
        QCOMPARE(f.lm().headingStarts, 1);
        QVERIFY(!f.model->hasLocationError());
        QCOMPARE(f.session.activations, 1);
    }

    void authorizationFlow()
    {
        Fixture f(AuthorizationStatus::NotDetermined);
        QCOMPARE(f.lm().authorizationRequests, 1);
        QCOMPARE(f.lm().locationStarts, 0);
        f.lm().changeAuthorization(AuthorizationStatus::Denied);
        QCOMPARE(f.model->locationError(), QStringLiteral("Location access denied. Please enable location services in Settings."));
        f.lm().changeAuthorization(AuthorizationStatus::AuthorizedWhenInUse);
        QCOMPARE(f.lm().locationStarts, 1);
        QCOMPARE(f.lm().headingStarts, 1);
        QVERIFY(!f.model->hasLocationError());
    }

    void deniedAtCreation()
    {
        Fixture f(AuthorizationStatus::Restricted);
        QCOMPARE(f.lm().locationStarts, 0);
        QCOMPARE(f.model->locationError(), QStringLiteral("Location access is required for the compass to work."));
    }

    void fixSetsBearingFromLastLocation()
    {
        Fixture f;
        emit f.lm().didUpdateLocations({});
        QVERIFY(!f.model->userCoordinate());
        emit f.lm().didUpdateLocations({Coordinate{40.7128, -74.0060}, Coordinate{41.0082, 28.9784}});
        QVERIFY(std::fabs(f.model->kaabaInitDegree() - 151.62) < 0.05);
    }

    void noAlignmentBeforeFix()
    {
        Fixture f;
        f.lm().sample(0); // bearing 0 before any fix: pointing by the numbers
        QCOMPARE(f.model->heading(), 0.0);
        QVERIFY(!f.model->isKaabaDirectionFound());
        QCOMPARE(f.haptics.plays, 0);
        QVERIFY(f.model->overlayActive()); // the dial's overlay looks only at the angles
    }

    void alignmentHapticEachEntrySuccessOnce()
    {
        Fixture f;
        f.lm().fix(41.0082, 28.9784); // bearing ~151.6
        f.lm().sample(100);
        QVERIFY(!f.model->isKaabaDirectionFound());
        f.lm().sample(150);
        QVERIFY(f.model->isKaabaDirectionFound());
        QCOMPARE(f.haptics.plays, 1);
        f.lm().sample(152); // still inside: no second pulse
        QCOMPARE(f.haptics.plays, 1);
        f.lm().sample(170);
        QVERIFY(!f.model->isKaabaDirectionFound());
        f.lm().sample(153);
        QCOMPARE(f.haptics.plays, 2);
        QCOMPARE(f.stored(kEventQiblaSuccess), 1);
        QCOMPARE(f.session.watchEvents().count(kEventQiblaSuccess), 1);
    }

    void invalidHeadingIsNoHeading()
    {
        Fixture f;
        f.lm().fix(21.4225, 39.8262); // at the kaaba: bearing 0
        f.lm().sample(90);
        QVERIFY(!f.model->isKaabaDirectionFound());
        // -1 would sit within 5 degrees of a bearing of 0 if it were taken as
        // a heading.
        f.lm().sample(-1);
        QCOMPARE(f.model->heading(), 90.0);
        QVERIFY(!f.model->isKaabaDirectionFound());
        QCOMPARE(f.haptics.plays, 0);
        QCOMPARE(f.stored(kEventQiblaSuccess), 0);
        // The field is still measured from an invalid-heading sample.
        f.lm().sample(-1, 200);
        QVERIFY(f.model->isMagneticFieldDisturbed());
    }

    void foundEndsWhileHeadingInvalid()
    {
        Fixture f;
        f.lm().fix(21.4225, 39.8262); // bearing 0
        f.lm().sample(2);
        QVERIFY(f.model->isKaabaDirectionFound());
        QVERIFY(f.model->overlayActive());
        QCOMPARE(f.haptics.plays, 1);

        // The platform loses the true heading: neither the found state nor the
        // overlay may stay lit on the last valid reading.
        for (int i = 0; i < 2; ++i) {
            f.lm().sample(-1);
                        QVERIFY(!f.model->headingValid());
            QVERIFY(!f.model->isKaabaDirectionFound());
            QVERIFY(!f.model->overlayActive());
            QCOMPARE(f.model->heading(), 2.0); // the dial keeps its last valid place
        }
        QCOMPARE(f.haptics.plays, 1);

        // A valid heading at the qibla is a new entry: haptic again, the
        // success event still only once.
        f.lm().sample(1);
                QVERIFY(f.model->headingValid());
        QVERIFY(f.model->isKaabaDirectionFound());
        QVERIFY(f.model->overlayActive());
        QCOMPARE(f.haptics.plays, 2);
        QCOMPARE(f.stored(kEventQiblaSuccess), 1);
    }

    void magneticRisingEdge()
    {
        Fixture f;
        f.lm().sample(0, 150.0);
        QVERIFY(!f.model->isMagneticFieldDisturbed());
        f.lm().sample(0, 150.01);
        QVERIFY(f.model->isMagneticFieldDisturbed());
        f.lm().sample(0, 300);
        QCOMPARE(f.session.watchEvents().count(kEventPermissionIssue), 1);
        f.lm().sample(0, 40);
        QVERIFY(!f.model->isMagneticFieldDisturbed());
        f.lm().sample(0, 151);
        QCOMPARE(f.session.watchEvents().count(kEventPermissionIssue), 2);
        QCOMPARE(f.stored(kEventPermissionIssue), 1);
    }

    // A watch at rest gets a sample four times a second for as long as it
    // runs: the field strength line comes once a minute, not with each.
    void fieldStrengthLineAtMostOnceAMinute()
    {
        Fixture f;
        zenvoro::testing::LogCapture logs;
        const QString line = QStringLiteral("Magnetic Field Strength: 45");
        constexpr qint64 kSampleMs = 250;
        auto rest = [&](qint64 ms) {
            for (qint64 t = 0; t < ms; t += kSampleMs) {
                f.lm().sample(10, 45.0);
                f.clock.clock.advance(kSampleMs);
            }
        };
        rest(20000);
        QCOMPARE(logs.notedCount(line), 1);
        rest(log::RepeatedLine::kIntervalMs - 20000 + kSampleMs); // up to the sample a minute after the first
        QCOMPARE(logs.notedCount(line), 2);
        if (log::developerLogEnabled())
            QVERIFY(logs.lines.filter(line).last().contains(QStringLiteral("(239 more like it since the last)")));
    }

    void locationFailureRestarts()
    {
        Fixture f;
        emit f.lm().didFailWithError({QStringLiteral("OtherDomain"), 1, QStringLiteral("x")});
        emit f.lm().didFailWithError({kCLErrorDomain, 0, QStringLiteral("x")});
        f.clock.clock.advance(999);
        QCOMPARE(f.lm().locationStarts, 1);
        f.clock.clock.advance(1);
        QCOMPARE(f.lm().locationStarts, 2);
        QCOMPARE(f.lm().headingStarts, 2);
        QVERIFY(!f.model->hasLocationError());
    }

    void restartAfterModelGoneDoesNothing()
    {
        Fixture f;
        emit f.lm().didFailWithError({kCLErrorDomain, 0, QStringLiteral("x")});
        f.model.reset();
        f.clock.clock.advance(2000); // must not touch the destroyed model
        QCOMPARE(f.clock.clock.pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(TstCompassManager)
#include "tst_compass_manager.moc"
