/*
 * Exercises LocationManager against faked platform services: what it takes as the user's position,
 * what it writes to CacheHelper, and how permission, the service switch, the compass and the
 * onboarding pages steer it. Each test builds its CompassFixture first and the manager after it,
 * so the fakes are still there while the manager is destroyed. A test sets the fakes' answers
 * before the call that reads them, then pushes events into the fake streams or moves the fake
 * clock. It judges the outcome by the manager's state, the cache, the emitted signals and the
 * fakes' call counters.
 */
#include "runtime/state_dump.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/location_manager.h"
#include "lib/utils/sensor_extension.h"
#include "tests/support/compass_fixture.h"

#include <QSignalSpy>
#include "tests/support/collaborator_fakes.h"
#include <QTest>
#include <cmath>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
constexpr double kMetresPerDegree = 111319.49; // one degree of latitude on the 6,378,137 m sphere
const Position kIstanbul{41.0082, 28.9784};

// A manager whose permission is known granted and whose service is on.
std::unique_ptr<LocationManager> grantedManager(CompassFixture& f)
{
    // Returns a manager that is past its permission check. The fake clock is flushed before the
    // task is read, so that work queued there has run. Set the fake's permission and current
    // position before calling this, because both the check and updateLocation() run inside it.
    auto lm = std::make_unique<LocationManager>();
    auto t = lm->checkPermission();
    f.clock.clock.flush();
    Q_ASSERT(t.isDone() && lm->permissionGranted() && lm->serviceEnabled());
    // The stream tests count on this helper for a position subscription:
    // streamErrorRereadsPermission never calls getLocation() and still expects one.
    lm->updateLocation(); // what the main screen does once permission is known
    return lm;
}
} // namespace

// QTest runs the private slots one by one. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads it with QFETCH.
class TestLocationManager : public QObject {
    Q_OBJECT
private slots:
    void startsAtTheKaabaWithBearingZero()
    {
        CompassFixture f;
        LocationManager lm;
        QCOMPARE(lm.position(), kKaabaPosition);
        QCOMPARE(lm.degreeOfQibla(), 0.0);
        QVERIFY(!lm.hasFix());
        QVERIFY(!lm.hasPosition()); // the Kaaba is where it starts, not where the user is
        QVERIFY(lm.serviceEnabled()); // read at construction
        QCOMPARE(lm.permission(), LocationPermission::unableToDetermine);
    }

    void bearingFollowsPosition()
    {
        CompassFixture f;
        // At 0, 0 the bearing can be checked by hand: with the Kaaba near 21.42 N, 39.83 E it is
        // atan2(sin 39.83 * cos 21.42, sin 21.42) = atan2(0.596, 0.365), about 58.5 degrees.
        f.location.current = Position{0, 0};
        auto lm = grantedManager(f);
        lm->getLocation();
        QVERIFY(std::fabs(lm->degreeOfQibla() - 58.5) < 0.05);
    }

    void successfulFixIsStored()
    {
        CompassFixture f;
        f.location.current = kIstanbul;
        auto lm = grantedManager(f);
        // The spy is attached after grantedManager(), so changes announced by the permission check
        // are not counted and the two expected below belong to getLocation().
        QSignalSpy spy(lm.get(), &LocationManager::changed);
        auto t = lm->getLocation();
        QVERIFY(t.isDone());
        QVERIFY(lm->hasFix());
        QVERIFY(lm->hasPosition());
        QVERIFY(!lm->isFetching());
        QCOMPARE(lm->position(), kIstanbul);
        QCOMPARE(CacheHelper::instance().getCachedLocation(), std::optional<Position>(kIstanbul));
        QCOMPARE(spy.count(), 2); // fetching, done
    }

    // A failed request is not a fix: on a first run the unchanged position is
    // the Kaaba, and storing it would freeze a bearing of 0 into later runs.
    void failedFixIsNeitherAFixNorStored()
    {
        CompassFixture f;
        f.location.current.reset();
        auto lm = grantedManager(f);
        lm->getLocation();
        QVERIFY(!lm->hasFix());
        QVERIFY(!lm->hasPosition());
        QVERIFY(!lm->isFetching());
        QCOMPARE(lm->position(), kKaabaPosition);
        QVERIFY(!CacheHelper::instance().getCachedLocation().has_value());
    }

