// The settings page in the running app, as a finger meets it: its sheets lie
// over the floating menu and the banner row, and every choice in them takes
// its tap.
#include "tests/support/host_process.h"

#include <QImage>
#include <QRectF>
#include <QTest>

using namespace zenvoro::testing;

namespace {
// A later start in that language in which a person opens the settings page
// and looks at it for a moment, with further settings (--set).
HostRun settingsPage(const HostCase& host, const QString& language, const QString& tag, const QStringList& more)
{
    return host.run(sets(QStringList{QStringLiteral("languages=") + language, QStringLiteral("tap=menuItem_settings@screen_view_map+1000"),
                                     QStringLiteral("watch_socket=zenvoro-test-settings%1-%2-%3").arg(tag, language).arg(QCoreApplication::applicationPid()),
                                     QStringLiteral("tap_delay=150"), QStringLiteral("calibration_choice=later"),
                                     QStringLiteral("ads_app_open=nofill"), QStringLiteral("ads_interstitial=nofill")} +
                         more) +
                    QStringList{QStringLiteral("--exit-on"), QStringLiteral("name=screen_view_settings"), QStringLiteral("--exit-linger"),
                                QStringLiteral("1500"), QStringLiteral("--exit-after"), QStringLiteral("60000")});
}
} // namespace

