// The map in the running app: it opens on the map page with its native view,
// follows the simulated heading to the qibla, and the tour shows the map's
// screens while the theme change reaches the native map's style.
#include "tests/support/host_process.h"

#include <QImage>
#include <QJsonDocument>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <QTest>

using namespace zenvoro::testing;

class TestMapRun : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheMapTurnedToTheQibla()
    {
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"),
                                      QStringLiteral("151.62"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-map%1").arg(QCoreApplication::applicationPid()),
                                      // the line's colour eases for most of a second after the
                                      // qibla is found: the run ends once the map has the green
                                      QStringLiteral("--exit-on"), QStringLiteral("name=qibla_found"), QStringLiteral("--exit-on"),
                                      QStringLiteral("type=map_polyline,color=#ff4e9f75"), QStringLiteral("--exit-after"),
                                      QStringLiteral("60000"),
                                      // a fresh data dir: the first-run pages first, looked at briefly
                                      QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                                      QStringLiteral("calibration_choice=later")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QJsonObject map = run.state.value(QStringLiteral("map")).toObject();
        QVERIFY(map.value(QStringLiteral("hasNativeView")).toBool());
        const QJsonObject camera = map.value(QStringLiteral("camera")).toObject();
        QVERIFY(qAbs(camera.value(QStringLiteral("latitude")).toDouble() - 41.0082) < 1e-3);
        QCOMPARE(camera.value(QStringLiteral("zoom")).toDouble(), 18.0);
        QVERIFY(qAbs(camera.value(QStringLiteral("bearing")).toDouble() - 151.62) < 1.0);
        const QJsonObject line = map.value(QStringLiteral("qiblaLine")).toObject();
        QCOMPARE(line.value(QStringLiteral("state")).toString(), QStringLiteral("found"));
        QCOMPARE(line.value(QStringLiteral("color")).toString(), QStringLiteral("#ff4e9f75"));
        QCOMPARE(run.ofType(QStringLiteral("map_polyline")).last().value(QStringLiteral("color")).toString(), QStringLiteral("#ff4e9f75"));
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("qibla_found")).size(), 1);
        // The start experience is reported, and the map took its style.
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("ob_mode_selected")).size(), 1);
        QVERIFY(!run.ofType(QStringLiteral("map_style")).isEmpty());
        QCOMPARE(run.ofType(QStringLiteral("map_style")).first().value(QStringLiteral("style")).toString(), QStringLiteral("light"));
    }

    void refusedTurnsLeaveTheCameraAsItWas()
    {
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--heading"), QStringLiteral("90"), QStringLiteral("--set"),
                                      QStringLiteral("map_refuse_heading=1"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-mapr%1").arg(QCoreApplication::applicationPid()),
                                      // a few turns refused
                                      QStringLiteral("--exit-on"), QStringLiteral("type=map_heading_refused,count=3"),
                                      QStringLiteral("--exit-after"), QStringLiteral("30000"), QStringLiteral("--set"),
                                      QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later")});
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY(run.ofType(QStringLiteral("map_heading_refused")).size() >= 3);
        const QJsonObject map = run.state.value(QStringLiteral("map")).toObject();
        // No turn was taken, so none is recorded as applied.
        QCOMPARE(map.value(QStringLiteral("camera")).toObject().value(QStringLiteral("bearing")).toDouble(), 0.0);
        QVERIFY(map.value(QStringLiteral("qiblaLine")).toObject().value(QStringLiteral("state")).toString() != QLatin1String("found"));
    }

    // While the native map refuses every turn the app backs off instead of
    // sending the turn again with each compass event (50 a second): a few
    // retries over 10 s with the phone at rest, and not one per event while
    // it turns (30 degrees a second). The run counts the refusals from the
    // map page's first view on.
    void refusedTurnsBackOff_data()
    {
        QTest::addColumn<QString>("heading"); // --set heading_script
        QTest::addColumn<int>("atLeast");
        QTest::addColumn<int>("atMost");
        QTest::newRow("at rest") << "90@0" << 3 << 12;
        QString turning;
        for (int i = 0; i <= 24; ++i)
            turning += QStringLiteral("%1%2@%3").arg(i ? QStringLiteral(",") : QString()).arg((i * 120) % 360).arg(i * 4000);
        QTest::newRow("turning") << turning << 10 << 80;
    }
    void refusedTurnsBackOff()
    {
        QFETCH(QString, heading);
        QFETCH(int, atLeast);
        QFETCH(int, atMost);
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--set"),
                                      QStringLiteral("heading_script=") + heading, QStringLiteral("--set"), QStringLiteral("map_refuse_heading=1"),
                                      QStringLiteral("--set"), QStringLiteral("page=0"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-mapback-%1-%2")
                                          .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')))
                                          .arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--exit-on"), QStringLiteral("name=screen_view_map"), QStringLiteral("--exit-linger"),
                                      QStringLiteral("10000"), QStringLiteral("--exit-after"), QStringLiteral("60000"), QStringLiteral("--set"),
                                      QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                      QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"),
                                      QStringLiteral("ads_interstitial=nofill")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const auto shown = run.ofType(QStringLiteral("event"), QStringLiteral("screen_view_map"));
        QVERIFY(!shown.isEmpty());
        const qint64 from = shown.first().value(QStringLiteral("t")).toInteger();
        int refused = 0;
        for (const QJsonObject& e : run.ofType(QStringLiteral("map_heading_refused")))
            refused += e.value(QStringLiteral("t")).toInteger() >= from;
        QVERIFY2(refused >= atLeast && refused <= atMost, qPrintable(QStringLiteral("%1 refused turns in 10 s").arg(refused)));
    }

    // The user taps the mosque button, then a mosque's pin: the camera flies
    // to the mosque at zoom 14, turned to the phone's heading, and stays the
    // phone's: it goes on turning with the phone, and stays on the mosque
    // while it does. What comes next brings it back to the user without
    // turning it north-up: the my-location button (keeping zoom 14), the
    // zoom button (zooming out), the return to the app (which re-centres
    // a following map, zoom kept) and hiding the mosques (at once, the phone
    // at rest). A pan leaves the mosque: the next turn brings the camera to
    // the user, as after any pan, not back to the mosque. The native map's
    // own camera is read,
    // beside the app's record of it. The demo mosques lie about 500 m from
    // the user, farther than a turn lets the camera stray from what it
    // follows at zoom 14.
    void mosqueTapKeepsTheMapFollowingThePhone_data()
    {
        QTest::addColumn<QStringList>("then"); // after the mosque tap: tap=... (added to the taps), or other settings
        QTest::addColumn<QString>("exitOn");   // the line the run ends 2.5 s after
        QTest::addColumn<bool>("atMosque");    // the camera is still at the mosque
        QTest::addColumn<double>("zoom");      // the camera's zoom at the end
        QTest::addColumn<double>("heading");   // the phone's heading at the end, the camera's bearing
        QTest::newRow("mosque tap") << QStringList{} << "name=mosque_tap" << true << 14.0 << 90.0;
        // Each key press turns the phone 5 degrees, after the flight.
        QTest::newRow("then turns") << QStringList{"tap=key:Right@mosque_tap+2500,key:Right@mosque_tap+3000"}
                                    << "type=user_tap,target=key:Right" << true << 14.0 << 100.0;
        QTest::newRow("then my location") << QStringList{"tap=setCameraLocationButton@mosque_tap+2500"}
                                          << "type=user_tap,target=setCameraLocationButton" << false << 14.0 << 90.0;
        QTest::newRow("then a turn and my location")
            << QStringList{"tap=key:Right@mosque_tap+2500,setCameraLocationButton@mosque_tap+4000"}
            << "type=user_tap,target=setCameraLocationButton" << false << 14.0 << 95.0;
        // Zoom 14 is zoomed in: the button zooms out, to the lowest zoom the
        // host's map still turns at (3) and a half.
        QTest::newRow("then the zoom button") << QStringList{"tap=key:Right@mosque_tap+2500,mapZoomButtonArea@mosque_tap+4000"}
                                              << "name=zoom_out_circle" << false << 3.5 << 95.0;
        QTest::newRow("then back to the app") << QStringList{"lifecycle=pause@mosque_tap#1+2500,resume@mosque_tap#1+3000"}
                                              << "type=lifecycle,state=resumed" << false << 14.0 << 90.0;
        QTest::newRow("then a turn and back to the app")
            << QStringList{"tap=key:Right@mosque_tap+2500", "lifecycle=pause@mosque_tap#1+3500,resume@mosque_tap#1+4000"}
            << "type=lifecycle,state=resumed" << false << 14.0 << 95.0;
        QTest::newRow("then hide the mosques") << QStringList{"tap=mapUpperControls/mosqueButton@mosque_tap+2500"}
                                               << "type=user_tap,target=mapUpperControls/mosqueButton" << false << 14.0 << 90.0;
        QTest::newRow("then a pan and a turn") << QStringList{"tap=drag:-300:0@mosque_tap+2500,key:Right@mosque_tap+3500"}
                                               << "type=user_tap,target=key:Right" << false << 14.0 << 95.0;
    }
    void mosqueTapKeepsTheMapFollowingThePhone()
    {
        QFETCH(QStringList, then);
        QFETCH(QString, exitOn);
        QFETCH(bool, atMosque);
        QFETCH(double, zoom);
        QFETCH(double, heading);
        ZENVORO_HOST_CASE(host);
        QString taps = QStringLiteral("tap=mosqueButton@screen_view_map+1000,marker:mosque:@mosques_icon+1500");
        QStringList extra;
        for (const QString& step : then) {
            if (step.startsWith(QLatin1String("tap=")))
                taps += QLatin1Char(',') + step.mid(4);
            else
                extra << QStringLiteral("--set") << step;
        }
        const HostRun run = host.run(QStringList{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"),
                                                 QStringLiteral("90"), QStringLiteral("--set"), QStringLiteral("page=0"), QStringLiteral("--set"),
                                                 QStringLiteral("mosques=demo"), QStringLiteral("--set"), taps, QStringLiteral("--set"),
                                                 QStringLiteral("watch_socket=zenvoro-test-mapmosque-%1-%2")
                                                     .arg(qHash(QString::fromLatin1(QTest::currentDataTag())))
                                                     .arg(QCoreApplication::applicationPid()),
                                                 QStringLiteral("--exit-on"), exitOn, QStringLiteral("--exit-linger"), QStringLiteral("2500"),
                                                 QStringLiteral("--exit-after"), QStringLiteral("60000"), QStringLiteral("--set"),
                                                 QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                                 QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"),
                                                 QStringLiteral("ads_interstitial=nofill")} +
                                         extra,
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("mosque_tap")).size(), 1);
        // Every step after the tap was taken.
        QStringList tapped;
        for (const QJsonObject& t : run.ofType(QStringLiteral("user_tap")))
            tapped << t.value(QStringLiteral("target")).toString();
        for (const QString& step : then)
            if (step.startsWith(QLatin1String("tap=")))
                for (const QString& t : step.mid(4).split(QLatin1Char(',')))
                    QVERIFY2(tapped.contains(t.section(QLatin1Char('@'), 0, 0)), qPrintable(tapped.join(QLatin1Char(' '))));
        const auto pins = run.ofType(QStringLiteral("map_tap"));
        QCOMPARE(pins.size(), 1);
        QVERIFY(pins[0].value(QStringLiteral("id")).toString().startsWith(QStringLiteral("mosque:")));
        const double lat = atMosque ? pins[0].value(QStringLiteral("latitude")).toDouble() : 41.0082;
        const double lng = atMosque ? pins[0].value(QStringLiteral("longitude")).toDouble() : 28.9784;
        // What the map shows: centred there at that zoom, the phone's heading up.
        const QJsonObject native = run.state.value(QStringLiteral("nativeMap")).toObject();
        const QString shows = QString::fromUtf8(QJsonDocument(native).toJson(QJsonDocument::Compact));
        QVERIFY2(qAbs(native.value(QStringLiteral("latitude")).toDouble() - lat) < 1e-4 &&
                     qAbs(native.value(QStringLiteral("longitude")).toDouble() - lng) < 1e-4,
                 qPrintable(shows));
        QVERIFY2(qAbs(native.value(QStringLiteral("zoom")).toDouble() - zoom) < 0.01, qPrintable(shows));
        QVERIFY2(qAbs(native.value(QStringLiteral("heading")).toDouble() - heading) < 1, qPrintable(shows));
        // The app knows it so, still following the phone.
        const QJsonObject map = run.state.value(QStringLiteral("map")).toObject();
        QCOMPARE(map.value(QStringLiteral("interactionMode")).toString(), QStringLiteral("MapModes.compassMode"));
        const QJsonObject camera = map.value(QStringLiteral("camera")).toObject();
        QVERIFY2(qAbs(camera.value(QStringLiteral("bearing")).toDouble() - heading) < 1, qPrintable(QString::fromUtf8(QJsonDocument(map).toJson())));
        QVERIFY2(qAbs(camera.value(QStringLiteral("zoom")).toDouble() - zoom) < 0.01, qPrintable(QString::fromUtf8(QJsonDocument(map).toJson())));
        QVERIFY2(qAbs(map.value(QStringLiteral("heading")).toDouble() - heading) < 1, qPrintable(QString::fromUtf8(QJsonDocument(map).toJson())));
    }

    // The zoom button zooms out: the map then counts as zoomed out (its face
    // turns to the zoomed-out picture and the turn pill shows), although the
    // camera's animation passes through zoomed-in frames on its way.
    void zoomButtonZoomsOutAndShowsTheTurnPill()
    {
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--heading"), QStringLiteral("90"), QStringLiteral("--set"), QStringLiteral("page=0"),
                                      QStringLiteral("--set"), QStringLiteral("tap=mapZoomButtonArea@screen_view_map+1000"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-mapz%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--exit-on"), QStringLiteral("name=zoom_out_circle"), QStringLiteral("--exit-after"),
                                      QStringLiteral("60000"), QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                                      QStringLiteral("calibration_choice=later"), QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"),
                                      QStringLiteral("--set"), QStringLiteral("ads_interstitial=nofill")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("zoom_out_circle")).size(), 1);
        const QJsonObject map = run.state.value(QStringLiteral("map")).toObject();
        QVERIFY(map.value(QStringLiteral("camera")).toObject().value(QStringLiteral("zoom")).toDouble() <= 10);
        QVERIFY2(!map.value(QStringLiteral("zoomedIn")).toBool(), run.output.constData());
        QVERIFY(map.value(QStringLiteral("turnPillShown")).toBool());
    }

    // In Arabic and Persian the page is mirrored but its upper controls stay
    // at the right edge, clear of the map's north indicator at the top left.
    void rightHandControlsStayRightInRightToLeft_data() { rightToLeftLanguageRows(); }
    void rightHandControlsStayRightInRightToLeft()
    {
        QFETCH(QString, language);
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("page=0"), QStringLiteral("--set"),
                                      QStringLiteral("languages=") + language, QStringLiteral("--set"), QStringLiteral("mosques=demo"),
                                      QStringLiteral("--set"), QStringLiteral("items=mapUpperControls,mosqueButton"),
                                      QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-maprtl-%1-%2").arg(language).arg(QCoreApplication::applicationPid()),
                                      // the places are read once the map page has settled
                                      QStringLiteral("--exit-on"), QStringLiteral("name=screen_view_map"), QStringLiteral("--exit-linger"),
                                      QStringLiteral("2000"), QStringLiteral("--exit-after"), QStringLiteral("60000"), QStringLiteral("--set"),
                                      QStringLiteral("tap_delay=150"),
                                      QStringLiteral("--set"), QStringLiteral("calibration_choice=later"), QStringLiteral("--set"),
                                      QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"), QStringLiteral("ads_interstitial=nofill")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const double width = run.windowWidth();
        for (const char* name : {"mapUpperControls", "mosqueButton"}) {
            const QRectF r = run.item(QLatin1String(name));
            QVERIFY2(!r.isEmpty() && r.left() > width / 2 && r.right() <= width,
                     qPrintable(QStringLiteral("%1 at %2..%3 of %4").arg(QLatin1String(name)).arg(r.left()).arg(r.right()).arg(width)));
        }
    }

    // The app bar lies over the page's top: the chosen mosque's header
    // while the nearby mosques show. The upper controls keep below it, in
    // each look.
    void upperControlsBelowTheAppBar_data()
    {
        QTest::addColumn<QStringList>("settings");
        const QStringList mosque{"tour_steps=map-mosques", "mosques=demo"};
        QTest::newRow("mosque header") << mosque + QStringList{"dark=0"};
        QTest::newRow("mosque header, dark") << mosque + QStringList{"dark=1"};
        QTest::newRow("mosque header, ar") << mosque + QStringList{"languages=ar"};
    }
    void upperControlsBelowTheAppBar()
    {
        QFETCH(QStringList, settings);
        ZENVORO_HOST_CASE(host);
        QStringList args{QStringLiteral("--tour"), host.filePath(QStringLiteral("tour"))};
        for (const QString& s : settings + QStringList{QStringLiteral("items=customAppBar,mapUpperButtonsGroup"),
                                                       QStringLiteral("watch_socket=zenvoro-test-mapbar-%1-%2")
                                                           .arg(qHash(QString::fromLatin1(QTest::currentDataTag())))
                                                           .arg(QCoreApplication::applicationPid())})
            args << QStringLiteral("--set") << s;
        const HostRun run = host.run(args, 180000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QRectF bar = run.item(QStringLiteral("customAppBar"));
        const QRectF controls = run.item(QStringLiteral("mapUpperButtonsGroup"));
        QVERIFY2(bar.height() > 0 && !controls.isEmpty(), "the app bar or the controls are not shown");
        QVERIFY2(bar.bottom() <= controls.top(), qPrintable(QStringLiteral("the app bar reaches %1, the controls start at %2")
                                                                .arg(bar.bottom()).arg(controls.top())));
    }

    // While the nearby mosques are fetched (the service does not answer)
    // the mosque button shows a turning ring in place of its icon.
    void mosqueButtonSpinsWhileFetching()
    {
        ZENVORO_HOST_CASE(host);
        const QString shot = host.filePath(QStringLiteral("busy.png"));
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("page=0"), QStringLiteral("--set"), QStringLiteral("mosques=hang"),
                                      QStringLiteral("--set"), QStringLiteral("tap=mosqueButton@screen_view_map+1000"), QStringLiteral("--set"),
                                      QStringLiteral("items=mosqueButton,mosqueButtonBusy"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-mapbusy%1").arg(QCoreApplication::applicationPid()),
                                      // the picture and the end a while into the fetch, which never ends
                                      QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-on"),
                                      QStringLiteral("type=user_tap,target=mosqueButton"), QStringLiteral("--exit-on"),
                                      QStringLiteral("type=user_tap,target=mosqueButton"), QStringLiteral("--exit-linger"), QStringLiteral("1000"),
                                      QStringLiteral("--exit-after"), QStringLiteral("60000"), QStringLiteral("--set"), QStringLiteral("tap_delay=150"),
                                      QStringLiteral("--set"), QStringLiteral("calibration_choice=later"), QStringLiteral("--set"),
                                      QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"), QStringLiteral("ads_interstitial=nofill")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QStringList taps;
        for (const QJsonObject& t : run.ofType(QStringLiteral("user_tap")))
            taps << t.value(QStringLiteral("target")).toString();
        QVERIFY2(taps.contains(QStringLiteral("mosqueButton")), qPrintable(taps.join(QLatin1Char(' '))));
        const QJsonObject busy = run.state.value(QStringLiteral("items")).toObject().value(QStringLiteral("mosqueButtonBusy")).toObject();
        QVERIFY2(!busy.isEmpty(), "no busy ring shown");
        QVERIFY(busy.value(QStringLiteral("animating")).toBool());
        // On the picture: a ring broken by a gap, in the button's dark
        // colour, where the icon was.
        const QImage picture(shot);
        QVERIFY(!picture.isNull());
        const QRectF box = run.item(QStringLiteral("mosqueButtonBusy"));
        const double radius = box.width() / 2 - 1.5;
        int dark = 0;
        constexpr int kSamples = 72;
        for (int i = 0; i < kSamples; ++i) {
            const double a = 2 * M_PI * i / kSamples;
            const QColor c = picture.pixelColor(QPoint(int(box.center().x() + radius * std::cos(a)), int(box.center().y() + radius * std::sin(a))));
            dark += c.lightness() < 128;
        }
        QVERIFY2(dark >= kSamples / 2 && dark < kSamples * 0.95, qPrintable(QStringLiteral("%1 of %2 ring samples dark").arg(dark).arg(kSamples)));
    }

    // With the nearby mosques shown the mosque button takes its active look:
    // filled with the theme's mosque colour (the one of the header's "Open
    // with Map" link), a white ring, a white icon, and a soft shadow seen on
    // the map around it in both looks: darkest just outside the ring and
    // below it, fading out over a few pixels, and reaching its sides too.
    void mosqueButtonActiveLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << false << QColor(0x4C, 0xAF, 0x50);
        QTest::newRow("dark") << true << QColor(0x4E, 0x9F, 0x75);
    }
    void mosqueButtonActiveLook()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, fill);
        ZENVORO_HOST_CASE(host);
        const QString shot = host.filePath(QStringLiteral("active.png"));
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("page=0"), QStringLiteral("--set"), QStringLiteral("mosques=demo"),
                                      QStringLiteral("--set"), dark ? QStringLiteral("dark=1") : QStringLiteral("dark=0"),
                                      QStringLiteral("--set"), QStringLiteral("tap=mosqueButton@screen_view_map+1000"), QStringLiteral("--set"),
                                      QStringLiteral("items=mosqueButton"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-mapactive-%1-%2").arg(dark).arg(QCoreApplication::applicationPid()),
                                      // once the mosques have come and the map has zoomed to the user
                                      QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-on"),
                                      QStringLiteral("type=user_tap,target=mosqueButton"), QStringLiteral("--screenshot-linger"), QStringLiteral("2500"),
                                      QStringLiteral("--exit-on"), QStringLiteral("type=user_tap,target=mosqueButton"), QStringLiteral("--exit-linger"),
                                      QStringLiteral("3000"), QStringLiteral("--exit-after"), QStringLiteral("60000"), QStringLiteral("--set"),
                                      QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                      QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"),
                                      QStringLiteral("ads_interstitial=nofill")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("mosques_icon")).size(), 1);
        const QImage picture(shot);
        QVERIFY(!picture.isNull());
        const QRectF box = run.item(QStringLiteral("mosqueButton"));
        QVERIFY2(!box.isEmpty(), "no mosque button shown");
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
        };
        // Between the icon and the ring: the fill; just inside the edge: the ring.
        const QPointF c = box.center();
        for (const QPointF& dir : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1)}) {
            const QColor inner = picture.pixelColor((c + dir * 0.36 * box.width()).toPoint());
            QVERIFY2(near(inner, fill), qPrintable(QStringLiteral("fill %1, not %2").arg(inner.name(), fill.name())));
            const QColor ring = picture.pixelColor((c + dir * (box.width() / 2 - 1.5)).toPoint());
            QVERIFY2(ring.lightness() > 235, qPrintable(QStringLiteral("ring %1").arg(ring.name())));
        }
        // The icon: white, a good part of the square it stands in.
        const double side = 0.5 * box.width();
        int white = 0;
        int all = 0;
        for (int y = int(c.y() - side / 2); y < int(c.y() + side / 2); ++y)
            for (int x = int(c.x() - side / 2); x < int(c.x() + side / 2); ++x) {
                const QColor p = picture.pixelColor(x, y);
                white += std::min({p.red(), p.green(), p.blue()}) > 235;
                ++all;
            }
        QVERIFY2(white >= all / 4, qPrintable(QStringLiteral("%1 of %2 icon pixels white").arg(white).arg(all)));
        // The shadow, against the map farther out (40 % of the button's side
        // past the ring): how much darker the map is at a distance past the
        // ring, as a share of the ground's lightness.
        const double radius = box.width() / 2;
        const auto shade = [&](QPointF dir, double past) {
            const QPoint at = (c + dir * (radius + past * box.width())).toPoint();
            const double ground = picture.pixelColor((c + dir * (radius + 0.4 * box.width())).toPoint()).lightness();
            return (ground - picture.pixelColor(at).lightness()) / std::max(ground, 1.0);
        };
        const QPointF down(0, 1);
        const double close = shade(down, 0.04);
        const double further = shade(down, 0.12);
        const QString seen = QStringLiteral("shade below: %1 at 4 %, %2 at 12 % of the side").arg(close).arg(further);
        QVERIFY2(close >= 0.15, qPrintable(seen));                             // seen
        QVERIFY2(further >= 0.05 && close - further >= 0.05, qPrintable(seen)); // fading out, not a hard edge
        for (const QPointF& side : {QPointF(1, 0), QPointF(-1, 0)}) // all round, not an offset copy
            QVERIFY2(shade(side, 0.04) >= 0.05, qPrintable(QStringLiteral("shade at the side: %1").arg(shade(side, 0.04))));
    }

    // A step that names a state has its picture taken once the state shows,
    // and says so when it never comes: a phone without a compass never
    // finds the qibla on the map.
    void tourSaysWhenAStepsStateNeverComes_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("reached");
        QTest::newRow("with a compass") << QStringList{} << true;
        QTest::newRow("without a compass") << QStringList{QStringLiteral("compass=none")} << false;
    }
    void tourSaysWhenAStepsStateNeverComes()
    {
        QFETCH(QStringList, settings);
        QFETCH(bool, reached);
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run(QStringList{QStringLiteral("--tour"), host.filePath(QStringLiteral("tour"))} +
                                         sets(settings + QStringList{QStringLiteral("tour_steps=map-qibla-found"),
                                                                     QStringLiteral("watch_socket=zenvoro-test-mapstate-%1-%2")
                                                                         .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')))
                                                                         .arg(QCoreApplication::applicationPid())}),
                                     120000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QList<QJsonObject> states = run.ofType(QStringLiteral("tour_state"));
        QCOMPARE(states.size(), 1);
        QCOMPARE(states[0].value(QStringLiteral("step")).toString(), QStringLiteral("map-qibla-found"));
        QCOMPARE(states[0].value(QStringLiteral("reached")).toBool(), reached);
        QCOMPARE(run.output.contains("tour: map-qibla-found: the qibla found on the map did not come"), !reached);
        // The picture is taken either way.
        QCOMPARE(QDir(host.filePath(QStringLiteral("tour"))).entryList({QStringLiteral("*-map-qibla-found.png")}).size(), 1);
    }

    // The tour in parts side by side, each from a fresh install: the map's
    // screens and buttons, and every page and sheet in light, dark and right
    // to left, where each control a person sees lies in the window and takes
    // its taps, and each text lies in its box. Together the parts walk every
    // step of the tour but the live video's wait for its watch-time heartbeat.
    void tourShowsThePagesInReach_data()
    {
        QTest::addColumn<QString>("steps");     // --set tour_steps=
        QTest::addColumn<QStringList>("shown"); // pictures taken and pages checked
        QTest::addColumn<bool>("mapButtons");   // the map's buttons were used
        QTest::addColumn<QString>("mapStyle");  // a style the map took
        QTest::newRow("map") << "..compass-design"
                             << QStringList{"map-event-modal", "map-event-button", "transition-interstitial", "interstitial-closed",
                                            "map-qibla-found", "map-turned-away", "map-zoomed-out", "map-satellite", "map-standard",
                                            "map-mosques", "compass", "compass-qibla-found", "compass-design"}
                             << true << "";
        QTest::newRow("live") << "live,live-landscape..live-retry"
                              << QStringList{"live", "live-landscape", "live-card-selected", "live-fallback", "live-retry"} << false << "";
        QTest::newRow("settings") << "settings-banner-card..ar"
                                  << QStringList{"settings-banner-card", "settings", "settings-marker-sheet", "settings-language-picker",
                                                 "settings-privacy-options", "settings-update-available", "istiwa-guide", "ar"}
                                  << false << "";
        QTest::newRow("ar-camera") << "ar..ar-mat-crimson-grounded"
                                   << QStringList{"ar", "ar-facing-away", "ar-facing-qibla", "ar-mat-crimson-grounded"} << false << "";
        QTest::newRow("ar-strip") << "ar,ar-facing-away,ar-customize-panel..ar-scene-low-light"
                                  << QStringList{"ar-customize-panel", "ar-strip-west-of-north", "ar-strip-east-of-north",
                                                 "ar-camera-refused", "ar-unsupported", "ar-scene-mat-on-floor", "ar-scene-low-light"}
                                  << false << "";
        QTest::newRow("dark") << "map..dark-ar-scene-low-light"
                              << QStringList{"map", "dark-compass", "dark-settings", "dark-settings-marker-sheet",
                                             "dark-settings-language-picker", "dark-map", "dark-settings-update-available",
                                             "dark-istiwa-guide", "dark-event-countdown", "dark-ar-scene-low-light"}
                              << false << "dark";
        QTest::newRow("rtl") << "rtl-compass.."
                             << QStringList{"rtl-compass", "rtl-settings", "rtl-settings-marker-sheet", "rtl-settings-language-picker",
                                            "rtl-settings-update-available", "rtl-istiwa-guide", "rtl-event-countdown",
                                            "rtl-ar-scene-low-light"}
                             << false << "";
    }
    void tourShowsThePagesInReach()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, shown);
        QFETCH(bool, mapButtons);
        QFETCH(QString, mapStyle);
        ZENVORO_HOST_CASE(host);
        const QString tour = host.filePath(QStringLiteral("tour"));
        const HostRun run = host.run({QStringLiteral("--tour"), tour, QStringLiteral("--set"), QStringLiteral("tour_steps=") + steps,
                                      QStringLiteral("--set"), QStringLiteral("mosques=demo"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-mapt-%1-%2")
                                          .arg(QString::fromLatin1(QTest::currentDataTag()))
                                          .arg(QCoreApplication::applicationPid())},
                                     180000);
        QVERIFY2(run.ok(), run.failure().constData());
        QStringList pictures; // "07-map-turned-away.png" -> "map-turned-away"
        for (const QString& file : QDir(tour).entryList({QStringLiteral("*.png")}))
            pictures << file.section(QLatin1Char('-'), 1).chopped(4);
        QStringList audited;
        for (const QJsonObject& e : run.ofType(QStringLiteral("reachability"))) {
            audited << e.value(QStringLiteral("step")).toString();
            const QJsonArray faults = e.value(QStringLiteral("faults")).toArray();
            QVERIFY2(faults.isEmpty(), qPrintable(e.value(QStringLiteral("step")).toString() + QStringLiteral(": ") +
                                                  QString::fromUtf8(QJsonDocument(faults).toJson(QJsonDocument::Compact))));
        }
        // And every text shown lies in its box (tour_texts_run walks the
        // widest languages).
        for (const QJsonObject& e : run.ofType(QStringLiteral("text_fit"))) {
            const QJsonArray faults = e.value(QStringLiteral("faults")).toArray();
            QVERIFY2(faults.isEmpty(), qPrintable(e.value(QStringLiteral("step")).toString() + QStringLiteral(": ") +
                                                  QString::fromUtf8(QJsonDocument(faults).toJson(QJsonDocument::Compact))));
        }
        for (const QString& step : shown) {
            QVERIFY2(audited.contains(step), qPrintable(step));
            QVERIFY2(pictures.contains(step), qPrintable(step));
        }
        // Each picture shows the state its step names.
        for (const QJsonObject& e : run.ofType(QStringLiteral("tour_state")))
            QVERIFY2(e.value(QStringLiteral("reached")).toBool(),
                     qPrintable(e.value(QStringLiteral("step")).toString() + QStringLiteral(": ") + e.value(QStringLiteral("state")).toString()));
        if (!mapStyle.isEmpty()) {
            QStringList styles;
            for (const QJsonObject& e : run.ofType(QStringLiteral("map_style")))
                styles << e.value(QStringLiteral("style")).toString();
            QVERIFY2(styles.contains(mapStyle), qPrintable(styles.join(QLatin1Char(','))));
        }
        if (mapButtons) {
            QVERIFY(!run.ofType(QStringLiteral("event"), QStringLiteral("zoom_out_circle")).isEmpty());
            QVERIFY(!run.ofType(QStringLiteral("event"), QStringLiteral("map_view_change_icon")).isEmpty());
            // The mosque button fetched the loopback data set and a pin was tapped.
            QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("mosques_icon")).size(), 1);
            QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("mosque_tap")).size(), 1);
            QVERIFY(run.ofType(QStringLiteral("map_tap")).first().value(QStringLiteral("id")).toString().startsWith(QStringLiteral("mosque:")));
        }
    }
};

QTEST_GUILESS_MAIN(TestMapRun)
#include "tst_map_run.moc"