    void failedFixKeepsAnEarlierFix()
    {
        CompassFixture f;
        f.location.current = kIstanbul;
        auto lm = grantedManager(f);
        lm->getLocation();
        f.location.current.reset();
        lm->getLocation();
        QVERIFY(lm->hasFix()); // once true, stays true
        QCOMPARE(lm->position(), kIstanbul);
    }

    void withoutPermissionTakesStoredPosition()
    {
        CompassFixture f;
        f.location.permission = LocationPermission::denied;
        LocationManager lm;
        // With permission missing, the position comes from the cache and not from the platform, as
        // the zero currentCalls at the end confirms. The first call finds nothing stored, the
        // second finds Istanbul, which then counts for hasPosition() but not for hasFix().
        lm.getLocation();
        QCOMPARE(lm.position(), kKaabaPosition); // nothing stored: stays
        QVERIFY(!lm.hasPosition());
        CacheHelper::instance().saveLocation(kIstanbul.latitude, kIstanbul.longitude);
        lm.getLocation();
        QCOMPARE(lm.position(), kIstanbul);
        QVERIFY(!lm.hasFix());
        QVERIFY(lm.hasPosition()); // a stored position is the user's
        QCOMPARE(f.location.currentCalls, 0);
    }

    void streamFixNeedsMoreThanTenMetres()
    {
        CompassFixture f;
        f.location.current = kIstanbul;
        auto lm = grantedManager(f);
        lm->getLocation();
        QVERIFY(lm->hasPositionSubscription());
        QCOMPARE(f.location.lastSettings.distanceFilter, 10);
        QCOMPARE(f.location.lastSettings.accuracy, LocationAccuracy::best);

        // Moving along the latitude keeps the conversion simple, as a degree of longitude shrinks
        // away from the equator. 9 m is 9 / 111319.49, about 0.000081 degrees.
        const Position nine{kIstanbul.latitude + 9 / kMetresPerDegree, kIstanbul.longitude};
        f.location.positions.add(nine);
        QCOMPARE(lm->position(), kIstanbul);

        // This lies 11 m from the held position but only 2 m from the refused one. It passes, so
        // the distance is measured from the last accepted position; measured from the last
        // received one, it would be refused too.
        const Position eleven{kIstanbul.latitude + 11 / kMetresPerDegree, kIstanbul.longitude};
        f.location.positions.add(eleven);
        QCOMPARE(lm->position(), eleven);
        QCOMPARE(CacheHelper::instance().getCachedLocation(), std::optional<Position>(eleven));
    }

    void firstStreamFixFarFromKaabaPasses()
    {
        CompassFixture f;
        f.location.current.reset();
        auto lm = grantedManager(f);
        // No position has been found yet, so the distance is taken from the starting point at the
        // Kaaba, some 2,400 km away and far above the 10 m threshold.
        f.location.positions.add(kIstanbul);
        QCOMPARE(lm->position(), kIstanbul);
        QVERIFY(lm->hasFix());
    }

    // An error on the position stream says nothing certain about permission:
    // it is read again from the platform.
    void streamErrorRereadsPermission_data()
    {
        QTest::addColumn<int>("platformAnswer");
        QTest::addColumn<bool>("grantedAfter");
        QTest::newRow("still granted") << int(LocationPermission::whileInUse) << true;
        QTest::newRow("withdrawn") << int(LocationPermission::denied) << false;
    }
    void streamErrorRereadsPermission()
    {
        QFETCH(int, platformAnswer);
        QFETCH(bool, grantedAfter);
        CompassFixture f;
        auto lm = grantedManager(f);
        // grantedManager() has already checked the permission, so only the difference counts: the
        // error must cause exactly one new read.
        const int checksBefore = f.location.checkCalls;
        f.location.permission = LocationPermission(platformAnswer);
        QSignalSpy spy(lm.get(), &LocationManager::changed);
        f.location.positions.addError({QStringLiteral("timeout"), QStringLiteral("no fix")});
        QCOMPARE(f.location.checkCalls, checksBefore + 1);
        QCOMPARE(lm->permissionGranted(), grantedAfter);
        QVERIFY(spy.count() >= 1);
        QVERIFY(lm->hasPositionSubscription()); // the subscription stays
    }