class TestSettingsRun : public QObject {
    Q_OBJECT
private slots:
    // The last marker style sits low in the sheet, where the menu and the
    // banner row lie on the page below: the tap chooses the style and the
    // settings page stays.
    void lastMarkerStyleTakesItsTap()
    {
        ZENVORO_HOST_CASE(host);
        const QString socket = QStringLiteral("watch_socket=zenvoro-test-settings%1").arg(QCoreApplication::applicationPid());
        // A data dir past the first run, then a later start in which a person
        // opens the sheet and taps the last style.
        const HostRun first = host.run({QStringLiteral("--set"), socket, QStringLiteral("--set"), QStringLiteral("tap_delay=150"),
                                        QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                        QStringLiteral("--exit-on"), QStringLiteral("name=screen_view_map"), QStringLiteral("--exit-linger"),
                                        QStringLiteral("1000"), QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                       90000);
        QVERIFY2(first.ok(), first.failure().constData());
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"),
                                      QStringLiteral("ads_interstitial=nofill"), QStringLiteral("--set"), socket,
                                      QStringLiteral("--set"),
                                      QStringLiteral("tap=menuItem_settings@screen_view_map+1000,settingsRow_marker@screen_view_settings+1000,"
                                                     "markerTile12@screen_view_location_marker+1500"),
                                      QStringLiteral("--exit-on"), QStringLiteral("name=marker_style_select"),
                                      QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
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

    // The marker sheet's tiles are white circles, ringed green for the chosen
    // style (the first, at first) and in the theme's border colour for the
    // others: seen on the dark sheet, where a tile without its circle would
    // show the sheet's own dark colour.
    void markerTilesAreWhiteRingedCircles()
    {
        ZENVORO_HOST_CASE(host);
        const QString shot = host.filePath(QStringLiteral("sheet.png"));
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("dark=1"), QStringLiteral("--set"),
                                      QStringLiteral("tap=menuItem_settings@screen_view_map+1000,settingsRow_marker@screen_view_settings+1000"), QStringLiteral("--set"),
                                      QStringLiteral("items=markerTile0,markerTile1"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-settingsm%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-on"), QStringLiteral("name=screen_view_location_marker"),
                                      QStringLiteral("--screenshot-linger"), QStringLiteral("2500"), QStringLiteral("--exit-on"),
                                      QStringLiteral("name=screen_view_location_marker"), QStringLiteral("--exit-linger"), QStringLiteral("3000"),
                                      QStringLiteral("--exit-after"), QStringLiteral("60000"), QStringLiteral("--set"), QStringLiteral("tap_delay=150"),
                                      QStringLiteral("--set"), QStringLiteral("calibration_choice=later"), QStringLiteral("--set"),
                                      QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"), QStringLiteral("ads_interstitial=nofill")});
        QVERIFY2(run.ok(), run.failure().constData());
        const QImage picture(shot);
        QVERIFY(!picture.isNull());
        for (int tile : {0, 1}) {
            const QRectF box = run.item(QStringLiteral("markerTile%1").arg(tile));
            QVERIFY2(!box.isEmpty(), qPrintable(QStringLiteral("tile %1 not shown").arg(tile)));
            const int y = int(box.center().y());
            // Inside the circle, beside the marker's picture: white.
            const QColor inside = picture.pixelColor(int(box.center().x() - 0.3 * box.width()), y);
            QVERIFY2(inside.lightness() > 240, qPrintable(QStringLiteral("tile %1 inside: %2").arg(tile).arg(inside.name())));
            // The ring, met going out from the circle's left side.
            bool green = false;
            for (int x = int(box.center().x() - 0.3 * box.width()); x > box.left(); --x) {
                const QColor c = picture.pixelColor(x, y);
                green = green || (qAbs(c.red() - 0x4E) < 24 && qAbs(c.green() - 0x9F) < 24 && qAbs(c.blue() - 0x75) < 24);
            }
            QVERIFY2(green == (tile == 0), qPrintable(QStringLiteral("tile %1 ringed green: %2").arg(tile).arg(green)));
        }
    }

    // The vibration and dark-mode switches take a finger's tap: vibration
    // goes off, then on again with its short pulse, and the dark switch
    // darkens the page and shows green where its knob has left.
    void switchesTakeTheirTaps()
    {
        ZENVORO_HOST_CASE(host);
        const QString shot = host.filePath(QStringLiteral("switches.png"));
        const HostRun run = host.run({QStringLiteral("--set"),
                                      QStringLiteral("tap=menuItem_settings@screen_view_map+1000,vibrationSwitch@screen_view_settings+1000,"
                                                     "vibrationSwitch@settings_vibration_false+500,darkModeSwitch@settings_vibration_true+500"),
                                      QStringLiteral("--set"), QStringLiteral("items=vibrationSwitch,darkModeSwitch"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-test-settingss%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-on"), QStringLiteral("name=settings_vibration_true"),
                                      QStringLiteral("--screenshot-linger"), QStringLiteral("1500"), QStringLiteral("--exit-on"),
                                      QStringLiteral("name=settings_vibration_true"), QStringLiteral("--exit-linger"), QStringLiteral("2000"),
                                      QStringLiteral("--exit-after"), QStringLiteral("60000"), QStringLiteral("--set"), QStringLiteral("tap_delay=150"),
                                      QStringLiteral("--set"), QStringLiteral("calibration_choice=later"), QStringLiteral("--set"),
                                      QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"), QStringLiteral("ads_interstitial=nofill")});
        QVERIFY2(run.ok(), run.failure().constData());
        QStringList switched;
        for (const QJsonObject& e : run.ofType(QStringLiteral("event")))
            if (e.value(QStringLiteral("name")).toString().startsWith(QLatin1String("settings_vibration_")))
                switched << e.value(QStringLiteral("name")).toString();
        QCOMPARE(switched, (QStringList{QStringLiteral("settings_vibration_false"), QStringLiteral("settings_vibration_true")}));
        bool pulsed = false;
        for (const QJsonObject& h : run.ofType(QStringLiteral("haptic")))
            pulsed = pulsed || h.value(QStringLiteral("duration_ms")).toInt() == 50;
        QVERIFY(pulsed);
        QVERIFY(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("vibrationOn")).toBool());

        const QImage picture(shot);
        QVERIFY(!picture.isNull());
        const QRectF dark = run.item(QStringLiteral("darkModeSwitch"));
        QVERIFY2(!dark.isEmpty() && dark.right() <= run.windowWidth() && dark.left() > run.windowWidth() / 2, "dark switch not at the row's end");
        // The page behind the rows is dark now.
        QVERIFY(picture.pixelColor(int(run.windowWidth() / 2), int(dark.bottom() + 4)).lightness() < 80);
        // The knob went to the right end: the track's left end shows green.
        const QColor track = picture.pixelColor(int(dark.left() + 0.2 * dark.height()), int(dark.center().y()));
        QVERIFY2(track.green() > track.red() + 40 && track.green() > track.blue() + 20, qPrintable(track.name()));
    }

    // With a newer version in the store the update row ends in the update
    // pill, kept off the screen's edge as far as the switches above it, and
    // its title is shown whole (on two lines where one does not hold it):
    // in the language with the longest title and right to left.
    void updateRowKeepsItsMargin_data()
    {
        QTest::addColumn<QString>("language");
        for (const char* language : {"fr", "ar", "fa"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void updateRowKeepsItsMargin()
    {
        QFETCH(QString, language);
        ZENVORO_HOST_CASE(host);
        const HostRun run = settingsPage(host, language, QStringLiteral("u"), {QStringLiteral("store_version=99.0.0"),
                                                                               QStringLiteral("items=updateAppButton,settingsRow_updateTitle,darkModeSwitch")});
        QVERIFY2(run.ok(), run.failure().constData());
        const double width = run.windowWidth();
        const QRectF pill = run.item(QStringLiteral("updateAppButton")), title = run.item(QStringLiteral("settingsRow_updateTitle")),
                     toggle = run.item(QStringLiteral("darkModeSwitch"));
        QVERIFY2(!pill.isEmpty() && !title.isEmpty() && !toggle.isEmpty(), "the update row or the dark-mode switch is not shown");
        const bool rtl = language != QLatin1String("fr");
        // Space between each trailing item and the screen's edge on its side.
        const auto edge = [&](const QRectF& r) { return rtl ? r.left() : width - r.right(); };
        QVERIFY2(std::abs(edge(pill) - edge(toggle)) < 1,
                 qPrintable(QStringLiteral("the pill keeps %1 px from the edge, the switch %2").arg(edge(pill)).arg(edge(toggle))));
        QVERIFY2(rtl ? title.left() >= pill.right() : title.right() <= pill.left(), "the title runs under the pill");
        QVERIFY2(!run.truncated(QStringLiteral("settingsRow_updateTitle")), "the update title is cut");
    }

    // A row with nothing at its end keeps its title off the screen's edge as
    // far as a row ending in a chevron does, on the end side of the reading
    // direction, and the title is still shown whole.
    void rowsWithNothingAtTheirEndKeepTheChevronsMargin_data()
    {
        QTest::addColumn<QString>("language");
        for (const char* language : {"fr", "ar"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void rowsWithNothingAtTheirEndKeepTheChevronsMargin()
    {
        QFETCH(QString, language);
        ZENVORO_HOST_CASE(host);
        const QStringList bare{"settingsRow_feedbackTitle", "settingsRow_rateTitle", "settingsRow_faqTitle", "settingsRow_privacyTermsTitle"};
        const HostRun run = settingsPage(host, language, QStringLiteral("e"),
                                         {QStringLiteral("items=settingsRow_markerTitle,") + bare.join(QLatin1Char(','))});
        QVERIFY2(run.ok(), run.failure().constData());
        const double width = run.windowWidth();
        const bool rtl = language == QLatin1String("ar");
        // Space between a title's end and the screen's edge on that side.
        const auto endMargin = [&](const QRectF& r) { return rtl ? r.left() : width - r.right(); };
        const QRectF chevronRow = run.item(QStringLiteral("settingsRow_markerTitle"));
        QVERIFY2(!chevronRow.isEmpty(), "the marker row is not shown");
        QVERIFY2(endMargin(chevronRow) > 10, qPrintable(QString::number(endMargin(chevronRow))));
        for (const QString& name : bare) {
            const QRectF title = run.item(name);
            QVERIFY2(!title.isEmpty(), qPrintable(name + QStringLiteral(" is not shown")));
            QVERIFY2(std::abs(endMargin(title) - endMargin(chevronRow)) < 1,
                     qPrintable(QStringLiteral("%1 keeps %2 px from the edge, a chevron row's title %3")
                                    .arg(name).arg(endMargin(title)).arg(endMargin(chevronRow))));
            QVERIFY2(!run.truncated(name), qPrintable(name + QStringLiteral(" is cut")));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsRun)
#include "tst_settings_run.moc"
