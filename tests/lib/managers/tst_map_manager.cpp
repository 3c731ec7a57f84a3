// The map manager against a scripted native map on a fake clock: the heading
// pipeline, camera turns, the zoom lift and rotatable zoom, the zoom button,
// animated moves with their compass lock, modes and touch, markers and line,
// and the fallback watchdog.
#include "lib/core/constants/application_constants.h"
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/macca_found.h"
#include "lib/managers/map_fallback_watchdog.h"
#include "lib/managers/map_manager_apple1.h"
#include "lib/managers/map_mosques.h"
#include "lib/platform/connectivity_platform.h"
#include "lib/platform/host_lookup_platform.h"
#include "lib/utils/cache_helper.h"
#include "lib/utils/image_util.h"
#include "lib/utils/qibla_line_color.h"
#include "runtime/frame.h"
#include "tests/support/compass_fixture.h"
#include "tests/support/fake_native_map.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

struct Env : MapEnvironment {
    bool isDarkMode() const override { return dark; }
    int currentPageIndex() const override { return page; }
    bool isAvailable() const override { return available; }
    void openLivePage() override { ++liveOpens; }
    void offerTransitionInterstitial() override { ++offers; }
    QString languageCode() const override { return QStringLiteral("en"); }
    bool dark = false;
    int page = 0;
    bool available = true;
    int liveOpens = 0;
    int offers = 0;
};

struct MapFixture : CompassFixture {
    LocationManager location;
    MaccaFound macca{&location};
    Env env;
    FakeNativeMap native;
    std::unique_ptr<MapManagerApple> map;
    AppleMapController* controller = nullptr;
    AppleMapState* state = nullptr;

    // Without a position to stand at, the map starts before any fix.
    explicit MapFixture(bool withController = true, std::optional<Position> at = Position{41.0082, 28.9784})
    {
        location.checkServiceStatus();
        location.checkPermission();
        if (at)
            location.getLocation(*at);
        map = std::make_unique<MapManagerApple>(&location, &macca, &env);
        FrameScheduler::instance().frameEnded(); // the first frame: the stored style's icons follow it
        if (withController) {
            state = new AppleMapState(map.get(), map.get());
            state->onMapCreated = [this](AppleMapController* c) { map->init(c); };
            controller = state->onPlatformViewCreated(&native.app, native.viewId);
        }
    }
    void event(double heading, qint64 after = 50, std::optional<double> accuracy = 5.0)
    {
        advance(after);
        CompassEvent e;
        e.heading = heading;
        e.accuracy = accuracy;
        map->handleCompassEvent(e);
    }
    QList<int> turns() const
    {
        QList<int> out;
        for (const MethodCall& c : native.named(QStringLiteral("camera#setHeading")))
            out.append(int(std::trunc(c.arguments.toMap().value(QStringLiteral("heading")).toDouble())));
        return out;
    }
    void cameraIdle()
    {
        native.send(QStringLiteral("camera#onMoveStarted"));
        native.send(QStringLiteral("camera#onIdle"));
    }
    // The camera the native map shows after the calls made since the last
    // report, reported back as the native map does after each change: a
    // move start, the new position, then idle.
    LatLng shown{41.0082, 28.9784};
    double shownHeading = 0;
    qsizetype reported = 0;
    void reportCamera()
    {
        bool moved = false;
        for (; reported < native.calls.size(); ++reported) {
            const MethodCall& c = native.calls[reported];
            const QCborMap args = c.arguments.toMap();
            if (c.method == QLatin1String("camera#animate") || c.method == QLatin1String("camera#move")) {
                const CameraPosition p = CameraPosition::fromCbor(args.value(QStringLiteral("cameraUpdate")).toArray().at(1));
                shown = p.target;
                shownHeading = p.heading;
                native.zoom = p.zoom;
                moved = true;
            } else if (c.method == QLatin1String("camera#setHeading")) {
                shownHeading = args.value(QStringLiteral("heading")).toDouble();
                if (args.contains(QStringLiteral("target")))
                    shown = LatLng::fromCbor(args.value(QStringLiteral("target")));
                moved = true;
            }
        }
        if (!moved)
            return;
        CameraPosition p;
        p.target = shown;
        p.heading = shownHeading;
        p.pitch = 0;
        p.zoom = native.zoom;
        QCborMap move;
        move.insert(QStringLiteral("position"), p.toCbor());
        native.send(QStringLiteral("camera#onMoveStarted"));
        native.send(QStringLiteral("camera#onMove"), move);
        native.send(QStringLiteral("camera#onIdle"));
    }
};

// A mosque's pin, about 500 m from the fixture's user.
AnnotationPtr mosquePin()
{
    auto pin = std::make_shared<Annotation>();
    pin->annotationId = QStringLiteral("mosque:0");
    pin->position = LatLng(41.0124, 28.9815);
    return pin;
}

// The nearby mosques as the map sees them: already fetched, shown or hidden.
struct FakeMosques : MapMosqueSource {
    bool isFetching() const override { return false; }
    bool mosquesVisible() const override { return visible; }
    QList<AnnotationPtr> shownAnnotations() const override
    {
        return visible ? QList<AnnotationPtr>{mosquePin()} : QList<AnnotationPtr>{};
    }
    Task<void> getMosqueLocation(Position, QString, std::function<void(AnnotationPtr)>) override
    {
        return Task<void>::done();
    }
    void toggleMosquesOnMap(bool v) override { visible = v; }
    bool visible = true;
};

