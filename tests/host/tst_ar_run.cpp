// The AR page in the running app, as a user meets it: the camera view with
// the synthetic camera and the heading controller facing the qibla, the
// camera refusal that leaves for the compass page, and a device without a
// compass. Checked through the events file and the state dump.
#include "tests/support/host_process.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

using namespace zenvoro::testing;

namespace {
// Ends after the frame that follows the events line `exitOn` (a condition as
// --exit-on takes it), or at 60 s.
HostRun runAr(const QStringList& extra, const QString& exitOn)
{
    const HostCase host;
    QStringList args{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--set"),
                     QStringLiteral("page=4"), QStringLiteral("--set"),
                     QStringLiteral("watch_socket=zenvoro-ar-%1-%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->bounded(1000000)),
                     QStringLiteral("--exit-on"), exitOn, QStringLiteral("--exit-after"), QStringLiteral("60000"),
                     // a fresh data dir: the first-run pages first, looked at briefly
                     QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                     QStringLiteral("calibration_choice=later"),
                     // tracking decided before: no start-up prompt to wait for
                     QStringLiteral("--set"), QStringLiteral("tracking=denied")};
    args << extra;
    return host.run(args, 90000);
}

// "NAME at LEFT..RIGHT x TOP..BOTTOM", for messages on where items lie.
QString where(const char* name, const QRectF& r)
{
    return QStringLiteral("%1 at %2..%3 x %4..%5").arg(QLatin1String(name)).arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom());
}

// With --set items naming them: the item `box` lies in the window, clear of
// the item `other` (when given), and holds its text `text` whole (not cut).
void verifyClearAndWhole(const HostRun& run, const char* box, const char* text, const char* other = nullptr)
{
    const QRectF b = run.item(QLatin1String(box));
    const QRectF t = run.item(QLatin1String(text));
    QVERIFY2(!b.isEmpty() && !t.isEmpty(), qPrintable(QStringLiteral("%1 or %2 not shown").arg(QLatin1String(box), QLatin1String(text))));
    QVERIFY2(b.left() >= 0 && b.right() <= run.windowWidth(), qPrintable(where(box, b)));
    if (other) {
        const QRectF o = run.item(QLatin1String(other));
        QVERIFY2(!o.isEmpty(), qPrintable(QStringLiteral("%1 not shown").arg(QLatin1String(other))));
        QVERIFY2(!b.intersects(o), qPrintable(where(box, b) + QStringLiteral(", ") + where(other, o)));
    }
    QVERIFY2(b.contains(t), qPrintable(where(text, t) + QStringLiteral(", ") + where(box, b)));
    QVERIFY2(!run.truncated(QLatin1String(text)), text);
}

QStringList arEvents(const HostRun& run)
{
    QStringList names;
    for (const QJsonObject& e : run.ofType(QStringLiteral("event")))
        if (e.value(QStringLiteral("name")).toString().startsWith(QLatin1String("ar_")))
            names << e.value(QStringLiteral("name")).toString();
    return names;
}
} // namespace

class TestArRun : public QObject {
    Q_OBJECT
private slots:
    void cameraViewFacingTheQibla()
    {
        ZENVORO_REQUIRE_HOST();
        const HostRun run = runAr({QStringLiteral("--heading"), QStringLiteral("151.6")}, QStringLiteral("name=ar_qibla_aligned"));
        QVERIFY2(run.ok(), run.failure().constData());
        // The views load without a QML warning.
        QVERIFY2(!run.output.contains("/organisms/ar/") && !run.output.contains("ArQiblaView.qml"), run.output.constData());
        const QStringList names = arEvents(run);
        QVERIFY2(names.mid(0, 2) == (QStringList{QStringLiteral("ar_entry_tapped"), QStringLiteral("ar_capability")}),
                 qPrintable(names.join(QLatin1Char(' '))));
        QVERIFY(names.contains(QStringLiteral("ar_session_start")));
        QCOMPARE(names.count(QStringLiteral("ar_qibla_aligned")), 1);
        QVERIFY(!names.contains(QStringLiteral("ar_permission_result"))); // both already granted
        QCOMPARE(run.ofType(QStringLiteral("camera_open")).size(), 1);
        const QJsonObject view = run.state.value(QStringLiteral("arCameraView")).toObject();
        QCOMPARE(view.value(QStringLiteral("phase")).toInt(), 1);
        QVERIFY(view.value(QStringLiteral("cameraReady")).toBool());
        QVERIFY(view.value(QStringLiteral("aligned")).toBool());
        QCOMPARE(view.value(QStringLiteral("qiblaText")).toString(), QStringLiteral("151.6\u00B0"));
        // Every event of the visit shares one stream.
        QSet<QString> streams;
        for (const QJsonObject& e : run.ofType(QStringLiteral("event")))
            if (e.value(QStringLiteral("name")).toString().startsWith(QLatin1String("ar_")))
                streams.insert(e.value(QStringLiteral("params")).toObject().value(QStringLiteral("stream_id")).toString());
        QCOMPARE(streams.size(), 1);
    }