    void serviceOffPausesUntilMapEntry()
    {
        CompassFixture f;
        f.location.current = kIstanbul;
        auto lm = grantedManager(f);
        lm->getLocation();
        f.location.status.add(LocationServiceStatus::disabled);
        QVERIFY(!lm->serviceEnabled());
        QVERIFY(lm->isPositionSubscriptionPaused());
        // 0.01 degrees of latitude is about 1,113 m, far over the 10 m threshold, so it is the
        // pause that keeps this position out.
        const Position far{kIstanbul.latitude + 0.01, kIstanbul.longitude};
        f.location.positions.add(far);
        QCOMPARE(lm->position(), kIstanbul);

        const int checks = f.location.checkCalls;
        f.location.status.add(LocationServiceStatus::enabled);
        f.clock.clock.flush();
        QVERIFY(lm->serviceEnabled());
        QVERIFY(lm->isPositionSubscriptionPaused()); // not resumed by the service
        QVERIFY(f.location.checkCalls >= checks);

        // Entering the map is what resumes the subscription after the service has returned; the
        // MagnetismController is running afterwards as well. The far position that was ignored
        // above is now accepted.
        auto t = lm->refreshOnMapEntry();
        f.clock.clock.flush();
        QVERIFY(t.isDone());
        QVERIFY(!lm->isPositionSubscriptionPaused());
        QVERIFY(MagnetismController::instance().isRunning);
        f.location.positions.add(far);
        QCOMPARE(lm->position(), far);
    }

    void ensureLocationForAr()
    {
        CompassFixture f;
        f.location.permission = LocationPermission::denied;
        {
            LocationManager lm;
            // With permission denied and nothing stored the task still finishes, so a caller has
            // to look at hasFix() and not at the task's completion.
            auto t = lm.ensureLocationForAr();
            f.clock.clock.flush();
            QVERIFY(t.isDone());
            QVERIFY(!lm.hasFix());
            QCOMPARE(lm.position(), kKaabaPosition);
        }
        CacheHelper::instance().saveLocation(kIstanbul.latitude, kIstanbul.longitude);
        LocationManager lm;
        // With a stored position ensureLocationForAr() reports a fix although permission is
        // denied. getLocation() takes the same stored position and leaves hasFix() false, so the
        // two are not interchangeable.
        auto t = lm.ensureLocationForAr();
        f.clock.clock.flush();
        QVERIFY(t.isDone());
        QVERIFY(lm.hasFix());
        QCOMPARE(lm.position(), kIstanbul);
    }

    void quickLocationPrefersLastKnown()
    {
        CompassFixture f;
        f.location.lastKnown = kIstanbul;
        auto lm = grantedManager(f);
        lm->getQuickLocation();
        QVERIFY(lm->hasFix());
        QCOMPARE(lm->position(), kIstanbul);
        QCOMPARE(f.location.currentCalls, 0);
    }

    void requestPermissionAsksOnlyWhenMissing()
    {
        CompassFixture f;
        f.location.permission = LocationPermission::denied;
        f.location.requestAnswer = LocationPermission::deniedForever;
        LocationManager lm;
        // Three calls put two questions to the platform: the first is answered deniedForever, the
        // second still asks and gets always, and the third returns true from the permission
        // already held. An earlier permanent refusal does not stop a later call from asking.
        auto t = lm.requestLocationPermission(true);
        QVERIFY(t.isDone() && !t.result());
        QCOMPARE(lm.permission(), LocationPermission::deniedForever);
        f.location.requestAnswer = LocationPermission::always;
        QVERIFY(lm.requestLocationPermission().result());
        QVERIFY(lm.permissionGranted());
        QVERIFY(lm.requestLocationPermission().result());
        QCOMPARE(f.location.requestCalls, 2);
    }

    void filterHeadingCrossesNorth()
    {
        CompassFixture f;
        LocationManager lm;
        QCOMPARE(lm.filterHeading(350), 350.0);
        // 350 and 10 lie 10 degrees either side of north. Their plain mean is 180, due south, so
        // headings have to be averaged as directions on a circle. The result may come out near 0
        // or near 360, hence angleDifference().
        const double v = lm.filterHeading(10);
        QVERIFY(angleDifference(v, 0) < 1e-9);
        lm.resetHeadingFilter();
        QCOMPARE(lm.filterHeading(90), 90.0);
    }