class FakeConnectivity : public ConnectivityPlatform {
public:
    ConnectivityKinds current{ConnectivityKind::wifi};
    Task<ConnectivityKinds> checkConnectivity() override { return Task<ConnectivityKinds>::fromValue(current); }
    Stream<ConnectivityKinds> onConnectivityChanged() override { return changes.stream(); }
    StreamController<ConnectivityKinds> changes;
};

class FakeLookup : public HostLookupPlatform {
public:
    Task<bool> lookupHost(const QString&, qint64) override
    {
        ++asked;
        return Task<bool>::fromValue(answers.isEmpty() ? true : answers.takeFirst());
    }
    QList<bool> answers;
    int asked = 0;
};

} // namespace

class TestMapManager : public QObject {
    Q_OBJECT
private slots:
    void freshManager()
    {
        MapFixture f;
        QCOMPARE(f.map->displayMode(), MapDisplayMode::satellite);
        QCOMPARE(f.map->interactionMode(), MapModes::compassMode);
        QCOMPARE(f.map->commandedZoom(), 18.0);
        QVERIFY(f.map->zoomedIn());
        QCOMPARE(f.map->skipThreshold(), 3.0);
        QCOMPARE(f.map->initialCameraPos().zoom, 18.0);
        QCOMPARE(f.map->initialCameraPos().heading, 0.0);
    }

    void headingPipeline_data()
    {
        QTest::addColumn<QString>("script"); // heading@ms-after-previous, ...
        QTest::addColumn<QList<int>>("turns");
        QTest::newRow("first whole 0 is ignored") << "0.4@50" << QList<int>{};
        QTest::newRow("start threshold: 1 and 2 skip, 3 passes") << "1@50,2@50,3.2@50" << QList<int>{3};
        QTest::newRow("after a compass-mode change every degree passes") << "3@50,4@50,5@50" << QList<int>{3, 4, 5};
        QTest::newRow("359.7 then 0.4 (plain difference)") << "359.7@50,0.4@50" << QList<int>{359, 0};
        QTest::newRow("same whole degree sends nothing") << "10.1@50,10.9@50" << QList<int>{10};
        QTest::newRow("pacing drop is made up by a trailing turn") << "10@50,20@10" << QList<int>{10, 20};
    }
    void headingPipeline()
    {
        QFETCH(QString, script);
        QFETCH(QList<int>, turns);
        MapFixture f;
        for (const QString& item : script.split(QLatin1Char(','))) {
            const QStringList hm = item.split(QLatin1Char('@'));
            f.event(hm[0].toDouble(), hm[1].toLongLong());
        }
        f.advance(100); // let a trailing turn run
        QCOMPARE(f.turns(), turns);
    }

    void refusedTurnIsTriedAgain()
    {
        MapFixture f;
        int refusals = 1;
        f.native.answer = [&](const MethodCall& c) {
            if (c.method == QLatin1String("camera#setHeading") && refusals-- > 0)
                return MethodResult::success(false);
            return f.native.defaultAnswer(c);
        };
        f.event(40.2);
        QCOMPARE(f.map->lastAppliedHeading(), 0);
        QVERIFY(!f.map->lastCommandedBearing());
        f.event(40.3); // the phone held still: held back for 250 ms
        QCOMPARE(f.turns(), (QList<int>{40}));
        f.event(40.3, 200); // then the same degree is turned
        QCOMPARE(f.turns(), (QList<int>{40, 40}));
        QCOMPARE(f.map->lastAppliedHeading(), 40);
        QCOMPARE(*f.map->lastCommandedBearing(), 40.3);
        QCOMPARE(f.map->cameraBearing(), 40.3);
    }

    // While the map refuses turns, events come every 50 ms: a turn is sent
    // again after a wait that doubles with each refusal (250 ms, 500 ms,
    // 1 s, ... at most 4 s), or at once for a heading 10 degrees on; a turn
    // taken or a camera move of the app's ends the wait.
    void refusedTurnsBackOff_data()
    {
        QTest::addColumn<QList<double>>("headings"); // one per 50 ms
        QTest::addColumn<int>("refusals");           // the map refuses the first ones
        QTest::addColumn<QList<int>>("sentAt");      // the events whose turn went out
        QTest::addColumn<bool>("animateBetween");    // an animated move after the first refusal
        const QList<double> still(200, 40.3);        // 10 s at rest
        QTest::newRow("at rest, refused for good") << still << 1000 << QList<int>{0, 5, 15, 35, 75, 155} << false;
        QTest::newRow("at rest, taken at the third try") << still << 2 << QList<int>{0, 5, 15} << false;
        QList<double> turning;
        for (int i = 0; i < 20; ++i)
            turning << 40.3 + 3 * i; // 60 degrees a second: 12 degrees on each fourth event
        QTest::newRow("turning, refused for good") << turning << 1000 << QList<int>{0, 4, 8, 12, 16} << false;
        QTest::newRow("a camera move ends the wait") << still.mid(0, 20) << 1 << QList<int>{0, 1} << true;
    }
    void refusedTurnsBackOff()
    {
        QFETCH(QList<double>, headings);
        QFETCH(int, refusals);
        QFETCH(QList<int>, sentAt);
        QFETCH(bool, animateBetween);
        MapFixture f;
        f.native.answer = [&](const MethodCall& c) {
            if (c.method == QLatin1String("camera#setHeading") && refusals-- > 0)
                return MethodResult::success(false);
            return f.native.defaultAnswer(c);
        };
        QList<int> sent;
        std::optional<Task<void>> move;
        for (int i = 0; i < headings.size(); ++i) {
            const int before = f.turns().size();
            f.event(headings[i]);
            if (f.turns().size() > before)
                sent << i;
            if (i == 0 && animateBetween) {
                move = f.map->animateCamera(LatLng(41.0082, 28.9784));
                f.cameraIdle();
                f.advance(1);
                QVERIFY(move->isDone() && !f.map->compassLocked());
            }
        }
        QCOMPARE(sent, sentAt);
    }

