// The map view's channel: wire typing of values, object-identity diffs,
// updates made before the native view exists, and incoming events.
#include "lib/apple_map/apple_map.h"
#include "tests/support/fake_native_map.h"

#include <QTest>
#include <cmath>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// Makes a new object on every call, so two markers with the same id still differ by identity. The
// latitude lets a test tell such twins apart, and an empty tap means the marker has no action.
AnnotationPtr marker(const QString& id, double lat = 1.0, std::function<void()> tap = {})
{
    auto a = std::make_shared<Annotation>();
    a->annotationId = id;
    a->icon = BitmapDescriptor::fromBytes("png");
    a->position = LatLng(lat, 2.0);
    a->onTap = std::move(tap);
    return a;
}

// The default colour has its top bit set, so it does not fit a signed 32-bit integer; the wire
// typing test relies on that.
PolylinePtr line(const QString& id, QRgb color = 0xFF4E9F75)
{
    auto p = std::make_shared<Polyline>();
    p->polylineId = id;
    p->color = color;
    p->width = 5;
    p->points = {LatLng(0, 0), LatLng(1, 1)};
    return p;
}

// Records what the map state reports. The state gets a raw pointer to it, so each test declares
// the listener first and thereby destroys it last.
struct Listener : MapCameraListener {
    void onCameraMoveStarted() override { ++started; }
    void onCameraMove(const CameraPosition& p) override { moves.append(p); }
    void onCameraIdle() override { ++idles; }
    int started = 0, idles = 0;
    QList<CameraPosition> moves;
};

// Reads both list shapes on the wire: maps that hold the id under the key, and plain id strings.
// The key is ignored for strings, which is why callers pass "" for removal lists. A missing or
// null list gives an empty result, because toArray() falls back to an empty array.
QStringList idsOf(const QCborValue& list, const char* key)
{
    QStringList out;
    for (const QCborValue& v : list.toArray())
        out.append(v.isString() ? v.toString() : v.toMap().value(QString::fromLatin1(key)).toString());
    return out;
}

} // namespace