    // The first visit's intro plays its animation page (the web engine may
    // take some seconds to start; the run ends as the page plays).
    void firstVisitIntroPlaysItsAnimation()
    {
        ZENVORO_REQUIRE_HOST();
        const HostRun run = runAr({}, QStringLiteral("type=log,line=[AR] intro animation playing"));
        QVERIFY2(run.ok(), run.failure().constData());
        const QJsonObject page = run.state.value(QStringLiteral("arPage")).toObject();
        QVERIFY(page.value(QStringLiteral("showIntro")).toBool());
        QVERIFY2(page.value(QStringLiteral("introCardPlaying")).toBool(), run.output.constData());
    }

    // In Arabic and Persian the camera view's right-hand controls (the mode
    // rail, the palette and full-AR buttons where offered) stay at the right
    // edge while the rest of the app is mirrored.
    void rightHandControlsStayRightInRightToLeft_data() { rightToLeftLanguageRows(); }
    void rightHandControlsStayRightInRightToLeft()
    {
        QFETCH(QString, language);
        ZENVORO_REQUIRE_HOST();
        const HostRun run = runAr({QStringLiteral("--heading"), QStringLiteral("151.6"), QStringLiteral("--set"),
                                   QStringLiteral("languages=") + language, QStringLiteral("--set"),
                                   QStringLiteral("items=arModeRail,arPaletteButton,arEnterFullArButton"),
                                   // the page may align while the main screen still fades over to it
                                   QStringLiteral("--exit-linger"), QStringLiteral("600")},
                                  QStringLiteral("name=ar_qibla_aligned"));
        QVERIFY2(run.ok(), run.failure().constData());
        const double width = run.windowWidth();
        QVERIFY2(!run.item(QStringLiteral("arModeRail")).isEmpty(), "no mode rail shown");
        for (const char* name : {"arModeRail", "arPaletteButton", "arEnterFullArButton"}) {
            const QRectF r = run.item(QLatin1String(name));
            QVERIFY2(r.isEmpty() || (r.left() > width / 2 && r.right() <= width),
                     qPrintable(QStringLiteral("%1 at %2..%3 of %4").arg(QLatin1String(name)).arg(r.left()).arg(r.right()).arg(width)));
        }
    }

