// The map in the running app: it opens on the map page with its native view,
// follows the simulated heading to the qibla, and the tour shows the map's
// screens while the theme change reaches the native map's style.
#include "tests/support/host_process.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro::testing;

class TestMapRun : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheMapTurnedToTheQibla()
    {
        const QString bin = builtBinary();
        if (bin.isEmpty())
            QSKIP("host binary not built");
        QTemporaryDir dir;
        const HostRun run = runHost(bin, dir.path(),
                                    {QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"),
                                     QStringLiteral("151.62"), QStringLiteral("--set"),
                                     QStringLiteral("watch_socket=zenvoro-test-map%1").arg(QCoreApplication::applicationPid()),
                                     QStringLiteral("--exit-after"), QStringLiteral("8000"),
                                     // a fresh data dir: the first-run pages first, looked at briefly
                                     QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                                     QStringLiteral("calibration_choice=later")});
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        const QJsonObject map = run.state.value(QStringLiteral("map")).toObject();
        QVERIFY(map.value(QStringLiteral("hasNativeView")).toBool());
        const QJsonObject camera = map.value(QStringLiteral("camera")).toObject();
        QVERIFY(qAbs(camera.value(QStringLiteral("latitude")).toDouble() - 41.0082) < 1e-3);
        QCOMPARE(camera.value(QStringLiteral("zoom")).toDouble(), 18.0);
        QVERIFY(qAbs(camera.value(QStringLiteral("bearing")).toDouble() - 151.62) < 1.0);
        const QJsonObject line = map.value(QStringLiteral("qiblaLine")).toObject();
        QCOMPARE(line.value(QStringLiteral("state")).toString(), QStringLiteral("found"));
        QCOMPARE(line.value(QStringLiteral("color")).toString(), QStringLiteral("#ff4e9f75"));
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("qibla_found")).size(), 1);
        // The start experience is reported, and the map took its style.
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("ob_mode_selected")).size(), 1);
        QVERIFY(!run.ofType(QStringLiteral("map_style")).isEmpty());
        QCOMPARE(run.ofType(QStringLiteral("map_style")).first().value(QStringLiteral("style")).toString(), QStringLiteral("light"));
    }

    void refusedTurnsLeaveTheCameraAsItWas()
    {
        const QString bin = builtBinary();
        if (bin.isEmpty())
            QSKIP("host binary not built");
        QTemporaryDir dir;
        const HostRun run = runHost(bin, dir.path(),
                                    {QStringLiteral("--heading"), QStringLiteral("90"), QStringLiteral("--set"),
                                     QStringLiteral("map_refuse_heading=1"), QStringLiteral("--set"),
                                     QStringLiteral("watch_socket=zenvoro-test-mapr%1").arg(QCoreApplication::applicationPid()),
                                     QStringLiteral("--exit-after"), QStringLiteral("6000"), QStringLiteral("--set"),
                                     QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later")});
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        const QJsonObject map = run.state.value(QStringLiteral("map")).toObject();
        // No turn was taken, so none is recorded as applied.
        QCOMPARE(map.value(QStringLiteral("camera")).toObject().value(QStringLiteral("bearing")).toDouble(), 0.0);
        QVERIFY(map.value(QStringLiteral("qiblaLine")).toObject().value(QStringLiteral("state")).toString() != QLatin1String("found"));
    }

    // The zoom button zooms out: the map then counts as zoomed out (its face
    // turns to the zoomed-out picture and the turn pill shows), although the
    // camera's animation passes through zoomed-in frames on its way.
    void zoomButtonZoomsOutAndShowsTheTurnPill()
    {
        const QString bin = builtBinary();
        if (bin.isEmpty())
            QSKIP("host binary not built");
        QTemporaryDir dir;
        const HostRun run = runHost(bin, dir.path(),
                                    {QStringLiteral("--heading"), QStringLiteral("90"), QStringLiteral("--set"), QStringLiteral("page=0"),
                                     QStringLiteral("--set"), QStringLiteral("tap=mapZoomButtonArea@6000"), QStringLiteral("--set"),
                                     QStringLiteral("watch_socket=zenvoro-test-mapz%1").arg(QCoreApplication::applicationPid()),
                                     QStringLiteral("--exit-on"), QStringLiteral("name=zoom_out_circle"), QStringLiteral("--exit-after"),
                                     QStringLiteral("15000"), QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                                     QStringLiteral("calibration_choice=later"), QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"),
                                     QStringLiteral("--set"), QStringLiteral("ads_interstitial=nofill")});
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("zoom_out_circle")).size(), 1);
        const QJsonObject map = run.state.value(QStringLiteral("map")).toObject();
        QVERIFY(map.value(QStringLiteral("camera")).toObject().value(QStringLiteral("zoom")).toDouble() <= 10);
        QVERIFY2(!map.value(QStringLiteral("zoomedIn")).toBool(), run.output.constData());
        QVERIFY(map.value(QStringLiteral("turnPillShown")).toBool());
    }

    void tourShowsTheMapMosquesAndTheDarkStyle()
    {
        const QString bin = builtBinary();
        if (bin.isEmpty())
            QSKIP("host binary not built");
        QTemporaryDir dir;
        const QString tour = dir.filePath(QStringLiteral("tour"));
        const HostRun run = runHost(bin, dir.path(),
                                    {QStringLiteral("--tour"), tour, QStringLiteral("--set"), QStringLiteral("mosques=demo"),
                                     QStringLiteral("--set"),
                                     QStringLiteral("watch_socket=zenvoro-test-mapt%1").arg(QCoreApplication::applicationPid())},
                                    180000);
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        const QStringList shots = QDir(tour).entryList({QStringLiteral("*.png")});
        for (const char* name : {"map-qibla-found", "map-turned-away", "map-zoomed-out", "map-satellite", "map-mosques", "dark-map"})
            QVERIFY2(!shots.filter(QString::fromLatin1(name)).isEmpty(), name);
        QStringList styles;
        for (const QJsonObject& e : run.ofType(QStringLiteral("map_style")))
            styles << e.value(QStringLiteral("style")).toString();
        QVERIFY2(styles.contains(QStringLiteral("dark")), qPrintable(styles.join(QLatin1Char(','))));
        QVERIFY(!run.ofType(QStringLiteral("event"), QStringLiteral("zoom_out_circle")).isEmpty());
        QVERIFY(!run.ofType(QStringLiteral("event"), QStringLiteral("map_view_change_icon")).isEmpty());
        // The mosque button fetched the loopback data set and a pin was tapped.
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("mosques_icon")).size(), 1);
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("mosque_tap")).size(), 1);
        QVERIFY(run.ofType(QStringLiteral("map_tap")).first().value(QStringLiteral("id")).toString().startsWith(QStringLiteral("mosque:")));
        // Every page and sheet of the tour, in light, dark and right to left:
        // each control a person sees lies in the window and takes its taps.
        QStringList audited;
        for (const QJsonObject& e : run.ofType(QStringLiteral("reachability"))) {
            audited << e.value(QStringLiteral("step")).toString();
            const QJsonArray faults = e.value(QStringLiteral("faults")).toArray();
            QVERIFY2(faults.isEmpty(), qPrintable(e.value(QStringLiteral("step")).toString() + QStringLiteral(": ") +
                                                  QString::fromUtf8(QJsonDocument(faults).toJson(QJsonDocument::Compact))));
        }
        for (const char* step : {"settings-marker-sheet", "settings-language-picker", "dark-settings", "dark-settings-marker-sheet",
                                 "dark-settings-language-picker", "rtl-settings", "rtl-settings-marker-sheet",
                                 "rtl-settings-language-picker", "compass", "dark-compass", "rtl-compass", "map", "dark-map", "ar"})
            QVERIFY2(audited.contains(QString::fromLatin1(step)), step);
    }
};

QTEST_GUILESS_MAIN(TestMapRun)
#include "tst_map_run.moc"