class TestAppleMap : public QObject {
    Q_OBJECT
private slots:
    void coordinatesAreNormalised_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<double>("wantLat");
        QTest::addColumn<double>("wantLng");
        // Longitude wraps by whole turns into -180 up to but not including 180: 180 - 360 = -180,
        // 540 - 720 = -180, 190 - 360 = -170 and -190 + 360 = 170.
        QTest::newRow("180") << 10.0 << 180.0 << 10.0 << -180.0;
        QTest::newRow("540") << 10.0 << 540.0 << 10.0 << -180.0;
        QTest::newRow("-540") << 10.0 << -540.0 << 10.0 << -180.0;
        QTest::newRow("190") << 10.0 << 190.0 << 10.0 << -170.0;
        QTest::newRow("-190") << 10.0 << -190.0 << 10.0 << 170.0;
        // Latitude is clamped to the nearest pole and does not wrap, so 95 becomes 90.
        QTest::newRow("latitude 95") << 95.0 << 0.0 << 90.0 << 0.0;
        QTest::newRow("latitude -91") << -91.0 << 179.5 << -90.0 << 179.5;
    }
    void coordinatesAreNormalised()
    {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(double, wantLat);
        QFETCH(double, wantLng);
        const QCborArray wire = LatLng(lat, lng).toCbor().toArray();
        // isDouble() is false for a CBOR integer, so this catches a whole number such as 10.0
        // being sent as an integer.
        QVERIFY(wire.at(0).isDouble() && wire.at(1).isDouble());
        QCOMPARE(wire.at(0).toDouble(), wantLat);
        QCOMPARE(wire.at(1).toDouble(), wantLng);
    }

    void wireTyping()
    {
        // Floats stay floats even when whole; integers where the protocol says so.
        const QCborMap a = marker(QStringLiteral("m"))->toCbor();
        QVERIFY(a.value(QStringLiteral("alpha")).isDouble());
        QVERIFY(a.value(QStringLiteral("rotation")).isInteger());
        QCOMPARE(a.value(QStringLiteral("rotation")).toInteger(), 0);
        QVERIFY(a.value(QStringLiteral("infoWindow")).toMap().value(QStringLiteral("anchor")).toArray().at(1).isDouble());
        const QCborMap l = line(QStringLiteral("l"), 0xFF4E9F75)->toCbor();
        QVERIFY(l.value(QStringLiteral("color")).isInteger());
        // The value must arrive as 4283342709. Passed through a signed 32-bit integer it would be
        // -11624587.
        QCOMPARE(l.value(QStringLiteral("color")).toInteger(), qint64(0xFF4E9F75)); // positive, not sign-wrapped
        QVERIFY(l.value(QStringLiteral("width")).isInteger());
        QCOMPARE(l.value(QStringLiteral("jointType")).toInteger(), 2);
        const QCborMap o = MapOptions{MapType::satellite}.toCbor();
        // QCborMap keeps its insertion order, so the count and the first and last keys pin down
        // the layout of the options.
        QCOMPARE(o.keys().size(), 12);
        QCOMPARE(o.keys().first().toString(), QStringLiteral("compassEnabled"));
        QCOMPARE(o.keys().last().toString(), QStringLiteral("padding"));
        QVERIFY(o.value(QStringLiteral("mapType")).isInteger());
        QVERIFY(o.value(QStringLiteral("padding")).toArray().at(0).isDouble());
        CameraPosition cam;
        // A whole number is assigned on purpose: the zoom must still be written as a double.
        cam.zoom = 15;
        const QCborArray update = CameraUpdate::newCameraPosition(cam);
        QCOMPARE(update.at(0).toString(), QStringLiteral("newCameraPosition"));
        QVERIFY(update.at(1).toMap().value(QStringLiteral("zoom")).isDouble());
    }

    void creationParameters()
    {
        Listener l;
        AppleMapState state(&l);
        MapViewValues v;
        // The two markers called "a" have latitudes 1 and 5. One entry with latitude 1 must
        // remain, so the first of the duplicates wins.
        v.annotations = {marker(QStringLiteral("a")), marker(QStringLiteral("a"), 5), marker(QStringLiteral("b"))};
        v.polylines = {line(QStringLiteral("QiblaLine"))};
        const QCborMap p = state.buildCreationParams(v);
        QCOMPARE(idsOf(p.value(QStringLiteral("annotationsToAdd")), "annotationId"), (QStringList{"a", "b"}));
        QCOMPARE(p.value(QStringLiteral("annotationsToAdd")).toArray().at(0).toMap().value(QStringLiteral("position")).toArray().at(0).toDouble(), 1.0);
        // In the creation parameters an empty collection is sent as null, not as an empty array.
        QVERIFY(p.value(QStringLiteral("polygonsToAdd")).isNull());
        QVERIFY(p.value(QStringLiteral("circlesToAdd")).isNull());
        // The map type was left at its default; 1 is the wire number of satellite.
        QCOMPARE(p.value(QStringLiteral("options")).toMap().value(QStringLiteral("mapType")).toInteger(), 1);
    }

    void diffsByObjectIdentity()
    {
        FakeNativeMap native;
        Listener l;
        AppleMapState state(&l);
        // The objects are kept in variables so that the same pointers can be handed in again;
        // building them anew would count as a change.
        auto user = marker(QStringLiteral("UserLocationId"));
        auto mosque = marker(QStringLiteral("mosque:0"));
        auto qibla = line(QStringLiteral("QiblaLine"));
        MapViewValues v;
        v.annotations = {user, mosque};
        v.polylines = {qibla};
        // initState sets the values that the first didUpdate is compared with. Once the native
        // view is attached, changes go out at once instead of being queued.
        state.initState(v);
        state.onPlatformViewCreated(&native.app, native.viewId);

        // The very same objects: nothing goes out.
        state.didUpdate(v);
        QCOMPARE(native.calls.size(), 0);

        // A new object with equal values is a change.
        v.annotations = {marker(QStringLiteral("UserLocationId")), mosque};
        state.didUpdate(v);
        QCOMPARE(native.count("annotations#update"), 1);
        QCborMap u = native.calls.last().arguments.toMap();
        QCOMPARE(idsOf(u.value(QStringLiteral("annotationsToChange")), "annotationId"), QStringList{"UserLocationId"});
        QVERIFY(u.value(QStringLiteral("annotationsToAdd")).toArray().isEmpty());
        // Each kind of overlay is compared on its own, so the unchanged line causes no message.
        QCOMPARE(native.count("polylines#update"), 0);

        // Remove plus add in one rebuild: one message.
        native.calls.clear();
        // The original user marker was replaced in the step before. Its successor is carried on,
        // so that only the mosque differs in this rebuild.
        const auto same = v.annotations.first();
        v.annotations = {same, marker(QStringLiteral("mosque:1"))};
        state.didUpdate(v);
        QCOMPARE(native.calls.size(), 1);
        u = native.calls.first().arguments.toMap();
        QCOMPARE(idsOf(u.value(QStringLiteral("annotationsToAdd")), "annotationId"), QStringList{"mosque:1"});
        // Removals are sent as bare ids, additions as whole annotations.
        QCOMPARE(idsOf(u.value(QStringLiteral("annotationIdsToRemove")), ""), QStringList{"mosque:0"});
        QVERIFY(u.value(QStringLiteral("annotationsToChange")).toArray().isEmpty());

        // Duplicate ids keep the first.
        native.calls.clear();
        // The braced list is built in full before the assignment, so at(1) still reads the old
        // list. The last two markers share an id and differ in latitude, 1 against 7.
        v.annotations = {same, v.annotations.at(1), marker(QStringLiteral("mosque:2"), 1), marker(QStringLiteral("mosque:2"), 7)};
        state.didUpdate(v);
        u = native.calls.first().arguments.toMap();
        const QCborArray added = u.value(QStringLiteral("annotationsToAdd")).toArray();
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.at(0).toMap().value(QStringLiteral("position")).toArray().at(0).toDouble(), 1.0);

        // Switching the map type sends exactly the changed option.
        native.calls.clear();
        v.mapType = MapType::standard;
        state.didUpdate(v);
        QCOMPARE(native.calls.size(), 1);
        QCOMPARE(native.calls.first().method, QStringLiteral("map#update"));
        QCborMap only;
        only.insert(QStringLiteral("mapType"), QCborValue(qint64(0)));
        // The whole map is compared, so any further option sent along would fail the test.
        QCOMPARE(native.calls.first().arguments.toMap().value(QStringLiteral("options")).toMap(), only);
        v.mapType = MapType::satellite;
        state.didUpdate(v);
        QCOMPARE(native.calls.last().arguments.toMap().value(QStringLiteral("options")).toMap().value(QStringLiteral("mapType")).toInteger(), 1);
        // This covers the calls since the last clear: changing the map type must not send the
        // empty polygon and circle sets.
        QCOMPARE(native.count("polygons#update") + native.count("circles#update"), 0);
    }

    void updatesBeforeTheNativeViewExist()
    {
        // Added and removed again before the view exists: no ghost marker.
        FakeNativeMap native;
        Listener l;
        AppleMapState state(&l);
        MapViewValues v;
        v.annotations = {marker(QStringLiteral("UserLocationId"))};
        state.initState(v);
        // Reusing the same object keeps the user marker out of both updates, which leaves only the
        // mosque's arrival and departure.
        const auto user = v.annotations.first();
        v.annotations = {user, marker(QStringLiteral("mosque:0"))};
        state.didUpdate(v);
        v.annotations = {user};
        state.didUpdate(v);
        // Updates are queued one by one and not merged: one message adds the mosque, the next
        // removes it.
        QCOMPARE(state.queuedUpdates(), 2);
        state.onPlatformViewCreated(&native.app, native.viewId);
        QCOMPARE(native.count("annotations#update"), 2);
        // Apply the two messages in order: the mosque is gone in the end.
        QSet<QString> shown{QStringLiteral("UserLocationId")};
        // The order matters. If the removal came first, the later addition would leave the mosque
        // on the map.
        for (const MethodCall& c : native.named("annotations#update")) {
            const QCborMap m = c.arguments.toMap();
            for (const QString& id : idsOf(m.value(QStringLiteral("annotationsToAdd")), "annotationId"))
                shown.insert(id);
            for (const QString& id : idsOf(m.value(QStringLiteral("annotationIdsToRemove")), ""))
                shown.remove(id);
        }
        QCOMPARE(shown, QSet<QString>{QStringLiteral("UserLocationId")});
    }

    void incomingEvents()
    {
        FakeNativeMap native;
        Listener l;
        AppleMapState state(&l);
        int kaabaTaps = 0;
        MapViewValues v;
        // The second marker has no tap action, so its tap must be answered without calling an
        // empty function.
        v.annotations = {marker(QStringLiteral("mecca_original"), 21, [&] { ++kaabaTaps; }), marker(QStringLiteral("UserLocationId"))};
        state.initState(v);
        state.onPlatformViewCreated(&native.app, native.viewId);

        QCborMap tap;
        tap.insert(QStringLiteral("annotationId"), QStringLiteral("mecca_original"));
        QVERIFY(native.send(QStringLiteral("annotation#onTap"), tap).isSuccess());
        QCOMPARE(kaabaTaps, 1);
        // Inserting under an existing key replaces the value, so one map serves all three taps.
        tap.insert(QStringLiteral("annotationId"), QStringLiteral("UserLocationId")); // no action
        QVERIFY(native.send(QStringLiteral("annotation#onTap"), tap).isSuccess());
        // No annotation has this id, as could happen with a tap on a marker that has just been
        // removed. It is answered as a success and runs no action.
        tap.insert(QStringLiteral("annotationId"), QStringLiteral("gone"));
        QVERIFY(native.send(QStringLiteral("annotation#onTap"), tap).isSuccess());
        QCOMPARE(kaabaTaps, 1);

        QCborMap pos;
        pos.insert(QStringLiteral("target"), QCborArray{41.0, 29.0});
        pos.insert(QStringLiteral("heading"), 10.0);
        pos.insert(QStringLiteral("pitch"), 0.0);
        pos.insert(QStringLiteral("zoom"), 15.0);
        QCborMap move;
        move.insert(QStringLiteral("position"), pos);
        QVERIFY(native.send(QStringLiteral("camera#onMove"), move).isSuccess());
        QCOMPARE(l.moves.size(), 1);
        // An integer zoom fails the call and changes nothing.
        pos.insert(QStringLiteral("zoom"), qint64(15));
        // The message holds its own value of the position, so the changed zoom has to be inserted
        // again to reach it.
        move.insert(QStringLiteral("position"), pos);
        QVERIFY(native.send(QStringLiteral("camera#onMove"), move).isError());
        QCOMPARE(l.moves.size(), 1);
        // A message without a position is an error as well, not a move to a default place.
        QVERIFY(native.send(QStringLiteral("camera#onMove"), QCborMap()).isError());
        QVERIFY(native.send(QStringLiteral("camera#onMoveStarted")).isSuccess());
        QVERIFY(native.send(QStringLiteral("camera#onIdle")).isSuccess());
        QCOMPARE(l.started, 1);
        QCOMPARE(l.idles, 1);
        QCborMap rot;
        rot.insert(QStringLiteral("annotationId"), QStringLiteral("x"));
        rot.insert(QStringLiteral("rotationAngle"), qint64(3));
        QVERIFY(native.send(QStringLiteral("annotation#rotate"), rot).isError());
        // A method name that the state does not know gets its own kind of answer, distinct from
        // the errors above.
        QVERIFY(native.send(QStringLiteral("map#unknown")).isNotImplemented());
    }

    void cameraCallAnswers_data()
    {
        QTest::addColumn<int>("kind"); // 0 success value, 1 error, 2 not implemented
        QTest::addColumn<QCborValue>("value");
        QTest::addColumn<bool>("headingTaken");
        // Only a reply of true counts as taken. False, null, an error and a method that is not
        // implemented all come out as false.
        QTest::newRow("true") << 0 << QCborValue(true) << true;
        QTest::newRow("false") << 0 << QCborValue(false) << false;
        QTest::newRow("null") << 0 << QCborValue(nullptr) << false;
        QTest::newRow("error") << 1 << QCborValue() << false;
        QTest::newRow("not implemented") << 2 << QCborValue() << false;
    }
    void cameraCallAnswers()
    {
        QFETCH(int, kind);
        QFETCH(QCborValue, value);
        QFETCH(bool, headingTaken);
        FakeNativeMap native;
        native.answer = [&](const MethodCall&) {
            return kind == 0 ? MethodResult::success(value)
                             : kind == 1 ? MethodResult::error(QStringLiteral("x")) : MethodResult::notImplemented();
        };
        // The controller is used directly here, without an AppleMapState around it.
        AppleMapController c(&native.app, native.viewId, nullptr);
        Task<bool> t = c.setHeading(LatLng(1, 540), 12.0, true);
        // The fake answers within the call, so the task is finished on return and no event loop is
        // needed.
        QVERIFY(t.isDone());
        QCOMPARE(t.result(), headingTaken);
        const QCborMap args = native.calls.first().arguments.toMap();
        // The target is normalised on its way out: longitude 540 - 720 = -180.
        QCOMPARE(args.value(QStringLiteral("target")).toArray().at(1).toDouble(), -180.0);
        QVERIFY(args.value(QStringLiteral("heading")).isDouble());
        Task<void> a = c.animateCamera(CameraUpdate::newCameraPosition({}));
        // Unlike setHeading, which turns a failed call into false, animateCamera passes the
        // failure on, both for an error and for a method that is not implemented.
        QCOMPARE(a.hasError(), kind != 0);
    }

    void actualZoomReplies()
    {
        FakeNativeMap native;
        QCborMap reply;
        // The reply is captured by reference, so each change made to it below shows in the next
        // call.
        native.answer = [&](const MethodCall&) { return MethodResult::success(reply); };
        AppleMapController c(&native.app, native.viewId, nullptr);
        reply.insert(QStringLiteral("zoom"), 14.2);
        reply.insert(QStringLiteral("altitude"), 900.0);
        reply.insert(QStringLiteral("lat"), 41.0);
        auto z = c.actualZoom();
        QVERIFY(z.result().has_value());
        QCOMPARE(z.result()->zoom, 14.2);
        // A centre needs both coordinates; with only one of them the zoom is still returned.
        QVERIFY(!z.result()->centre); // lat without lng
        // An integer is accepted here and read as 29.0, while camera#onMove rejects an integer
        // zoom.
        reply.insert(QStringLiteral("lng"), qint64(29));
        QCOMPARE(c.actualZoom().result()->centre->longitude, 29.0);
        // An infinite zoom is no usable answer, so the result is empty, but the call itself does
        // not fail.
        reply.insert(QStringLiteral("zoom"), std::numeric_limits<double>::infinity());
        QVERIFY(!c.actualZoom().result());
        reply.insert(QStringLiteral("zoom"), QStringLiteral("14"));
        // A zoom of the wrong type is an error, unlike a zoom that is absent, which gives an empty
        // result in the last step.
        QVERIFY(c.actualZoom().hasError());
        reply.remove(QStringLiteral("zoom"));
        QVERIFY(!c.actualZoom().result());
    }
};

// These tests open no window, so an application object without GUI support is enough.
QTEST_GUILESS_MAIN(TestAppleMap)
#include "tst_apple_map.moc"