    void cameraRefusedForGoodLeavesForTheCompass()
    {
        ZENVORO_REQUIRE_HOST();
        const HostRun run = runAr({QStringLiteral("--set"), QStringLiteral("camera_permission=denied_forever")},
                                  QStringLiteral("name=ar_fallback"));
        QVERIFY2(run.ok(), run.failure().constData());
        const auto results = run.ofType(QStringLiteral("event"), QStringLiteral("ar_permission_result"));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].value(QStringLiteral("params")).toObject().value(QStringLiteral("camera")).toBool(), false);
        const auto fallback = run.ofType(QStringLiteral("event"), QStringLiteral("ar_fallback"));
        QCOMPARE(fallback[0].value(QStringLiteral("params")).toObject().value(QStringLiteral("from")).toString(),
                 QStringLiteral("permission_denied"));
        QCOMPARE(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(), 1);
        QVERIFY(run.ofType(QStringLiteral("camera_open")).isEmpty());
    }

    // The camera refused for good: its snack bar stays until dismissed, on
    // the compass page it leaves for and on every page a person goes to
    // next, in the longest language, right to left and in the dark look. It
    // lies in the window below the pages, which keep their texts (the
    // compass page's qibla degree among them) clear of it, its text whole.
    void cameraRefusalsSnackBarCoversNoPage_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("exitOn");
        QTest::addColumn<int>("page"); // the main screen's page shown at the end
        const QString refused = QStringLiteral("name=ar_fallback");
        QTest::newRow("compass") << QStringList{} << refused << 1;
        QTest::newRow("compass, fr") << QStringList{QStringLiteral("languages=fr")} << refused << 1;
        QTest::newRow("compass, ar, dark") << QStringList{QStringLiteral("languages=ar"), QStringLiteral("dark=1")} << refused << 1;
        QTest::newRow("map") << QStringList{QStringLiteral("tap=menuItem_map@ar_fallback+1500")}
                             << QStringLiteral("type=user_tap,target=menuItem_map") << 0;
        QTest::newRow("settings, fr") << QStringList{QStringLiteral("languages=fr"), QStringLiteral("tap=menuItem_settings@ar_fallback+1500")}
                                      << QStringLiteral("type=user_tap,target=menuItem_settings") << 3;
    }
    void cameraRefusalsSnackBarCoversNoPage()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, exitOn);
        QFETCH(int, page);
        // No transition ad over the compass page: the page is tapped through.
        const HostRun run = runAr(sets(settings + QStringList{QStringLiteral("camera_permission=denied_forever"), QStringLiteral("ads_interstitial=nofill"),
                                                              QStringLiteral("items=snackBar,snackBarText,snackBarAction,navigator,qiblaDegreeText")}) +
                                      QStringList{QStringLiteral("--exit-linger"), QStringLiteral("1500")},
                                  exitOn);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(), page);
        const QRectF bar = run.item(QStringLiteral("snackBar"));
        const QRectF pages = run.item(QStringLiteral("navigator"));
        QVERIFY2(!bar.isEmpty() && !pages.isEmpty(), "no snack bar shown");
        QVERIFY2(bar.top() >= pages.bottom(), qPrintable(where("snackBar", bar) + QStringLiteral(", ") + where("pages", pages)));
        QVERIFY2(!run.item(QStringLiteral("snackBarAction")).isEmpty(), "no settings action");
        verifyClearAndWhole(run, "snackBar", "snackBarText");
        verifyClearAndWhole(run, "snackBar", "snackBarAction");
        const QRectF degree = run.item(QStringLiteral("qiblaDegreeText"));
        QVERIFY2(page != 1 || !degree.isEmpty(), "the qibla degree not shown");
        QVERIFY2(page != 1 || !degree.intersects(bar), qPrintable(where("qiblaDegreeText", degree) + QStringLiteral(", ") + where("snackBar", bar)));
    }

    // Switching from the camera view to the AR scene view and back: each
    // view's ar_view_end measures its own session, with the visit's
    // parameters first and in order.
    void switchingViewsMeasuresEachSession()
    {
        ZENVORO_HOST_CASE(host);
        const QString socket = QStringLiteral("watch_socket=zenvoro-arsw-%1").arg(QCoreApplication::applicationPid());
        const QStringList common{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--set"),
                                 QStringLiteral("page=4"), QStringLiteral("--set"), QStringLiteral("ar_scene=on"),
                                 QStringLiteral("--set"), socket};
        // A first run through the first-run pages onto the AR page.
        const HostRun first = host.run(common + QStringList{QStringLiteral("--set"), QStringLiteral("tap_delay=150"),
                                                            QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                                            QStringLiteral("--exit-on"), QStringLiteral("name=ar_session_start"),
                                                            QStringLiteral("--exit-after"), QStringLiteral("20000")});
        QVERIFY2(first.ok(), first.failure().constData());
        const HostRun run = host.run(common + QStringList{QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"),
                                                          QStringLiteral("tap=arIntroButton@ar_session_start+1500,arEnterFullArButton@ar_session_start+3000,"
                                                                         "arSceneBack@ar_session_start#2+2500"),
                                                          QStringLiteral("--exit-on"), QStringLiteral("type=ar_scene,state=disposed"),
                                                          QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        // The platform's side: the camera is released before the AR scene is
        // made, and the scene disposed before the camera opens again, so the
        // two never hold the back camera together.
        QStringList platform;
        for (const QJsonObject& e : run.events) {
            const QString type = e.value(QStringLiteral("type")).toString();
            const QString state = e.value(QStringLiteral("state")).toString();
            if (type == QLatin1String("camera_open") || type == QLatin1String("camera_release"))
                platform << type;
            else if (type == QLatin1String("ar_scene") && (state == QLatin1String("created") || state == QLatin1String("disposed")))
                platform << QStringLiteral("ar_scene_") + state;
        }
        QCOMPARE(platform.mid(0, 5).join(QLatin1Char(' ')),
                 QStringLiteral("camera_open camera_release ar_scene_created ar_scene_disposed camera_open"));
        // A view's session ends before the next view's starts: the camera
        // view's, the scene's, then the camera view's again, each in turn.
        QStringList sessions;
        for (const QString& name : arEvents(run))
            if (name == QLatin1String("ar_session_start") || name == QLatin1String("ar_view_end"))
                sessions << name;
        QVERIFY2(sessions.size() >= 4, qPrintable(sessions.join(QLatin1Char(' '))));
        for (int i = 0; i < sessions.size(); ++i)
            QVERIFY2(sessions[i] == (i % 2 ? QLatin1String("ar_view_end") : QLatin1String("ar_session_start")),
                     qPrintable(sessions.join(QLatin1Char(' '))));
        // The n-th view's end measures from the n-th session start (the
        // events file's clock, within a margin), not from the newer view's.
        const auto starts = run.ofType(QStringLiteral("event"), QStringLiteral("ar_session_start"));
        const auto ends = run.ofType(QStringLiteral("event"), QStringLiteral("ar_view_end"));
        QVERIFY2(!ends.isEmpty() && starts.size() > ends.size() - 1, qPrintable(arEvents(run).join(QLatin1Char(' '))));
        for (int i = 0; i < ends.size(); ++i) {
            const qint64 ms = ends[i].value(QStringLiteral("params")).toObject().value(QStringLiteral("duration_ms")).toInteger();
            const qint64 between = ends[i].value(QStringLiteral("t")).toInteger() - starts[i].value(QStringLiteral("t")).toInteger();
            QVERIFY2(between > 300 && qAbs(ms - between) < 300, qPrintable(QStringLiteral("%1 ms, %2 apart").arg(ms).arg(between)));
            QStringList order;
            for (const QJsonValue& v : ends[i].value(QStringLiteral("order")).toArray())
                order << v.toString();
            QCOMPARE(order, (QStringList{QStringLiteral("stream_id"), QStringLiteral("ar_tier"), QStringLiteral("duration_ms"),
                                         QStringLiteral("aligned")}));
        }
    }

    // The AR scene's overlays in the languages with the longest low-light
    // text (French, Indonesian) and right to left: the banner keeps its bulb
    // and its text inside its box (the text wraps where one line would not
    // fit), and the back button stands at the reading start.
    void sceneOverlaysFitAndFollowTheReadingSide_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("fr") << QStringLiteral("fr") << false;
        QTest::newRow("id") << QStringLiteral("id") << false;
        QTest::newRow("ar") << QStringLiteral("ar") << true;
        QTest::newRow("fa") << QStringLiteral("fa") << true;
    }
    void sceneOverlaysFitAndFollowTheReadingSide()
    {
        QFETCH(QString, language);
        QFETCH(bool, rtl);
        const HostRun run = runAr({QStringLiteral("--set"), QStringLiteral("languages=") + language, QStringLiteral("--set"),
                                   QStringLiteral("ar_scene=on"), QStringLiteral("--set"), QStringLiteral("ar_lumens=40"), QStringLiteral("--set"),
                                   QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"),
                                   QStringLiteral("tap=arIntroButton@ar_session_start+1500,arEnterFullArButton@ar_session_start+3000"),
                                   QStringLiteral("--set"), QStringLiteral("items=arLowLight,arLowLightIcon,arLowLightText,arSceneBack"),
                                   // the light is measured every 2 s once the scene is made
                                   QStringLiteral("--exit-linger"), QStringLiteral("3000")},
                                  QStringLiteral("type=ar_scene,state=created"));
        QVERIFY2(run.ok(), run.failure().constData());
        const double width = run.windowWidth();
        const QRectF box = run.item(QStringLiteral("arLowLight"));
        QVERIFY2(!box.isEmpty(), "no low-light banner shown");
        QVERIFY(box.left() >= 0 && box.right() <= width);
        for (const char* name : {"arLowLightIcon", "arLowLightText"}) {
            const QRectF r = run.item(QLatin1String(name));
            QVERIFY2(!r.isEmpty() && box.contains(r),
                     qPrintable(QStringLiteral("%1 at %2..%3, its box %4..%5").arg(QLatin1String(name)).arg(r.left()).arg(r.right())
                                    .arg(box.left()).arg(box.right())));
        }
        QVERIFY(!run.truncated(QStringLiteral("arLowLightText")));
        const QRectF back = run.item(QStringLiteral("arSceneBack"));
        QVERIFY2(!back.isEmpty() && back.left() >= 0 && back.right() <= width && (back.center().x() > width / 2) == rtl,
                 qPrintable(QStringLiteral("back button at %1..%2 of %3").arg(back.left()).arg(back.right()).arg(width)));
    }

    // The AR scene facing the qibla, in the languages with the longest found
    // text and right to left: the found pill keeps clear of the back button
    // at the reading start, and its text wraps inside it, whole.
    void sceneFoundPillClearsTheBackButton_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("fr") << QStringLiteral("fr");
        QTest::newRow("es") << QStringLiteral("es");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("fa") << QStringLiteral("fa");
    }
    void sceneFoundPillClearsTheBackButton()
    {
        QFETCH(QString, language);
        const HostRun run = runAr({QStringLiteral("--heading"), QStringLiteral("151.6"), QStringLiteral("--set"), QStringLiteral("languages=") + language,
                                   QStringLiteral("--set"), QStringLiteral("ar_scene=on"), QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"),
                                   QStringLiteral("--set"),
                                   QStringLiteral("tap=arIntroButton@ar_session_start+1500,arEnterFullArButton@ar_session_start+3000"),
                                   QStringLiteral("--set"), QStringLiteral("items=arScenePill,arScenePillText,arSceneBack"),
                                   QStringLiteral("--exit-linger"), QStringLiteral("1500")},
                                  QStringLiteral("type=ar_scene,state=created"));
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.state.value(QStringLiteral("arSceneView")).toObject().value(QStringLiteral("pillKind")).toInt(), 1); // found
        verifyClearAndWhole(run, "arScenePill", "arScenePillText", "arSceneBack");
    }

    // The camera view with a magnet beside the phone, in the languages with
    // the longest notice and right to left: the whole notice lies clear of
    // the mode rail, which keeps to the right edge, and its text wraps
    // inside it.
    void magneticNoticeClearsTheModeRail_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("fr") << QStringLiteral("fr");
        QTest::newRow("es") << QStringLiteral("es");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("fa") << QStringLiteral("fa");
    }
    void magneticNoticeClearsTheModeRail()
    {
        QFETCH(QString, language);
        // Turning slowly away from the qibla: the view reads the interference
        // with each new reading.
        const HostRun run = runAr({QStringLiteral("--set"), QStringLiteral("heading_script=80@0,120@60000"), QStringLiteral("--set"),
                                   QStringLiteral("magnet=magnet"), QStringLiteral("--set"), QStringLiteral("languages=") + language,
                                   QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"),
                                   QStringLiteral("tap=arIntroButton@ar_session_start+1500"), QStringLiteral("--set"),
                                   QStringLiteral("items=arMagneticNotice,arMagneticNoticeText,arModeRail"), QStringLiteral("--exit-linger"),
                                   QStringLiteral("1500")},
                                  QStringLiteral("name=compass_anomaly,params.type=magnetic_interference"));
        QVERIFY2(run.ok(), run.failure().constData());
        verifyClearAndWhole(run, "arMagneticNotice", "arMagneticNoticeText", "arModeRail");
    }

    // The camera view facing the qibla with a magnet beside the phone, in
    // the languages with the longest notice and found texts and right to
    // left: the notice keeps a clear gap below the found pill, both whole.
    void magneticNoticeKeepsBelowTheFoundPill_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("fr") << QStringLiteral("fr");
        QTest::newRow("es") << QStringLiteral("es");
        QTest::newRow("ar") << QStringLiteral("ar");
    }
    void magneticNoticeKeepsBelowTheFoundPill()
    {
        QFETCH(QString, language);
        // Turned away while the app learns the quiet field and the magnet
        // comes (some 20 s), then slowly within the found margin: each
        // reading is new.
        const HostRun run = runAr({QStringLiteral("--set"), QStringLiteral("heading_script=80@0,80@30000,150@31000,153@70000"), QStringLiteral("--set"),
                                   QStringLiteral("magnet=magnet"), QStringLiteral("--set"), QStringLiteral("languages=") + language,
                                   QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"),
                                   QStringLiteral("tap=arIntroButton@ar_session_start+1500"), QStringLiteral("--set"),
                                   QStringLiteral("items=arMagneticNotice,arMagneticNoticeText,arDirectionPill,arPillText"),
                                   QStringLiteral("--exit-linger"), QStringLiteral("1500")},
                                  QStringLiteral("name=ar_qibla_aligned"));
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY(run.state.value(QStringLiteral("arCameraView")).toObject().value(QStringLiteral("aligned")).toBool());
        verifyClearAndWhole(run, "arMagneticNotice", "arMagneticNoticeText", "arDirectionPill");
        verifyClearAndWhole(run, "arDirectionPill", "arPillText");
        const QRectF notice = run.item(QStringLiteral("arMagneticNotice"));
        const QRectF pill = run.item(QStringLiteral("arDirectionPill"));
        QVERIFY2(notice.top() - pill.bottom() >= 8, qPrintable(where("arDirectionPill", pill) + QStringLiteral(", ") + where("arMagneticNotice", notice)));
    }

    // The camera view's direction pill with the longest found texts (French,
    // Spanish): at most 300 wide, its text wrapping inside it, whole.
    void directionPillIsAtMost300Wide_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("fr") << QStringLiteral("fr");
        QTest::newRow("es") << QStringLiteral("es");
    }
    void directionPillIsAtMost300Wide()
    {
        QFETCH(QString, language);
        const HostRun run = runAr({QStringLiteral("--heading"), QStringLiteral("151.6"), QStringLiteral("--set"), QStringLiteral("languages=") + language,
                                   QStringLiteral("--set"), QStringLiteral("items=arDirectionPill,arPillText"), QStringLiteral("--exit-linger"),
                                   QStringLiteral("600")},
                                  QStringLiteral("name=ar_qibla_aligned"));
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY(run.state.value(QStringLiteral("arCameraView")).toObject().value(QStringLiteral("aligned")).toBool());
        const QRectF pill = run.item(QStringLiteral("arDirectionPill"));
        QVERIFY2(pill.width() <= 300, qPrintable(QStringLiteral("the pill is %1 wide").arg(pill.width())));
        verifyClearAndWhole(run, "arDirectionPill", "arPillText");
    }

    void noCompassShowsUnsupported()
    {
        ZENVORO_REQUIRE_HOST();
        const HostRun run = runAr({QStringLiteral("--set"), QStringLiteral("compass=none")}, QStringLiteral("name=ar_fallback"));
        QVERIFY2(run.ok(), run.failure().constData());
        const auto fallback = run.ofType(QStringLiteral("event"), QStringLiteral("ar_fallback"));
        QCOMPARE(fallback.size(), 1);
        QCOMPARE(fallback[0].value(QStringLiteral("params")).toObject().value(QStringLiteral("ar_tier")).toString(),
                 QStringLiteral("compass_2d"));
        QCOMPARE(run.state.value(QStringLiteral("arPage")).toObject().value(QStringLiteral("stage")).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestArRun)
#include "tst_ar_run.moc"