    void compassStreamIsSharedAndStamped()
    {
        CompassFixture f;
        LocationManager lm;
        QVERIFY(!f.compass.compass.hasListener()); // sensor off without consumers
        QList<CompassEvent> a, b;
        // Two consumers share one platform listener, which goes once both have cancelled. Events
        // come in with serial 0 and go out with a nonzero one that differs between the two events
        // but is the same for both consumers, so a reading can be recognised across them.
        auto s1 = lm.compassEvents().listen([&](const CompassEvent& e) { a.append(e); });
        auto s2 = lm.compassEvents().listen([&](const CompassEvent& e) { b.append(e); });
        QCOMPARE(f.compass.compass.listenerCount(), 1);
        f.compass.compass.add(CompassEvent{120.0, 121.0, -1.0, 0});
        f.compass.compass.add(CompassEvent{122.0, std::nullopt, 12.0, 0});
        QCOMPARE(a.size(), 2);
        QCOMPARE(b.size(), 2);
        QVERIFY(!a[0].accuracy.has_value()); // -1 means no accuracy
        QCOMPARE(a[1].accuracy, std::optional<double>(12.0));
        QVERIFY(a[0].serial != 0 && a[0].serial != a[1].serial);
        QCOMPARE(a[0].serial, b[0].serial);
        s1.cancel();
        s2.cancel();
        QVERIFY(!f.compass.compass.hasListener());
    }

    // A sensor error reaches every consumer of the shared stream (the compass
    // page shows it), and the stream goes on. It is announced once, before
    // it goes out on the stream, so what was judged found is dropped before
    // any consumer shows the error.
    void compassErrorReachesTheConsumers()
    {
        CompassFixture f;
        LocationManager lm;
        QSignalSpy failed(&lm, &LocationManager::compassFailed);
        QStringList errors;
        int events = 0;
        int announcedFirst = 0;
        auto s = lm.compassEvents().listen([&](const CompassEvent&) { ++events; },
                                           [&](const StreamError& e) {
                                               // Adds the signal count at the moment the error is
                                               // delivered: 1 if compassFailed went out first, 0 if
                                               // the stream was quicker. A count taken only after
                                               // addError() could not tell the two orders apart.
                                               announcedFirst += failed.count();
                                               errors << e.code + QLatin1Char('|') + e.message;
                                           });
        f.compass.compass.addError(StreamError{QStringLiteral("sensor"), QStringLiteral("heading sensor failed")});
        QCOMPARE(errors, QStringList{QStringLiteral("sensor|heading sensor failed")});
        QCOMPARE(failed.count(), 1);
        QCOMPARE(announcedFirst, 1);
        f.compass.compass.add(CompassEvent{120.0, 121.0, 5.0, 0});
        QCOMPARE(events, 1);
    }

    void stateDumpReaders()
    {
        CompassFixture f;
        f.location.current = kIstanbul;
        auto lm = grantedManager(f);
        lm->getLocation();
        lm->filterHeading(151);
        const QJsonObject o = StateDump::dump();
        QCOMPARE(o.value("position").toObject().value("lat").toDouble(), kIstanbul.latitude);
        QCOMPARE(o.value("position").toObject().value("lon").toDouble(), kIstanbul.longitude);
        QCOMPARE(o.value("heading").toDouble(), 151.0);
        // From Istanbul the same formula gives atan2(0.175, -0.324), about 151.62 degrees.
        QVERIFY(std::fabs(o.value("qiblaBearing").toDouble() - 151.62) < 0.05);
        QCOMPARE(o.value("hasFix").toBool(), true);
        QCOMPARE(o.value("permission").toString(), QStringLiteral("whileInUse"));
        // The readers report on the manager, so they have to leave the dump together with it.
        lm.reset();
        QVERIFY(!StateDump::dump().contains("hasFix"));
    }

    void destroyedWhileFetchingDoesNothingLater()
    {
        CompassFixture f;
        auto lm = grantedManager(f);
        // With hold set, the fake keeps the position request open until complete() is called,
        // which lets the manager be destroyed in between.
        f.location.hold.emplace();
        auto t = lm->getLocation();
        QVERIFY(!t.isDone());
        QVERIFY(lm->isFetching());
        lm.reset();
        // The late answer still finishes the task the caller holds, but what follows in
        // getLocation() must not act for a manager that is gone: nothing reaches the cache.
        f.location.hold->complete(kIstanbul);
        QVERIFY(t.isDone());
        QVERIFY(!CacheHelper::instance().getCachedLocation().has_value());
    }

