// The ads as a user sees them in the running host: the banner on the main
// screen, the transition interstitial over a page switch, and the app-open ad
// on a return to the front; every ad object is released once.
#include "tests/support/host_process.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro::testing;

namespace {
QStringList calls(const HostRun& run, const QString& kind = {})
{
    QStringList out;
    for (const QJsonObject& e : run.ofType(QStringLiteral("ads")))
        if (kind.isEmpty() || e.value(QStringLiteral("kind")).toString() == kind)
            out << e.value(QStringLiteral("call")).toString();
    return out;
}

int eventIndex(const HostRun& run, const QString& name)
{
    for (int i = 0; i < run.events.size(); ++i)
        if (run.events[i].value(QStringLiteral("type")).toString() == QLatin1String("event") &&
            run.events[i].value(QStringLiteral("name")).toString() == name)
            return i;
    return -1;
}

int stateIndex(const HostRun& run, const QString& state)
{
    for (int i = 0; i < run.events.size(); ++i)
        if (run.events[i].value(QStringLiteral("type")).toString() == QLatin1String("lifecycle") &&
            run.events[i].value(QStringLiteral("state")).toString() == state)
            return i;
    return -1;
}

// The share of a horizontal band of the picture close to a colour.
double shareOf(const QImage& img, int y0, int y1, QRgb colour)
{
    int hit = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QRgb p = img.pixel(x, y);
            ++all;
            hit += qAbs(qRed(p) - qRed(colour)) < 24 && qAbs(qGreen(p) - qGreen(colour)) < 24 && qAbs(qBlue(p) - qBlue(colour)) < 24;
        }
    return all ? double(hit) / all : 0;
}
} // namespace

class TestAdsRun : public QObject {
    Q_OBJECT
private:
    // The first-run pages, each looked at only briefly.
    static QStringList quickOnboarding()
    {
        return {QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("prompt_delay=150"),
                QStringLiteral("--set"), QStringLiteral("calibration_choice=later")};
    }

private slots:
    void bannerAndTransitionInterstitialOnFirstRun()
    {
        const QString bin = builtBinary();
        QVERIFY(!bin.isEmpty());
        QTemporaryDir dir;
        const QString shot = dir.filePath(QStringLiteral("shot.png"));
        // A first run: the simulated person goes quickly through the first-run pages.
        const HostRun run = runHost(bin, dir.path(),
                                    QStringList{QStringLiteral("--set"), QStringLiteral("page=1"), QStringLiteral("--screenshot"), shot,
                                                QStringLiteral("--after"), QStringLiteral("5500"), QStringLiteral("--exit-after"),
                                                QStringLiteral("12000")}
                                        + quickOnboarding());
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        // The banner: made, loaded, seen.
        QVERIFY(calls(run, QStringLiteral("banner")).contains(QStringLiteral("impression")));
        QVERIFY(eventIndex(run, QStringLiteral("banner_load")) >= 0);
        QVERIFY(eventIndex(run, QStringLiteral("banner_view")) >= 0);
        // The page switch shows the loaded interstitial; it closes by itself.
        QVERIFY(eventIndex(run, QStringLiteral("interstitial_request")) >= 0);
        QVERIFY(eventIndex(run, QStringLiteral("interstitial_load")) > eventIndex(run, QStringLiteral("interstitial_request")));
        QVERIFY(eventIndex(run, QStringLiteral("interstitial_view")) > eventIndex(run, QStringLiteral("interstitial_load")));
        QVERIFY(eventIndex(run, QStringLiteral("interstitial_dismiss")) > eventIndex(run, QStringLiteral("interstitial_view")));
        QVERIFY(!calls(run).contains(QStringLiteral("dispose_unknown")));
        // The picture: the dark full-screen ad covers the window.
        const QImage img(shot);
        QVERIFY(!img.isNull());
        QVERIFY2(shareOf(img, img.height() / 4, img.height() * 3 / 4, qRgb(0x10, 0x14, 0x18)) > 0.6, "no full-screen ad on screen");
    }

    void appOpenAdOnReturnToTheFront()
    {
        const QString bin = builtBinary();
        QTemporaryDir dir;
        const HostRun first = runHost(bin, dir.path(), QStringList{QStringLiteral("--exit-after"), QStringLiteral("6000")} + quickOnboarding());
        QVERIFY(!first.crashed);
        // The start's app-open request finds no ad (twice); the return does.
        const QString shot = dir.filePath(QStringLiteral("shot.png"));
        const HostRun run = runHost(bin, dir.path(),
                                    {QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill,nofill,fill+stay"),
                                     QStringLiteral("--set"), QStringLiteral("lifecycle=pause@5000,resume@6000"),
                                     QStringLiteral("--screenshot"), shot, QStringLiteral("--after"), QStringLiteral("7500"),
                                     QStringLiteral("--exit-after"), QStringLiteral("8500")});
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        const QStringList appOpen = calls(run, QStringLiteral("app_open"));
        QCOMPARE(appOpen.count(QStringLiteral("load_failed")), 2);
        QCOMPARE(appOpen.count(QStringLiteral("show")), 1);
        const int resumed = stateIndex(run, QStringLiteral("resumed"));
        QVERIFY(resumed > stateIndex(run, QStringLiteral("paused")));
        QVERIFY(eventIndex(run, QStringLiteral("app_open_ad_view")) > resumed);
        const QImage img(shot);
        QVERIFY2(shareOf(img, img.height() / 4, img.height() * 3 / 4, qRgb(0x10, 0x14, 0x18)) > 0.6, "no app-open ad on screen");
    }
};

QTEST_MAIN(TestAdsRun)
#include "tst_ads_run.moc"
