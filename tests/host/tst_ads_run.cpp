// The ads as a user sees them in the running host: the banner on the main
// screen, the transition interstitial over a page switch, and the app-open ad
// on a return to the front; every ad object is released once.
#include "tests/support/host_process.h"

#include <QImage>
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

    // A first run until the main screen's banner is seen (the first run is
    // stored by then).
    static HostRun firstRun(const HostCase& host)
    {
        return host.run(QStringList{QStringLiteral("--exit-on"), QStringLiteral("name=banner_view"), QStringLiteral("--exit-after"),
                                    QStringLiteral("40000")}
                            + quickOnboarding());
    }

private slots:
    void bannerAndTransitionInterstitialOnFirstRun()
    {
        ZENVORO_HOST_CASE(host);
        const QString shot = host.filePath(QStringLiteral("shot.png"));
        // A first run: the simulated person goes quickly through the first-run pages.
        const HostRun run = host.run(QStringList{QStringLiteral("--set"), QStringLiteral("page=1"), QStringLiteral("--screenshot"), shot,
                                                 QStringLiteral("--screenshot-on"), QStringLiteral("name=interstitial_view"),
                                                 QStringLiteral("--exit-on"), QStringLiteral("name=interstitial_dismiss"),
                                                 QStringLiteral("--exit-after"), QStringLiteral("40000")}
                                         + quickOnboarding());
        QVERIFY2(run.ok(), run.failure().constData());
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
        ZENVORO_HOST_CASE(host);
        QVERIFY(!firstRun(host).crashed);
        // The start's app-open request finds no ad (twice); the return, once
        // both have failed, does.
        const QString shot = host.filePath(QStringLiteral("shot.png"));
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill,nofill,fill+stay"),
                                      QStringLiteral("--set"),
                                      QStringLiteral("lifecycle=pause@app_open_ad_fail#2+100,resume@app_open_ad_fail#2+1100"),
                                      QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-on"),
                                      QStringLiteral("name=app_open_ad_view"), QStringLiteral("--exit-on"),
                                      QStringLiteral("name=app_open_ad_view"), QStringLiteral("--exit-after"),
                                      QStringLiteral("40000")});
        QVERIFY2(run.ok(), run.failure().constData());
        const QStringList appOpen = calls(run, QStringLiteral("app_open"));
        QCOMPARE(appOpen.count(QStringLiteral("load_failed")), 2);
        QCOMPARE(appOpen.count(QStringLiteral("show")), 1);
        const int resumed = stateIndex(run, QStringLiteral("resumed"));
        QVERIFY(resumed > stateIndex(run, QStringLiteral("paused")));
        QVERIFY(eventIndex(run, QStringLiteral("app_open_ad_view")) > resumed);
        const QImage img(shot);
        QVERIFY2(shareOf(img, img.height() / 4, img.height() * 3 / 4, qRgb(0x10, 0x14, 0x18)) > 0.6, "no app-open ad on screen");
    }

    // Later starts, each after a first run on its own data dir (side by
    // side). An ads SDK that answers only after 8 s: the app is on screen
    // long before, and the banner comes once the SDK is up.
    void laterStartWithASlowAdsSdk()
    {
        ZENVORO_HOST_CASE(host);
        QVERIFY(!firstRun(host).crashed);
        const HostRun slow = host.run({QStringLiteral("--set"), QStringLiteral("ads_start_delay=8000"), QStringLiteral("--exit-on"),
                                       QStringLiteral("name=banner_view"), QStringLiteral("--exit-after"), QStringLiteral("30000")});
        QVERIFY2(slow.ok(), slow.failure().constData());
        int coldStart = -1, sdkUp = -1;
        for (int i = 0; i < slow.events.size(); ++i) {
            const QJsonObject& e = slow.events[i];
            if (coldStart < 0 && e.value(QStringLiteral("type")).toString() == QLatin1String("trace") &&
                e.value(QStringLiteral("name")).toString() == QLatin1String("cold_start"))
                coldStart = i;
            if (sdkUp < 0 && e.value(QStringLiteral("type")).toString() == QLatin1String("ads") &&
                e.value(QStringLiteral("call")).toString() == QLatin1String("request_configuration"))
                sdkUp = i;
        }
        QVERIFY2(coldStart >= 0 && sdkUp > coldStart, slow.output.constData());
        QVERIFY(eventIndex(slow, QStringLiteral("banner_view")) > sdkUp);
    }

    // A start that fails is tried again on its own, with no change of network.
    void laterStartWhoseAdsSdkFails()
    {
        ZENVORO_HOST_CASE(host);
        QVERIFY(!firstRun(host).crashed);
        const HostRun failing = host.run({QStringLiteral("--set"), QStringLiteral("ads=fail"), QStringLiteral("--exit-after"),
                                          QStringLiteral("9000")});
        QVERIFY2(failing.ok(), failing.failure().constData());
        // The start, the one retry when the network is first seen online,
        // then the timer's.
        QVERIFY2(calls(failing).count(QStringLiteral("initialize")) >= 3, qPrintable(calls(failing).join(QLatin1Char(' '))));
    }

    // A return to the front while the start's app-open ad loads reports the
    // map view once, when that ad closes.
    void returnWhileTheStartsAppOpenAdLoads()
    {
        ZENVORO_HOST_CASE(host);
        QVERIFY(!firstRun(host).crashed);
        const HostRun back = host.run({QStringLiteral("--set"), QStringLiteral("ads_app_open=fill+latency:2500+auto_dismiss:1"),
                                       QStringLiteral("--set"),
                                       QStringLiteral("lifecycle=pause@app_open_ad_request#1+200,resume@app_open_ad_request#1+500"),
                                       QStringLiteral("--exit-on"), QStringLiteral("name=app_open_ad_dismiss"),
                                       QStringLiteral("--exit-linger"), QStringLiteral("1000"),
                                       QStringLiteral("--exit-after"), QStringLiteral("30000")},
                                      60000, {QStringLiteral("ZENVORO_ADS_APP_OPEN_UNIT=ca-app-pub-1234567890123456/9876543210")});
        QVERIFY2(back.ok(), back.failure().constData());
        // The configured unit, not one written in the source.
        QStringList appOpenUnits;
        for (const QJsonObject& e : back.ofType(QStringLiteral("ads")))
            if (e.value(QStringLiteral("call")).toString() == QLatin1String("load") &&
                e.value(QStringLiteral("kind")).toString() == QLatin1String("app_open"))
                appOpenUnits << e.value(QStringLiteral("unit")).toString();
        QCOMPARE(appOpenUnits, QStringList{QStringLiteral("ca-app-pub-1234567890123456/9876543210")});
        const int resumed = stateIndex(back, QStringLiteral("resumed"));
        const int dismissed = eventIndex(back, QStringLiteral("app_open_ad_dismiss"));
        QVERIFY2(resumed > 0 && dismissed > resumed, back.output.constData());
        QCOMPARE(back.ofType(QStringLiteral("event"), QStringLiteral("app_open_ad_request")).size(), 1);
        QCOMPARE(back.ofType(QStringLiteral("event"), QStringLiteral("screen_view_map")).size(), 1);
        QVERIFY(eventIndex(back, QStringLiteral("screen_view_map")) > dismissed);
    }
};

QTEST_MAIN(TestAdsRun)
#include "tst_ads_run.moc"