    void gapResetAnimatesTheNextTurn_data()
    {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("animated");
        QTest::newRow("400 ms") << qint64(400) << false;
        QTest::newRow("401 ms") << qint64(401) << true;
    }
    void gapResetAnimatesTheNextTurn()
    {
        QFETCH(qint64, gap);
        QFETCH(bool, animated);
        MapFixture f;
        f.event(10);
        f.event(20, gap);
        QCOMPARE(f.native.named(QStringLiteral("camera#setHeading")).last().arguments.toMap().value(QStringLiteral("animated")).toBool(),
                 animated);
    }

    void userModeSkipsSmallChanges()
    {
        MapFixture f;
        f.event(10);
        f.map->beginUserTouch();
        f.advance(700); // no longer touching, still in user mode
        f.event(20);    // handled in user mode: threshold 4, no turn
        QCOMPARE(f.map->skipThreshold(), 4.0);
        f.event(22);
        QCOMPARE(f.map->lastAppliedHeading(), 20);
        f.advance(2100);
        f.event(22);
        QCOMPARE(f.map->lastAppliedHeading(), 22);
        QCOMPARE(f.turns(), QList<int>{10});
    }

    void turnPill_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<double>("difference");
        QTest::addColumn<int>("shown");
        QTest::newRow("held 5, -1.4") << 5 << -1.4 << 1;
        QTest::newRow("held -5, 1.6") << -5 << 1.6 << -2;
        QTest::newRow("held 3, 2.0") << 3 << 2.0 << 2;
        QTest::newRow("none, -1.4") << 0 << -1.4 << -1;
        QTest::newRow("none, -2.5") << 0 << -2.5 << -3;
    }
    void turnPill()
    {
        QFETCH(int, held);
        QFETCH(double, difference);
        QFETCH(int, shown);
        MapFixture f;
        const double qibla = f.location.degreeOfQibla();
        // The pill works from the bearing last commanded to the camera.
        if (held != 0) {
            f.event(qibla - held);
            QCOMPARE(*f.map->turnHint(), held);
        }
        f.event(qibla - difference);
        QVERIFY(f.map->turnHint());
        QCOMPARE(*f.map->turnHint(), shown);
    }

    void phoneAtRestOnTheQiblaEndsFound()
    {
        // The last event that turned the camera is judged from the new
        // bearing: no stale "turn right" once the phone is held still.
        MapFixture f;
        const double qibla = f.location.degreeOfQibla();
        f.event(qibla - 40);
        f.event(qibla + 0.5);
        for (int i = 0; i < 5; ++i)
            f.event(qibla + 0.5); // the phone at rest: same whole degree
        QVERIFY(f.macca.found());
        QVERIFY(std::abs(*f.map->turnHint()) <= 1); // within a degree (the pill keeps its side)
    }

    // Before a fix the map stands at the Kaaba, whose bearing (0) means
    // nothing: facing north declares nothing and shows no turn hint.
    void withoutPositionNothingIsFound()
    {
        MapFixture f(true, std::nullopt);
        QVERIFY(!f.location.hasPosition());
        for (double h : {20.0, 0.5, 0.0, 359.5, 0.0})
            f.event(h);
        QVERIFY(!f.macca.found());
        QVERIFY(!f.map->turnHint());
        QCOMPARE(f.analytics.count(QStringLiteral("qibla_found")), 0);
        // The first fix: the same heading is now judged against the qibla.
        f.location.getLocation(Position{41.0082, 28.9784});
        const double qibla = f.location.degreeOfQibla();
        f.event(qibla - 40);
        for (int i = 0; i < 5; ++i)
            f.event(qibla + 0.5);
        QVERIFY(f.macca.found());
    }

    void rotatableZoom_data()
    {
        QTest::addColumn<int>("kind"); // 0 zoom value, 1 null, 2 error
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("answer");
        QTest::newRow("7.2") << 0 << 7.2 << 7.7;
        QTest::newRow("12") << 0 << 12.0 << 10.0;
        QTest::newRow("0") << 0 << 0.0 << 8.0;
        QTest::newRow("negative") << 0 << -3.0 << 8.0;
        QTest::newRow("null") << 1 << 0.0 << 8.0;
        QTest::newRow("error") << 2 << 0.0 << 8.0;
    }
    void rotatableZoom()
    {
        QFETCH(int, kind);
        QFETCH(double, zoom);
        QFETCH(double, answer);
        MapFixture f;
        f.native.answer = [&](const MethodCall& c) {
            if (c.method != QLatin1String("qibla#maxRotatableZoom"))
                return f.native.defaultAnswer(c);
            if (kind == 1)
                return MethodResult::success(QCborValue(nullptr));
            if (kind == 2)
                return MethodResult::error(QStringLiteral("boom"));
            QCborMap m;
            m.insert(QStringLiteral("zoom"), zoom);
            return MethodResult::success(m);
        };
        QCOMPARE(f.map->zoomOutTargetZoom().result(), answer);
        QCOMPARE(f.map->zoomOutTargetZoom().result(), answer);
        QCOMPARE(f.native.count(QStringLiteral("qibla#maxRotatableZoom")), 1); // measured once
    }

    void zoomLiftBelowTheRotatableZoom()
    {
        MapFixture f;
        f.native.answer = [&](const MethodCall& c) {
            return c.method == QLatin1String("qibla#maxRotatableZoom") ? MethodResult::error(QStringLiteral("x"))
                                                                        : f.native.defaultAnswer(c);
        };
        f.native.zoom = 7.5;
        f.map->setCommandedZoomForTests(7.5);
        f.event(30);
        QCOMPARE(f.native.count(QStringLiteral("camera#setHeading")), 0);
        const QList<MethodCall> anim = f.native.named(QStringLiteral("camera#animate"));
        QCOMPARE(anim.size(), 1);
        const QCborMap pos = anim.first().arguments.toMap().value(QStringLiteral("cameraUpdate")).toArray().at(1).toMap();
        QCOMPARE(pos.value(QStringLiteral("zoom")).toDouble(), 8.0);
        QCOMPARE(pos.value(QStringLiteral("heading")).toDouble(), 30.0);
        QVERIFY(f.map->compassLocked());
        f.cameraIdle();
        QVERIFY(!f.map->compassLocked()); // idle ended the 400 ms wait
        f.native.zoom = 8.0;
        f.advance(3000);
        f.event(40);
        QCOMPARE(f.turns(), QList<int>{40});
    }

    void recentringDistance()
    {
        QCOMPARE(std::round(MapManagerApple::metresPerPoint(0, 18) * 40 * 10) / 10, 23.9);
        QVERIFY(std::abs(MapManagerApple::metresPerPoint(60, 16) * 40 - 47.8) < 0.1);
        MapFixture f(true, Position{0, 0});
        // The camera 25 m off: within 30 m, no target.
        QCborMap pos;
        pos.insert(QStringLiteral("target"), QCborArray{0.000225, 0.0});
        pos.insert(QStringLiteral("heading"), 0.0);
        pos.insert(QStringLiteral("pitch"), 0.0);
        pos.insert(QStringLiteral("zoom"), 18.0);
        QCborMap move;
        move.insert(QStringLiteral("position"), pos);
        f.native.send(QStringLiteral("camera#onMove"), move);
        f.advance(700); // camera moves count as touches
        f.event(10);
        QVERIFY(!f.native.named(QStringLiteral("camera#setHeading")).last().arguments.toMap().contains(QStringLiteral("target")));
        pos.insert(QStringLiteral("target"), QCborArray{0.0003, 0.0}); // 33 m
        move.insert(QStringLiteral("position"), pos);
        f.native.send(QStringLiteral("camera#onMove"), move);
        f.advance(700);
        f.event(11);
        QVERIFY(f.native.named(QStringLiteral("camera#setHeading")).last().arguments.toMap().contains(QStringLiteral("target")));
    }

    void zoomButton_data()
    {
        QTest::addColumn<double>("nativeZoom");
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("snapshots");
        QTest::newRow("10 zooms in") << 10.0 << 18.0 << 0;
        QTest::newRow("10.01 zooms out") << 10.01 << 3.5 << 1;
    }
    void zoomButton()
    {
        QFETCH(double, nativeZoom);
        QFETCH(double, target);
        QFETCH(int, snapshots);
        MapFixture f;
        f.native.zoom = nativeZoom;
        Task<void> press = f.map->zoomOutButtonPress();
        QVERIFY(f.map->zoomButtonBusy());
        QVERIFY(!f.map->midLineEnabled());
        f.map->zoomOutButtonPress(); // ignored while busy
        f.advance(1);
        f.cameraIdle();
        f.advance(100);
        QVERIFY(press.isDone());
        QVERIFY(!press.hasError());
        QCOMPARE(f.native.count(QStringLiteral("map#takeSnapshot")), snapshots);
        QCOMPARE(f.native.count(QStringLiteral("camera#animate")), 1);
        QCOMPARE(f.native.named(QStringLiteral("camera#animate")).first().arguments.toMap().value(QStringLiteral("cameraUpdate")).toArray().at(1).toMap().value(QStringLiteral("zoom")).toDouble(), target);
        QVERIFY(!f.map->zoomButtonBusy());
        QVERIFY(!f.map->compassLocked());
        if (snapshots == 0) {
            f.advance(2000);
            QVERIFY(f.map->midLineEnabled());
        } else {
            QVERIFY(f.map->hasSnapshot());
            f.native.zoom = 12;
            Task<void> again = f.map->zoomOutButtonPress();
            f.advance(1);
            f.cameraIdle();
            f.advance(3000);
            QCOMPARE(f.native.count(QStringLiteral("map#takeSnapshot")), 1); // reused
        }
    }

    void zoomButtonReleasedAfterACameraError()
    {
        MapFixture f;
        f.native.answer = [&](const MethodCall& c) {
            return c.method == QLatin1String("camera#animate") ? MethodResult::error(QStringLiteral("animate_failed"))
                                                                : f.native.defaultAnswer(c);
        };
        Task<void> press = f.map->zoomOutButtonPress();
        f.advance(1);
        QVERIFY(press.isDone());
        QVERIFY(press.hasError());
        QVERIFY(!f.map->zoomButtonBusy());
        QVERIFY(!f.map->compassLocked());
        Task<void> again = f.map->zoomOutButtonPress();
        f.advance(1);
        QCOMPARE(f.native.count(QStringLiteral("camera#animate")), 2); // the button still works
    }

    void overlappingAnimationsKeepTheirOwnLocks()
    {
        MapFixture f;
        Task<void> first = f.map->animateCamera(LatLng(41, 29));
        f.advance(100);
        f.cameraIdle(); // the first move ends
        f.advance(1);
        Task<void> second = f.map->animateCamera(LatLng(41, 29), std::nullopt, 1100);
        f.advance(600);
        QVERIFY(f.map->compassLocked()); // the second still holds its lock
        f.cameraIdle();
        f.advance(10);
        QVERIFY(first.isDone() && second.isDone());
        QVERIFY(!f.map->compassLocked());
        // An idle report from before a move started does not end a wait.
        Task<void> third = f.map->animateCamera(LatLng(41, 29));
        f.native.send(QStringLiteral("camera#onIdle"));
        f.advance(500);
        QVERIFY(f.map->compassLocked());
        f.advance(3000); // no idle: 1100 ms, then the settle polling
        QVERIFY(third.isDone());
        QVERIFY(!f.map->compassLocked());
    }

    void modesTouchAndZoomFlag()
    {
        MapFixture f;
        QSignalSpy changed(f.map.get(), &MapManager::changed);
        f.map->seedMapDisplayMode(MapDisplayMode::satellite);
        QCOMPARE(changed.count(), 0);
        f.map->seedMapDisplayMode(MapDisplayMode::normal);
        QVERIFY(!CacheHelper::instance().getMapDisplayMode());
        f.map->toggleMapDisplayMode();
        QCOMPARE(*CacheHelper::instance().getMapDisplayMode(), QStringLiteral("satellite"));
        QCOMPARE(f.env.offers, 1);
        f.map->toggleMapDisplayMode();
        QCOMPARE(*CacheHelper::instance().getMapDisplayMode(), QStringLiteral("normal"));

        f.env.available = false; // a pan under a full-screen ad does not switch modes
        f.map->gestureRecognizer()->onPanStart();
        QCOMPARE(f.map->interactionMode(), MapModes::compassMode);
        f.env.available = true;
        f.map->gestureRecognizer()->onPanStart();
        QCOMPARE(f.map->interactionMode(), MapModes::userInteract);
        f.advance(599);
        QVERIFY(f.map->isUserTouching());
        f.advance(1);
        QVERIFY(!f.map->isUserTouching());
        f.map->gestureRecognizer()->onPanEnd();
        QCOMPARE(f.map->interactionMode(), MapModes::compassMode);

        auto move = [&](double zoom) {
            QCborMap pos;
            pos.insert(QStringLiteral("target"), QCborArray{41.0, 29.0});
            pos.insert(QStringLiteral("heading"), 0.0);
            pos.insert(QStringLiteral("pitch"), 0.0);
            pos.insert(QStringLiteral("zoom"), zoom);
            QCborMap m;
            m.insert(QStringLiteral("position"), pos);
            f.native.send(QStringLiteral("camera#onMove"), m);
        };
        move(9);
        QVERIFY(!f.map->zoomedIn());
        f.advance(100);
        move(12);
        QVERIFY(!f.map->zoomedIn()); // within the 500 ms
        f.advance(500);
        move(12);
        QVERIFY(f.map->zoomedIn());
        // Moves every 10 ms notify at most once per 51 ms.
        changed.clear();
        for (int i = 0; i < 10; ++i) {
            f.advance(10);
            move(12);
        }
        QVERIFY(changed.count() <= 2);
    }

    void markersAndLine()
    {
        // 50 km from the Kaaba.
        MapFixture f(true, Position{21.422522, 40.31});
        auto mid = f.map->getMiddleQiblaIcon(true, 14);
        QVERIFY(mid->visible);
        QCOMPARE(f.map->getMiddleQiblaIcon(true, 14), mid); // cached
        QVERIFY(!f.map->getMiddleQiblaIcon(true, 6)->visible);
        QVERIFY(!f.map->getMiddleQiblaIcon(false, 14)->visible);

        const auto lines = f.map->getPolylines(LatLng(21.4, 40.31), 0);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0]->polylineId, QStringLiteral("QiblaLine1"));
        QCOMPARE(lines[0]->width, 7);
        QCOMPARE(lines[1]->points.size(), 65);
        QCOMPARE(f.map->getPolylines(LatLng(21.4, 40.31), 0), lines); // same objects
        const auto greener = f.map->getPolylines(LatLng(21.4, 40.31), 64);
        QCOMPARE(greener[0], lines[0]);  // level alone keeps the outer line
        QVERIFY(greener[1] != lines[1]);
        QCOMPARE(greener[1]->color, qiblaLineColorForLevel(64));

        // Rotation of the user marker: sent from 0.5 degrees on.
        f.map->beginUserTouch();
        f.map->getUserAnnotation(false, 0, 10.0);
        f.map->applyUserAnnotationRotation();
        f.map->getUserAnnotation(false, 0, 10.4);
        f.map->applyUserAnnotationRotation();
        QCOMPARE(f.native.count(QStringLiteral("annotation#rotate")), 1);
        f.map->getUserAnnotation(false, 0, 10.5);
        f.map->applyUserAnnotationRotation();
        QCOMPARE(f.native.count(QStringLiteral("annotation#rotate")), 2);
        f.map->getUserAnnotation(false, 0, 359.8);
        f.map->applyUserAnnotationRotation();
        f.map->getUserAnnotation(false, 0, 0.1);
        f.map->applyUserAnnotationRotation();
        QCOMPARE(f.native.count(QStringLiteral("annotation#rotate")), 3);

        // The Kaaba marker opens the live page.
        f.map->kaabaAnnotation()->onTap();
        QCOMPARE(f.env.liveOpens, 1);
        QCOMPARE(f.analytics.count(QStringLiteral("kabaa_icon_map")), 1);
    }

    // The stored style's icons are made after the first frame, not while the
    // map is built with the root; a style chosen before that frame wins.
    void storedStyleIconsFollowTheFirstFrame()
    {
        MapFixture f(false);
        auto plainOf = [](int style) {
            return ImageUtil::getBytesFromAsset(ApplicationConstants::markerImages().at(style).plainImage.path(), 130).result();
        };
        CacheHelper::instance().setSelectedAvatar(5);
        MapManagerApple stored(&f.location, &f.macca, &f.env);
        QCOMPARE(stored.markerStyle(), 5);
        f.advance(10);
        QVERIFY(!stored.iconsLoaded());
        FrameScheduler::instance().frameEnded();
        f.advance(10);
        QVERIFY(stored.iconsLoaded());
        QCOMPARE(stored.getUserAnnotation(false, 0, 0)->icon.bytes(), plainOf(5));

        MapManagerApple chosen(&f.location, &f.macca, &f.env);
        chosen.changeAvatar(2);
        FrameScheduler::instance().frameEnded();
        f.advance(10);
        QCOMPARE(chosen.markerStyle(), 2);
        QCOMPARE(chosen.getUserAnnotation(false, 0, 0)->icon.bytes(), plainOf(2));
    }

    // Two quick changes of the marker style: every marker the map draws for
    // the user (plain, on the way to the qibla, found) is the newer style's.
    void newestMarkerStyleWins()
    {
        auto picture = [](const QString& path) { return ImageUtil::getBytesFromAsset(path, 130).result(); };
        const MarkerUIModel& older = ApplicationConstants::markerImages().at(4);
        const MarkerUIModel& newer = ApplicationConstants::markerImages().at(7);
        const QByteArray plain = picture(newer.plainImage.path());
        const QByteArray active = picture(newer.activeImage.path());
        QVERIFY(picture(older.plainImage.path()) != plain && picture(older.activeImage.path()) != active);

        MapFixture f;
        f.advance(10); // the stored style's markers are in place
        f.map->changeAvatar(4);
        f.map->changeAvatar(7);
        f.advance(10); // the blends of both changes have had their turn
        QVERIFY(f.map->iconsLoaded());
        QCOMPARE(f.map->markerStyle(), 7);
        QCOMPARE(CacheHelper::instance().getSelectedAvatar(), 7);

        Task<QList<QByteArray>> blends = buildCursorBlendLevels(plain, active);
        f.advance(1);
        QCOMPARE(blends.result().size(), kQiblaCursorLevels);
        const QByteArray found = MapManagerApple::composeFoundMarker(active, picture(QStringLiteral("asset/image/kaabeicon_flat.png")));
        QCOMPARE(f.map->getUserAnnotation(false, 0, 0)->icon.bytes(), plain);
        QCOMPARE(f.map->getUserAnnotation(false, 32, 0)->icon.bytes(), blends.result().at(8));
        QCOMPARE(f.map->getUserAnnotation(false, 64, 0)->icon.bytes(), active);
        QCOMPARE(f.map->getUserAnnotation(true, 0, 0)->icon.bytes(), found);

        // A found marker that cannot be composed is the plain active picture.
        QCOMPARE(MapManagerApple::composeFoundMarker(QByteArray("not a png"), QByteArray()), QByteArray("not a png"));
    }

    // A tapped mosque: the camera flies there and stays there while it
    // turns with the phone, until my-location, the zoom button, a return to
    // the app or hiding the mosques brings it back to the user, at once,
    // with the phone at rest. A pan leaves the mosque: the turns after it
    // keep the camera on the user, as after any pan, not on the mosque. The
    // mosque lies farther than a turn lets the camera stray from what it
    // follows at zoom 14 (about 290 m); the pan takes the map about 1 km
    // east.
    void mosqueTapKeepsTheCameraOnTheMosque_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("atRest"); // where the camera is before the phone turns
        QTest::addColumn<bool>("onMosque");  // the camera is on the mosque after the turns
        QTest::newRow("turns") << "" << "mosque" << true;
        QTest::newRow("my location") << "my location" << "user" << false;
        QTest::newRow("zoom button") << "zoom button" << "user" << false;
        QTest::newRow("return to the app") << "return" << "user" << false;
        QTest::newRow("hide the mosques") << "hide" << "user" << false;
        QTest::newRow("pan") << "pan" << "panned" << false;
        QTest::newRow("pan under a full-screen overlay") << "pan overlay" << "panned" << false;
    }
    void mosqueTapKeepsTheCameraOnTheMosque()
    {
        QFETCH(QString, then);
        QFETCH(QString, atRest);
        QFETCH(bool, onMosque);
        MapFixture f;
        FakeMosques mosques;
        f.map->setMosqueSource(&mosques);
        const LatLng user(41.0082, 28.9784);
        const LatLng panned(41.0082, 28.9920);
        f.event(90);
        f.reportCamera();
        const AnnotationPtr pin = mosquePin();
        Task<void> tap = f.map->onMosqueTapped(pin);
        f.advance(1);
        f.reportCamera();
        f.advance(10);
        QVERIFY(tap.isDone() && !tap.hasError());
        QCOMPARE(f.shown, pin->position);
        QCOMPARE(f.native.zoom, 14.0);
        std::optional<Task<void>> move;
        std::optional<Task<bool>> recentre;
        if (then == QLatin1String("my location")) {
            f.map->setLocation();
        } else if (then == QLatin1String("zoom button")) {
            move = f.map->zoomOutButtonPress();
        } else if (then == QLatin1String("return")) {
            recentre = f.map->recenterKeepingZoom();
        } else if (then == QLatin1String("hide")) {
            move = f.map->mosqueButtonTap();
        } else if (then.startsWith(QLatin1String("pan"))) {
            f.env.available = then == QLatin1String("pan");
            f.map->gestureRecognizer()->onPanStart();
            CameraPosition p;
            p.target = panned;
            p.heading = f.shownHeading;
            p.pitch = 0;
            p.zoom = f.native.zoom;
            QCborMap pos;
            pos.insert(QStringLiteral("position"), p.toCbor());
            f.native.send(QStringLiteral("camera#onMoveStarted"));
            f.native.send(QStringLiteral("camera#onMove"), pos);
            f.native.send(QStringLiteral("camera#onIdle"));
            f.shown = panned;
            f.map->gestureRecognizer()->onPanEnd();
            f.env.available = true;
        }
        for (int i = 0; i < 5; ++i) {
            f.advance(1);
            f.reportCamera();
        }
        f.advance(100);
        QVERIFY(!move || move->isDone());
        QVERIFY(!recentre || recentre->result());
        QCOMPARE(f.shown, atRest == QLatin1String("mosque") ? pin->position : atRest == QLatin1String("user") ? user : panned);
        QCOMPARE(mosques.visible, then != QLatin1String("hide"));
        // The phone turns; the camera's own moves count as touches for 600 ms.
        for (double h : {95.0, 100.0, 105.0}) {
            f.event(h, 700);
            f.reportCamera();
        }
        QCOMPARE(f.shown, onMosque ? pin->position : user);
        QCOMPARE(int(f.shownHeading), 105);
        QCOMPARE(f.map->cameraBearing(), 105.0);
    }

    // The phone turns 60 degrees away from the qibla while the map's own
    // turn holds the follow back (its frames count as touches), then a
    // camera move that carries a bearing comes: the map shows that bearing
    // and judges the qibla from it at once, not from the turn before it.
    void cameraMovesRecordTheirBearing_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("north"); // the move turns the map north-up
        QTest::newRow("zoom button") << "zoom button" << false;
        QTest::newRow("my location") << "my location" << false;
        QTest::newRow("mosque tap") << "mosque tap" << false;
        QTest::newRow("zoom lift") << "zoom lift" << false;
        QTest::newRow("north-up return to the app") << "north" << true;
    }
    void cameraMovesRecordTheirBearing()
    {
        QFETCH(QString, move);
        QFETCH(bool, north);
        MapFixture f;
        const double qibla = f.location.degreeOfQibla();
        f.event(qibla - 40);
        for (int i = 0; i < 5; ++i)
            f.event(qibla + 0.5);
        QVERIFY(f.macca.found());
        f.reportCamera();
        for (int i = 1; i <= 12; ++i)
            f.event(qibla + 0.5 + 5 * i, 40);
        const double away = f.map->heading();
        QCOMPARE(away, std::trunc(qibla + 60.5));
        QCOMPARE(f.turns().size(), 2); // held back since the first of them
        f.advance(200);                 // the move comes once the touch window is over
        std::optional<Task<void>> task;
        if (move == QLatin1String("zoom button"))
            task = f.map->zoomOutButtonPress();
        else if (move == QLatin1String("my location"))
            f.map->setLocation();
        else if (move == QLatin1String("mosque tap"))
            task = f.map->onMosqueTapped(mosquePin());
        else if (move == QLatin1String("zoom lift")) {
            f.native.rotatable = 7.8; // the map turns from zoom 8.3 on
            f.map->setCommandedZoomForTests(7.5);
            task = f.map->moveCamera(away);
        } else
            task = f.map->animateCamera(LatLng(41.0082, 28.9784), 0.0);
        for (int i = 0; i < 3; ++i)
            f.advance(1);
        const QList<MethodCall> animations = f.native.named(QStringLiteral("camera#animate"));
        QCOMPARE(animations.size(), 1);
        const double bearing = north ? 0.0 : away;
        QCOMPARE(CameraPosition::fromCbor(animations.first().arguments.toMap().value(QStringLiteral("cameraUpdate")).toArray().at(1)).heading,
                 bearing);
        // The move is under way: the follow still waits for its end.
        QVERIFY(f.map->compassLocked());
        QCOMPARE(f.map->cameraBearing(), bearing);
        QCOMPARE(*f.map->lastCommandedBearing(), bearing);
        QVERIFY(!f.macca.found());
        QVERIFY(f.map->turnHint() && std::abs(*f.map->turnHint()) >= 59);
        f.reportCamera();
        f.advance(3000);
        QVERIFY(!task || task->isDone());
        QVERIFY(!f.macca.found());
    }

    void recenterKeepingZoom()
    {
        MapFixture f;
        QVERIFY(f.map->recenterKeepingZoom().result());
        const QCborMap args = f.native.named(QStringLiteral("camera#setHeading")).first().arguments.toMap();
        QVERIFY(!args.value(QStringLiteral("animated")).toBool());
        QVERIFY(args.contains(QStringLiteral("target")));
        MapFixture none(false);
        QVERIFY(!none.map->recenterKeepingZoom().result());
    }

    void fallbackWatchdog_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("reason"); // empty: no fallback
        QTest::newRow("offline 3 s") << "offline@0" << "offline";
        QTest::newRow("back online within 3 s") << "offline@0,online@2000" << "";
        QTest::newRow("two failed probes 12 s apart") << "probe-fail@0,probe-fail@12000" << "weak_net";
        QTest::newRow("fail, success, fail") << "probe-fail@0,probe-ok@12000,probe-fail@24000" << "";
        QTest::newRow("idles 5 s apart probe once") << "probe-fail@0,probe-fail@5000" << "";
        QTest::newRow("normal map: nothing counted") << "normal@0,offline@0,probe-fail@0,probe-fail@12000" << "";
    }
    void fallbackWatchdog()
    {
        QFETCH(QString, script);
        QFETCH(QString, reason);
        MapFixture f;
        FakeConnectivity net;
        ConnectivityManager::resetForTests();
        ConnectivityManager conn(&net);
        f.advance(1500);
        FakeLookup lookup;
        MapFallbackWatchdog dog(&conn, f.map.get(), &lookup);
        dog.start();
        qint64 at = 0;
        for (const QString& step : script.split(QLatin1Char(','))) {
            const QStringList sw = step.split(QLatin1Char('@'));
            f.advance(sw[1].toLongLong() - at);
            at = sw[1].toLongLong();
            if (sw[0] == QLatin1String("offline"))
                net.changes.add({ConnectivityKind::none});
            else if (sw[0] == QLatin1String("online"))
                net.changes.add({ConnectivityKind::wifi});
            else if (sw[0] == QLatin1String("normal"))
                f.map->seedMapDisplayMode(MapDisplayMode::normal);
            else {
                lookup.answers = {sw[0] == QLatin1String("probe-ok")};
                dog.onCameraIdle();
            }
        }
        f.advance(5000);
        QCOMPARE(dog.fallenBack(), !reason.isEmpty());
        const auto events = f.analytics.named(QStringLiteral("ob_fallback_triggered"));
        QCOMPARE(events.size(), reason.isEmpty() ? 0 : 1);
        if (!reason.isEmpty()) {
            QCOMPARE(events.first().params.value(QStringLiteral("reason")).toString(), reason);
            QCOMPARE(f.map->displayMode(), MapDisplayMode::normal);
            QVERIFY(!CacheHelper::instance().getMapDisplayMode()); // not stored
        }
        ConnectivityManager::resetForTests();
    }

    void probeFinishingAfterDisposeDoesNothing()
    {
        MapFixture f;
        FakeConnectivity net;
        ConnectivityManager::resetForTests();
        ConnectivityManager conn(&net);
        f.advance(1500);
        // The first probe fails at once; the second, 12 s later, would be the
        // failure that falls back, but it answers after the watchdog is gone.
        class SlowLookup : public HostLookupPlatform {
        public:
            Task<bool> lookupHost(const QString&, qint64) override
            {
                return ++calls == 1 ? Task<bool>::fromValue(false) : pending.task();
            }
            int calls = 0;
            Completer<bool> pending;
        } slow;
        auto dog = std::make_unique<MapFallbackWatchdog>(&conn, f.map.get(), &slow);
        dog->start();
        dog->onCameraIdle();
        f.advance(12000);
        dog->onCameraIdle();
        QCOMPARE(slow.calls, 2);
        dog.reset();
        slow.pending.complete(false);
        f.advance(5000);
        QCOMPARE(f.map->displayMode(), MapDisplayMode::satellite);
        QVERIFY(f.analytics.named(QStringLiteral("ob_fallback_triggered")).isEmpty());
        ConnectivityManager::resetForTests();
    }
};

QTEST_MAIN(TestMapManager)
#include "tst_map_manager.moc"
