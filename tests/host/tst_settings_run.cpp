// The settings page in the running app, as a finger meets it: its sheets lie
// over the floating menu and the banner row, and every choice in them takes
// its tap.
#include "tests/support/host_process.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro::testing;

class TestSettingsRun : public QObject {
    Q_OBJECT
private slots:
    // The last marker style sits low in the sheet, where the menu and the
    // banner row lie on the page below: the tap chooses the style and the
    // settings page stays.
    void lastMarkerStyleTakesItsTap()
    {
        const QString bin = builtBinary();
        if (bin.isEmpty())
            QSKIP("host binary not built");
        QTemporaryDir dir;
        const QString socket = QStringLiteral("watch_socket=zenvoro-test-settings%1").arg(QCoreApplication::applicationPid());
        // A data dir past the first run, then a later start in which a person
        // opens the sheet and taps the last style.
        const HostRun first = runHost(bin, dir.path(),
                                      {QStringLiteral("--set"), socket, QStringLiteral("--set"), QStringLiteral("tap_delay=150"),
                                       QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                       QStringLiteral("--exit-after"), QStringLiteral("12000")});
        QVERIFY2(!first.crashed && first.exitCode == 0, first.output.constData());
        const HostRun run = runHost(bin, dir.path(),
                                    {QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"),
                                     QStringLiteral("ads_interstitial=nofill"), QStringLiteral("--set"), socket,
                                     QStringLiteral("--set"),
                                     QStringLiteral("tap=menuItem_settings@3000,settingsRow_marker@4500,markerTile12@6000"),
                                     QStringLiteral("--exit-on"), QStringLiteral("name=marker_style_select"),
                                     QStringLiteral("--exit-after"), QStringLiteral("9000")});
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        QStringList taps;
        for (const QJsonObject& t : run.ofType(QStringLiteral("user_tap")))
            taps << t.value(QStringLiteral("target")).toString();
        QVERIFY2(taps.contains(QStringLiteral("markerTile12")), qPrintable(taps.join(QLatin1Char(' '))));
        const auto chosen = run.ofType(QStringLiteral("event"), QStringLiteral("marker_style_select"));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0].value(QStringLiteral("params")).toObject().value(QStringLiteral("style")).toInt(), 12);
        QCOMPARE(run.state.value(QStringLiteral("map")).toObject().value(QStringLiteral("markerStyle")).toInt(), 12);
        QCOMPARE(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(), 3);
    }
};

QTEST_GUILESS_MAIN(TestSettingsRun)
#include "tst_settings_run.moc"
