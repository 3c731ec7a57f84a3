// The compass as a user meets it, end to end in the host: without a position
// nothing is declared found; a failing heading sensor shows on the compass
// page; a magnet brought close shows the interference toast (in the user's
// language) and a strong one opens the calibration page.
#include "tests/support/host_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <QRectF>
#include <QTest>

using namespace zenvoro::testing;

namespace {
QStringList setting(const QString& nameValue) { return {QStringLiteral("--set"), nameValue}; }
// Tracking and notifications answered on an earlier start: the first-run
// pages go on without a system prompt to wait for.
QStringList decidedBefore() { return setting(QStringLiteral("tracking=denied")) + setting(QStringLiteral("notification_permission=granted")); }

QStringList socketOf(const QString& tag)
{
    return setting(QStringLiteral("watch_socket=zenvoro-test-compass-%1-%2").arg(tag).arg(QCoreApplication::applicationPid()));
}

QStringList paramNames(const QJsonObject& event)
{
    QStringList names;
    for (const QJsonValue& v : event.value(QStringLiteral("order")).toArray())
        names << v.toString();
    return names;
}
} // namespace

class TestCompassRun : public QObject {
    Q_OBJECT
private slots:
    // Facing north, where the Kaaba mark would sit at the start position.
    // Refused permission keeps the app on the location pages; a device still
    // finding its position shows the main screen without one.
    void withoutPositionNothingIsFound_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("atHome");
        QTest::newRow("denied") << QStringList{"location_permission=denied", "location_prompt=deny"} << 1 << false;
        QTest::newRow("denied for good") << QStringList{"location_permission=denied_forever", "location_prompt=deny_forever"} << 1
                                         << false;
        QTest::newRow("before the first fix, compass") << QStringList{"fix_delay=60000"} << 1 << true;
        QTest::newRow("before the first fix, map") << QStringList{"fix_delay=60000"} << 0 << true;
    }
    void withoutPositionNothingIsFound()
    {
        QFETCH(QStringList, settings);
        QFETCH(int, page);
        QFETCH(bool, atHome);
        ZENVORO_HOST_CASE(host);
        // Refused access keeps the app off the main screen for good: the
        // run looks for 8 s. Else it ends a while after the page has shown.
        QStringList args{QStringLiteral("--heading"), QStringLiteral("0")};
        if (atHome)
            args << QStringLiteral("--exit-on") << (page == 1 ? QStringLiteral("name=screen_view_compass") : QStringLiteral("name=screen_view_map"))
                 << QStringLiteral("--exit-linger") << QStringLiteral("2000") << QStringLiteral("--exit-after") << QStringLiteral("60000");
        else
            args << QStringLiteral("--exit-after") << QStringLiteral("8000");
        for (const QString& s : settings)
            args << setting(s);
        args << setting(QStringLiteral("page=%1").arg(page)) << decidedBefore() << socketOf(QStringLiteral("nofix"));
        const HostRun run = host.run(args, 90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.state.value(QStringLiteral("hasPosition")).toBool(true), false);
        QCOMPARE(run.state.value(QStringLiteral("found")).toBool(true), false);
        QVERIFY(run.ofType(QStringLiteral("event"), QStringLiteral("qibla_found")).isEmpty());
        QVERIFY(run.ofType(QStringLiteral("haptic")).isEmpty());
        const QJsonObject shell = run.state.value(QStringLiteral("shell")).toObject();
        QCOMPARE(shell.value(QStringLiteral("isHomeMounted")).toBool(), atHome);
        if (atHome) {
            QCOMPARE(shell.value(QStringLiteral("currentIndex")).toInt(), page);
            if (page == 1) {
                const QJsonObject compass = run.state.value(QStringLiteral("compassPage")).toObject();
                QCOMPARE(compass.value(QStringLiteral("hasPosition")).toBool(true), false);
                QCOMPARE(compass.value(QStringLiteral("degreeText")).toString(), QString());
            }
        }
    }

    // The compass page in the light and the dark look and right to left:
    // the design tiles, the chosen one's tick among them, lie wholly above
    // the floating menu.
    void designsClearOfTheMenu_data()
    {
        QTest::addColumn<QString>("look");
        QTest::newRow("light") << QStringLiteral("dark=0");
        QTest::newRow("dark") << QStringLiteral("dark=1");
        QTest::newRow("ar") << QStringLiteral("languages=ar");
    }
    void designsClearOfTheMenu()
    {
        QFETCH(QString, look);
        ZENVORO_HOST_CASE(host);
        QStringList args{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"), QStringLiteral("10"),
                         QStringLiteral("--exit-on"), QStringLiteral("name=screen_view_compass"), QStringLiteral("--exit-linger"),
                         QStringLiteral("1500"), QStringLiteral("--exit-after"), QStringLiteral("60000")};
        args << setting(QStringLiteral("page=1")) << setting(look) << decidedBefore() << socketOf(QStringLiteral("tiles-") + QString::fromLatin1(QTest::currentDataTag()))
             << setting(QStringLiteral("items=floatingMenuBar,designTile0,designTile1,tileDone"))
             << setting(QStringLiteral("ads_app_open=nofill")) << setting(QStringLiteral("ads_interstitial=nofill"))
             << setting(QStringLiteral("tap_delay=150")) << setting(QStringLiteral("calibration_choice=later"));
        const HostRun run = host.run(args, 90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QRectF menu = run.item(QStringLiteral("floatingMenuBar"));
        QVERIFY(!menu.isEmpty());
        for (const char* name : {"designTile0", "designTile1", "tileDone"}) {
            const QRectF r = run.item(QLatin1String(name));
            QVERIFY2(!r.isEmpty() && r.bottom() <= menu.top(),
                     qPrintable(QStringLiteral("%1 reaches %2, the menu starts at %3").arg(QLatin1String(name)).arg(r.bottom()).arg(menu.top())));
        }
    }

    // A failing heading sensor shows on the compass page in place of the
    // dial, until the next reading: the sensor stays silent for 3 s after
    // its error, and the run ends within them. It fails while the page
    // shows, or while the map is shown: the compass page opened afterwards,
    // for the first time or again, shows the error in place of a dial that
    // would stand north-up or where it was left, as if read.
    void sensorErrorShowsOnTheCompassPage_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("exitOn");
        QTest::addColumn<bool>("whileHidden");
        QTest::newRow("while shown") << QStringList{"page=1", "compass_error=screen_view_compass+500"}
                                     << "type=sensor_error,sensor=compass" << false;
        const QString opened = QStringLiteral("type=user_tap,target=menuItem_compass");
        QTest::newRow("before the first visit") << QStringList{"page=0", "compass_error=screen_view_map+1000",
                                                               "tap=menuItem_compass@screen_view_map+1500"}
                                                << opened << true;
        QTest::newRow("while away") << QStringList{"page=1", "compass_error=screen_view_compass+1500",
                                                   "tap=menuItem_map@screen_view_compass+1000,menuItem_compass@screen_view_compass+2000"}
                                    << opened << true;
    }
    void sensorErrorShowsOnTheCompassPage()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, exitOn);
        QFETCH(bool, whileHidden);
        ZENVORO_HOST_CASE(host);
        QStringList args{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"), QStringLiteral("10"),
                         QStringLiteral("--exit-on"), exitOn, QStringLiteral("--exit-linger"), QStringLiteral("800"),
                         QStringLiteral("--exit-after"), QStringLiteral("60000")};
        for (const QString& s : settings)
            args << setting(s);
        args << decidedBefore() << setting(QStringLiteral("ads_app_open=nofill")) << setting(QStringLiteral("ads_interstitial=nofill"))
             << socketOf(QStringLiteral("err-%1").arg(qHash(QString::fromLatin1(QTest::currentDataTag()))));
        const HostRun run = host.run(args, 90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const auto errors = run.ofType(QStringLiteral("sensor_error"));
        QCOMPARE(errors.size(), 1);
        if (whileHidden) {
            QList<QJsonObject> opens;
            for (const QJsonObject& t : run.ofType(QStringLiteral("user_tap")))
                if (t.value(QStringLiteral("target")).toString() == QLatin1String("menuItem_compass"))
                    opens << t;
            QCOMPARE(opens.size(), 1);
            QVERIFY2(errors[0].value(QStringLiteral("t")).toInteger() < opens[0].value(QStringLiteral("t")).toInteger(),
                     "the sensor failed after the compass page was opened");
        }
        QCOMPARE(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(), 1);
        const QJsonObject compass = run.state.value(QStringLiteral("compassPage")).toObject();
        QCOMPARE(compass.value(QStringLiteral("hasError")).toBool(), true);
        QCOMPARE(compass.value(QStringLiteral("errorText")).toString(),
                 QStringLiteral("Error reading heading: the heading sensor stopped answering"));
    }

    // Facing the qibla (10 N on the Kaaba's meridian, the phone north) the
    // page says found; once the heading sensor fails, nothing says found
    // while the error stands, and its next reading (3 s on) decides again.
    void sensorErrorEndsFound_data()
    {
        QTest::addColumn<int>("lingerMs");
        QTest::addColumn<bool>("found");
        QTest::newRow("while the error stands") << 800 << false;
        QTest::newRow("after the next reading") << 4500 << true;
    }
    void sensorErrorEndsFound()
    {
        QFETCH(int, lingerMs);
        QFETCH(bool, found);
        ZENVORO_HOST_CASE(host);
        QStringList args{QStringLiteral("--location"), QStringLiteral("10,39.83"), QStringLiteral("--heading"), QStringLiteral("0"),
                         QStringLiteral("--exit-on"), QStringLiteral("type=sensor_error,sensor=compass"), QStringLiteral("--exit-linger"),
                         QString::number(lingerMs), QStringLiteral("--exit-after"), QStringLiteral("60000")};
        args << setting(QStringLiteral("page=1")) << setting(QStringLiteral("compass_error=qibla_found+1000"))
             << setting(QStringLiteral("items=qiblaFoundNotice")) << decidedBefore() << setting(QStringLiteral("ads_app_open=nofill"))
             << setting(QStringLiteral("ads_interstitial=nofill")) << socketOf(QStringLiteral("errfound-%1").arg(lingerMs));
        const HostRun run = host.run(args, 90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.ofType(QStringLiteral("sensor_error")).size(), 1);
        QVERIFY(!run.ofType(QStringLiteral("event"), QStringLiteral("qibla_found")).isEmpty());
        QCOMPARE(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(), 1);
        const QJsonObject compass = run.state.value(QStringLiteral("compassPage")).toObject();
        QCOMPARE(compass.value(QStringLiteral("hasError")).toBool(), !found);
        QCOMPARE(compass.value(QStringLiteral("found")).toBool(!found), found);
        QCOMPARE(compass.value(QStringLiteral("arrowActive")).toBool(!found), found);
        QCOMPARE(run.state.value(QStringLiteral("found")).toBool(!found), found);
        QCOMPARE(!run.item(QStringLiteral("qiblaFoundNotice")).isEmpty(), found);
    }

    // The heading sensor fails on the map, facing the qibla from Istanbul
    // (151.6 degrees) and then turned 4 degrees away, whether or not the
    // compass page was opened before: while the sensor is silent (3 s)
    // nothing says found (the map's pill has no reading to show, its line
    // eases away from the found green), and its next reading, 4 degrees off,
    // is judged afresh: not found (that needs 3 degrees), no second found
    // event, and the pill says which way to turn.
    void sensorErrorEndsFoundOnTheMap_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<int>("lingerMs"); // after the error
        QTest::addColumn<bool>("silent");  // no reading since the error
        const QStringList mapOnly{"page=0", "heading_script=151.6@0,151.6@9000,155.6@9500"};
        const QStringList compassFirst{"page=1", "tap=menuItem_map@8000", "heading_script=151.6@0,151.6@10500,155.6@11000"};
        QTest::newRow("map only, while silent") << mapOnly << 1800 << true;
        QTest::newRow("map only, read again") << mapOnly << 4500 << false;
        QTest::newRow("compass first, while silent") << compassFirst << 1800 << true;
        QTest::newRow("compass first, read again") << compassFirst << 4500 << false;
    }
    void sensorErrorEndsFoundOnTheMap()
    {
        QFETCH(QStringList, settings);
        QFETCH(int, lingerMs);
        QFETCH(bool, silent);
        ZENVORO_HOST_CASE(host);
        QStringList args{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"), QStringLiteral("151.6"),
                         QStringLiteral("--exit-on"), QStringLiteral("type=sensor_error,sensor=compass"), QStringLiteral("--exit-linger"),
                         QString::number(lingerMs), QStringLiteral("--exit-after"), QStringLiteral("60000")};
        for (const QString& s : settings)
            args << setting(s);
        args << setting(QStringLiteral("compass_error=10000")) << decidedBefore() << setting(QStringLiteral("ads_app_open=nofill"))
             << setting(QStringLiteral("ads_interstitial=nofill"))
             << socketOf(QStringLiteral("mapfound-%1").arg(qHash(QString::fromLatin1(QTest::currentDataTag()))));
        const HostRun run = host.run(args, 90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QByteArray dump = QJsonDocument(run.state).toJson(QJsonDocument::Compact);
        QCOMPARE(run.ofType(QStringLiteral("sensor_error")).size(), 1);
        // Found on the map before the failure, once.
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("qibla_found")).size(), 1);
        QCOMPARE(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(), 0);
        QVERIFY2(!run.state.value(QStringLiteral("found")).toBool(true), dump.constData());
        const QJsonObject map = run.state.value(QStringLiteral("map")).toObject();
        const QJsonObject line = map.value(QStringLiteral("qiblaLine")).toObject();
        QVERIFY2(!line.value(QStringLiteral("found")).toBool(true), dump.constData());
        if (silent) {
            QVERIFY2(map.value(QStringLiteral("turnHint")).isNull(), dump.constData());
            QVERIFY2(line.value(QStringLiteral("state")).toString() != QLatin1String("aligned"), dump.constData());
        } else {
            QCOMPARE(map.value(QStringLiteral("turnHint")).toInt(), -4);
        }
        if (run.state.contains(QStringLiteral("compassPage")))
            QVERIFY(!run.state.value(QStringLiteral("compassPage")).toObject().value(QStringLiteral("found")).toBool(true));
    }

    // A phone without a compass, where the qibla lies due north (10 N on
    // the Kaaba's meridian): with no heading the phone faces nothing, so
    // the fixed arrow stays unlit and nothing is found, on the compass page
    // and on the map.
    void noCompassFindsNothing_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("compass") << 1;
        QTest::newRow("map") << 0;
    }
    void noCompassFindsNothing()
    {
        QFETCH(int, page);
        ZENVORO_HOST_CASE(host);
        QStringList args{QStringLiteral("--location"), QStringLiteral("10,39.83"), QStringLiteral("--exit-on"),
                         page == 1 ? QStringLiteral("name=screen_view_compass") : QStringLiteral("name=screen_view_map"),
                         QStringLiteral("--exit-linger"), QStringLiteral("1500"), QStringLiteral("--exit-after"), QStringLiteral("60000")};
        args << setting(QStringLiteral("page=%1").arg(page)) << setting(QStringLiteral("compass=none")) << decidedBefore()
             << setting(QStringLiteral("ads_app_open=nofill")) << setting(QStringLiteral("ads_interstitial=nofill"))
             << socketOf(QStringLiteral("nocompass-%1").arg(page));
        const HostRun run = host.run(args, 90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(), page);
        QCOMPARE(run.state.value(QStringLiteral("found")).toBool(true), false);
        QVERIFY(run.ofType(QStringLiteral("event"), QStringLiteral("qibla_found")).isEmpty());
        QVERIFY(run.ofType(QStringLiteral("haptic")).isEmpty());
        if (page == 1) {
            const QJsonObject compass = run.state.value(QStringLiteral("compassPage")).toObject();
            // The qibla lies within the arrow's band of north.
            const QString degrees = compass.value(QStringLiteral("degreeText")).toString();
            const double bearing = degrees.left(degrees.size() - 1).toDouble();
            QVERIFY2(std::min(bearing, 360 - bearing) < 2, qPrintable(degrees));
            // Just west of north (359.98): it reads as north, never "360.0°".
            QCOMPARE(degrees, QStringLiteral("0.0\u00B0"));
            QCOMPARE(compass.value(QStringLiteral("arrowActive")).toBool(true), false);
        } else {
            const QJsonObject line = run.state.value(QStringLiteral("map")).toObject().value(QStringLiteral("qiblaLine")).toObject();
            QCOMPARE(line.value(QStringLiteral("found")).toBool(true), false);
            QCOMPARE(line.value(QStringLiteral("state")).toString(), QStringLiteral("away"));
        }
    }

    // A magnet comes close once the quiet field has been learnt. Before it
    // does, the app is detached and at once resumed: the checks go on.
    void magnetShowsTheToastInArabic()
    {
        ZENVORO_REQUIRE_HOST();
        // Ends once the interference is reported (the toast is up by then).
        const HostRun run = magnetRun(QStringLiteral("magnet"), QStringLiteral("name=compass_anomaly,params.type=magnetic_interference"),
                                      setting(QStringLiteral("languages=ar-SA")) +
                                          setting(QStringLiteral("lifecycle=detach@screen_view_compass#1+1000,"
                                                                 "resume@screen_view_compass#1+1100")));
        QVERIFY2(run.ok(), run.failure().constData());
        QStringList lifecycle;
        for (const QJsonObject& e : run.ofType(QStringLiteral("lifecycle")))
            lifecycle << e.value(QStringLiteral("state")).toString();
        QVERIFY2(lifecycle.contains(QStringLiteral("detached")), qPrintable(lifecycle.join(QLatin1Char(' '))));
        const QJsonObject magnetism = run.state.value(QStringLiteral("magnetism")).toObject();
        QVERIFY2(magnetism.value(QStringLiteral("toastsShown")).toInt() >= 1, run.output.constData());
        const QString text = magnetism.value(QStringLiteral("lastToastText")).toString();
        QVERIFY2(text.startsWith(QChar(0x202B)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("تداخل مغناطيسي")), qPrintable(text));
        QCOMPARE(magnetism.value(QStringLiteral("lastToastRightToLeft")).toBool(), true);
        QCOMPARE(magnetism.value(QStringLiteral("anomalyScreenShown")).toBool(), false);

        // The report of it, its parameters in their order.
        QList<QJsonObject> reports;
        for (const QJsonObject& e : run.ofType(QStringLiteral("event"), QStringLiteral("compass_anomaly")))
            if (e.value(QStringLiteral("params")).toObject().value(QStringLiteral("type")).toString() ==
                QLatin1String("magnetic_interference"))
                reports << e;
        QCOMPARE(reports.size(), 1);
        QCOMPARE(paramNames(reports.first()),
                 (QStringList{QStringLiteral("type"), QStringLiteral("mag_field_ut"), QStringLiteral("interference"),
                              QStringLiteral("seq")}));
    }

    void strongMagnetOpensTheCalibrationPage()
    {
        ZENVORO_REQUIRE_HOST();
        const HostRun run = magnetRun(QStringLiteral("strong_magnet"), QStringLiteral("type=screen_view,screen_name=/calibrateinapp"));
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.state.value(QStringLiteral("magnetism")).toObject().value(QStringLiteral("anomalyScreenShown")).toBool(), true);
        const QJsonArray routes = run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("routes")).toArray();
        QVERIFY2(routes.contains(QJsonValue(QStringLiteral("/calibrateinapp"))),
                 QJsonDocument(routes).toJson().constData());
    }

private:
    // Standing in Istanbul, facing away from the qibla (the found state would
    // pause the magnetometer), on the compass page, until the events line
    // `exitOn` (at most 60 s). The first-run pages are passed quickly: the
    // magnet comes 15 s after the app starts listening to the field.
    static HostRun magnetRun(const QString& profile, const QString& exitOn, const QStringList& extra = {})
    {
        const HostCase host;
        QStringList args{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"),
                         QStringLiteral("10"), QStringLiteral("--exit-on"), exitOn, QStringLiteral("--exit-after"), QStringLiteral("60000")};
        args << setting(QStringLiteral("page=1")) << setting(QStringLiteral("magnet=") + profile) << extra << socketOf(profile)
             << setting(QStringLiteral("tap_delay=150")) << setting(QStringLiteral("calibration_choice=later"));
        return host.run(args, 90000);
    }
};

QTEST_GUILESS_MAIN(TestCompassRun)
#include "tst_compass_run.moc"