    void disposeCancelsSubscriptionsAndWatchdog()
    {
        CompassFixture f;
        auto lm = grantedManager(f);
        // This call leaves the watchdog running, so that dispose() has something to stop besides
        // the two stream subscriptions.
        lm->isCompassAvailable();
        QVERIFY(lm->compassWatchdogActive());
        QVERIFY(f.location.positions.hasListener());
        QVERIFY(f.location.status.hasListener());
        lm->dispose();
        QVERIFY(!lm->compassWatchdogActive());
        QVERIFY(!f.location.positions.hasListener());
        QVERIFY(!f.location.status.hasListener());
    }

    void locateMeButtonIsOffForSevenSeconds()
    {
        CompassFixture f;
        LocationManager lm;
        lm.locateMeButtonStatus();
        QVERIFY(!lm.locateMeEnabled());
        // 6999 + 1 ms lands exactly on seven seconds: the button is still off one millisecond
        // before and on again at the mark.
        f.advance(6999);
        QVERIFY(!lm.locateMeEnabled());
        f.advance(1);
        QVERIFY(lm.locateMeEnabled());
    }

    void locateMeLeadsOnByPermission_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("clear");
        QTest::newRow("granted") << int(LocationPermission::whileInUse) << "/notification_permission" << false;
        QTest::newRow("refused") << int(LocationPermission::denied) << "/location_rationale" << true;
    }
    void locateMeLeadsOnByPermission()
    {
        QFETCH(int, answer);
        QFETCH(QString, route);
        QFETCH(bool, clear);
        CompassFixture f;
        f.location.permission = LocationPermission::denied;
        f.location.requestAnswer = LocationPermission(answer);
        LocationManager lm;
        FakeNavigator nav;
        lm.setCollaborators({LocationManager::defaultPermissionHelper(), &nav, nullptr, nullptr});
        QObject page;
        lm.locateMeButton(&page);
        f.clock.clock.flush();
        QCOMPARE(nav.calls, QStringList{(clear ? "clear:" : "push:") + route});
        QCOMPARE(f.analytics.count("location_continue"), 1);
    }

    void locateMeSkipsNavigationWhenPageIsGone()
    {
        CompassFixture f;
        f.location.permission = LocationPermission::denied;
        Completer<bool> answer;
        LocationManager lm;
        FakePermissionHelper helper;
        // The helper hands back an unfinished task, so the button's work is waiting for an answer
        // when the page is deleted.
        helper.request = [&](bool, LocationManager::PermissionCallback) { return answer.task(); };
        FakeNavigator nav;
        QStringList& routes = nav.calls;
        lm.setCollaborators({&helper, &nav, nullptr, nullptr});
        auto* page = new QObject;
        lm.locateMeButton(page);
        delete page;
        // A grant would otherwise lead on to the next page. With the page gone the answer has to
        // be dropped, as there is nothing left to navigate from.
        answer.complete(true);
        QVERIFY(routes.isEmpty());
    }

    void afterNotificationPageGoesHomeAfter200ms()
    {
        CompassFixture f;
        LocationManager lm;
        FakeNavigator nav;
        QStringList& pushed = nav.calls;
        lm.setCollaborators({LocationManager::defaultPermissionHelper(), &nav, nullptr, nullptr});
        // Read from the configuration and not assumed, so the test holds for either value of the
        // flag.
        const bool calibrationOffered = RemoteConfigHelper::instance().getBool(QStringLiteral("calibrate_device_screen"));
        lm.continueAfterNotificationPermission(nullptr);
        f.advance(199);
        QVERIFY(pushed.isEmpty());
        f.advance(1);
        QCOMPARE(pushed, QStringList{calibrationOffered ? "push:/calibrate" : "push:/home"});
        // Once the onboarding calibration is done, always home.
        CacheHelper::instance().setCalibrationCompleted();
        pushed.clear();
        lm.continueAfterNotificationPermission(nullptr);
        f.advance(200);
        QCOMPARE(pushed, QStringList{"push:/home"});
    }
};

// Supplies a QCoreApplication without any GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLocationManager)
#include "tst_location_manager.moc"
