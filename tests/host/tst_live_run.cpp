// The live page end to end in the built host, against its local double of
// the video and stream-list services (nothing reaches the internet): the
// embedded web player becomes ready, a failing stream is reloaded once and
// then left for the next one, the player's full-screen button turns the
// window (and the banner gives way), when every stream fails the fall-back's
// retry brings the player back, the stream plays on after the app-open
// ad of a return to the front, and nothing plays while the app is away.
#include "tests/support/host_process.h"

#include <QImage>
#include <QTest>

using namespace zenvoro::testing;

namespace {
QStringList names(const QList<QJsonObject>& events)
{
    QStringList out;
    for (const QJsonObject& e : events)
        out << e.value(QStringLiteral("name")).toString();
    return out;
}
QString param(const QJsonObject& e, const char* key)
{
    return e.value(QStringLiteral("params")).toObject().value(QLatin1String(key)).toVariant().toString();
}

// A run that opens on the live page with a scripted stream list and taps on
// the player (timed from the app's events); each run has a watch socket of
// its own. It ends `lingerMs` after the events lines `exitOn`, or at 60 s.
HostRun runLivePage(const QString& bin, const QString& dataDir, const char* list, const char* taps, char socket,
                    const QStringList& exitOn, int lingerMs, const QStringList& extraSets = {})
{
    QStringList args{QStringLiteral("--set"), QStringLiteral("page=2"), QStringLiteral("--set"),
                     QStringLiteral("live_list=") + QLatin1String(list), QStringLiteral("--set"),
                     QStringLiteral("live_taps=") + QLatin1String(taps), QStringLiteral("--set"),
                     QStringLiteral("watch_socket=zenvoro-live-%1%2").arg(QLatin1Char(socket)).arg(QCoreApplication::applicationPid()),
                     QStringLiteral("--exit-linger"), QString::number(lingerMs), QStringLiteral("--exit-after"), QStringLiteral("60000"),
                     // a fresh data dir: the first-run pages first, looked at briefly
                     QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                     QStringLiteral("calibration_choice=later")};
    for (const QString& condition : exitOn)
        args << QStringLiteral("--exit-on") << condition;
    return runHost(bin, dataDir, args + sets(extraSets), 90000);
}

// A new user's first start, through the first-run pages until the main
// screen's banner: what a later start of the same data dir is measured after.
QStringList firstStart(const QString& socket)
{
    return sets({socket, QStringLiteral("tap_delay=150"), QStringLiteral("calibration_choice=later"),
                 QStringLiteral("ads_interstitial=nofill")}) +
           QStringList{QStringLiteral("--exit-on"), QStringLiteral("name=banner_view"), QStringLiteral("--exit-after"),
                       QStringLiteral("40000")};
}
} // namespace

class TestLiveRun : public QObject {
    Q_OBJECT
private slots:
    void failingStreamMovesOnAndFullScreenTurns()
    {
        ZENVORO_HOST_CASE(host);
        // Full screen a while after the second stream plays, and back; the
        // run ends once the window has had time to turn back.
        const HostRun run = runLivePage(host.binary, host.path(), "fail_first", "fullscreen@load_success+2000,exit_fullscreen@load_success+4000",
                                        'a', {QStringLiteral("type=orientation,value=landscape")}, 5000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QJsonObject live = run.state.value(QStringLiteral("live")).toObject();
        QVERIFY2(live.value(QStringLiteral("playerReady")).toBool(), run.output.constData());
        QCOMPARE(live.value(QStringLiteral("selectedStoryIndex")).toInt(), 1);
        QCOMPARE(live.value(QStringLiteral("streamId")).toString(), QStringLiteral("kaabaLive01"));
        QVERIFY(!live.value(QStringLiteral("showFallback")).toBool());

        const QList<QJsonObject> events = run.ofType(QStringLiteral("event"));
        const QStringList n = names(events);
        // The first stream fails twice (the reload), then the second plays.
        const QList<QJsonObject> errors = run.ofType(QStringLiteral("event"), QStringLiteral("player_error"));
        QCOMPARE(errors.size(), 2);
        for (const QJsonObject& e : errors) {
            QCOMPARE(param(e, "stream_id"), QStringLiteral("err5-first1"));
            QCOMPARE(param(e, "error_code"), QStringLiteral("5"));
        }
        const int start = n.indexOf(QStringLiteral("stream_start"));
        QVERIFY2(start > n.lastIndexOf(QStringLiteral("player_error")), qPrintable(n.join(QLatin1Char(' '))));
        QCOMPARE(param(events[start], "stream_id"), QStringLiteral("kaabaLive01"));
        QCOMPARE(n.value(start + 1), QStringLiteral("load_success"));
        QCOMPARE(n.count(QStringLiteral("stream_start")), 1);

        QStringList turns;
        for (const QJsonObject& o : run.ofType(QStringLiteral("orientation")))
            turns << o.value(QStringLiteral("value")).toString();
        // Portrait from the start, then the full screen's turn and back.
        QCOMPARE(turns, (QStringList{QStringLiteral("portrait"), QStringLiteral("landscape"), QStringLiteral("portrait")}));
    }

    void fallBackAndRetry()
    {
        ZENVORO_HOST_CASE(host);
        // Retry once the fall-back is up (after the third failure); the run
        // ends once the fetched stream plays.
        const HostRun run = runLivePage(host.binary, host.path(), "all_fail,ok", "retry@player_error#3+1500", 'b',
                                        {QStringLiteral("name=stream_start"), QStringLiteral("name=load_success")}, 0);
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY2(run.output.contains("[User] pressed retry"), run.output.constData());
        const QList<QJsonObject> events = run.ofType(QStringLiteral("event"));
        const QStringList n = names(events);
        // Both streams of the first list fail: reload, next, fall-back.
        const QList<QJsonObject> errors = run.ofType(QStringLiteral("event"), QStringLiteral("player_error"));
        QCOMPARE(errors.size(), 3);
        QCOMPARE(param(errors[2], "stream_id"), QStringLiteral("err5-failB2"));
        // The retry fetched the list again; the selected stream now plays.
        const QList<QJsonObject> sources = run.ofType(QStringLiteral("event"), QStringLiteral("stream_list_source"));
        QCOMPARE(sources.size(), 2);
        QCOMPARE(param(sources[1], "source"), QStringLiteral("fetched"));
        const int start = n.indexOf(QStringLiteral("stream_start"));
        QVERIFY2(start > n.lastIndexOf(QStringLiteral("player_error")), qPrintable(n.join(QLatin1Char(' '))));
        QCOMPARE(param(events[start], "stream_id"), QStringLiteral("madinaLive2"));
        const QJsonObject live = run.state.value(QStringLiteral("live")).toObject();
        QVERIFY(!live.value(QStringLiteral("showFallback")).toBool());
        QVERIFY(live.value(QStringLiteral("playerReady")).toBool());
    }

    // In full screen the window lies in landscape, and the bottom banner,
    // seen before in portrait, gives way to the player.
    void bannerGivesWayInFullScreen()
    {
        ZENVORO_HOST_CASE(host);
        const HostRun run = runLivePage(host.binary, host.path(), "ok", "fullscreen@load_success+1500", 'd',
                                        {QStringLiteral("name=banner_view"), QStringLiteral("type=orientation,value=landscape")}, 1500,
                                        {QStringLiteral("items=bannerAdWidget")});
        QVERIFY2(run.ok(), run.failure().constData());
        int seen = -1, turned = -1;
        for (int i = 0; i < run.events.size(); ++i) {
            const QJsonObject& e = run.events[i];
            if (seen < 0 && e.value(QStringLiteral("name")).toString() == QLatin1String("banner_view"))
                seen = i;
            if (turned < 0 && e.value(QStringLiteral("type")).toString() == QLatin1String("orientation") &&
                e.value(QStringLiteral("value")).toString() == QLatin1String("landscape"))
                turned = i;
        }
        QVERIFY2(seen >= 0 && turned > seen, run.output.constData());
        const QJsonArray window = run.state.value(QStringLiteral("items")).toObject().value(QStringLiteral("window")).toArray();
        QVERIFY2(window.at(0).toDouble() > window.at(1).toDouble(), "the window did not turn"); // landscape
        QVERIFY2(run.item(QStringLiteral("bannerAdWidget")).isEmpty(), "the banner shows in landscape");
    }

    // A later start on the live page: the usual return to the front shows an
    // app-open ad, which stops the stream while it covers it; once the ad has
    // closed the stream plays on.
    void streamPlaysOnAfterTheAppOpenAdOfAReturn()
    {
        ZENVORO_HOST_CASE(host);
        const QString socket = QStringLiteral("watch_socket=zenvoro-live-e%1").arg(QCoreApplication::applicationPid());
        // The first start: the first-run pages, until the main screen's banner.
        const HostRun first = host.run(firstStart(socket));
        QVERIFY2(first.ok(), first.failure().constData());
        // The start's app-open request finds no ad (twice); then the person
        // opens the live page, and the return to the front finds one.
        const HostRun run = host.run(
            sets({socket, QStringLiteral("ads_interstitial=nofill"), QStringLiteral("ads_app_open=nofill,nofill,fill+auto_dismiss:1"),
                  QStringLiteral("tap=menuItem_live@app_open_ad_fail#2+300"),
                  QStringLiteral("lifecycle=pause@stream_start#1+1000,resume@stream_start#1+2000")}) +
                QStringList{QStringLiteral("--exit-on"), QStringLiteral("name=app_open_ad_dismiss"), QStringLiteral("--exit-linger"),
                            QStringLiteral("2500"), QStringLiteral("--exit-after"), QStringLiteral("60000")},
            90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QStringList n = names(run.ofType(QStringLiteral("event")));
        QVERIFY2(n.indexOf(QStringLiteral("app_open_ad_view")) > n.indexOf(QStringLiteral("stream_start")), qPrintable(n.join(QLatin1Char(' '))));
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("app_open_ad_view")).size(), 1);
        const QJsonObject shell = run.state.value(QStringLiteral("shell")).toObject();
        QCOMPARE(shell.value(QStringLiteral("currentIndex")).toInt(), 2);
        const QJsonObject live = run.state.value(QStringLiteral("live")).toObject();
        QVERIFY2(live.value(QStringLiteral("isPlaying")).toBool() && !live.value(QStringLiteral("isVideoLoading")).toBool(),
                 qPrintable(QJsonDocument(live).toJson(QJsonDocument::Compact)));
    }

    // A later start: the person opens the live page just after the start's
    // app-open ad was asked for, and the player gets ready while the ad
    // covers the page. Nothing plays behind the ad (no stream starts, no
    // watch time); the ad's close starts the stream.
    void nothingPlaysBehindTheStartsAppOpenAd()
    {
        ZENVORO_HOST_CASE(host);
        const QString socket = QStringLiteral("watch_socket=zenvoro-live-f%1").arg(QCoreApplication::applicationPid());
        const HostRun first = host.run(firstStart(socket));
        QVERIFY2(first.ok(), first.failure().constData());
        const HostRun run = host.run(
            // The ad takes 1.2 s to load: the page opens, settled, before it
            // shows, and the player (a second or more) gets ready behind it.
            sets({socket, QStringLiteral("ads_interstitial=nofill"), QStringLiteral("ads_app_open=fill+latency:1200+auto_dismiss:10"),
                  QStringLiteral("tap=menuItem_live@app_open_ad_request+800")}) +
                QStringList{QStringLiteral("--exit-on"), QStringLiteral("name=app_open_ad_dismiss"), QStringLiteral("--exit-on"),
                            QStringLiteral("name=stream_start"), QStringLiteral("--exit-linger"), QStringLiteral("1500"),
                            QStringLiteral("--exit-after"), QStringLiteral("60000")},
            90000);
        QVERIFY2(run.ok(), run.failure().constData());
        // In the order of the events file: the ad shows, the player is
        // ready behind it, the ad closes, then the stream starts.
        int view = -1, readyBehind = -1, dismiss = -1, start = -1, firstBeat = -1;
        for (int i = 0; i < run.events.size(); ++i) {
            const QJsonObject& e = run.events[i];
            const QString name = e.value(QStringLiteral("name")).toString();
            const auto mark = [i](int& at) {
                if (at < 0)
                    at = i;
            };
            if (name == QLatin1String("app_open_ad_view"))
                mark(view);
            else if (name == QLatin1String("app_open_ad_dismiss"))
                mark(dismiss);
            else if (name == QLatin1String("stream_start"))
                mark(start);
            else if (name == QLatin1String("watch_time"))
                mark(firstBeat);
            else if (e.value(QStringLiteral("line")).toString().contains(QLatin1String("player is ready behind an app-open ad")))
                mark(readyBehind);
        }
        const QString order = QStringLiteral("view %1, ready behind it %2, dismiss %3, stream_start %4").arg(view).arg(readyBehind).arg(dismiss).arg(start);
        QVERIFY2(view >= 0 && dismiss > view, qPrintable(order));
        QVERIFY2(start > dismiss, qPrintable(order));
        QVERIFY2(firstBeat < 0 || firstBeat > dismiss, qPrintable(order));
        // The case at hand: the player got ready while the ad showed (or was
        // about to).
        QVERIFY2(readyBehind >= 0 && readyBehind < dismiss, qPrintable(order));
        const QJsonObject live = run.state.value(QStringLiteral("live")).toObject();
        QCOMPARE(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(), 2);
        QVERIFY2(live.value(QStringLiteral("isPlaying")).toBool() && !live.value(QStringLiteral("isVideoLoading")).toBool(),
                 qPrintable(QJsonDocument(live).toJson(QJsonDocument::Compact)));
    }

    // A later start on the live page that is sent to the background early:
    // before the player is ready, or while the start's app-open ad loads,
    // which then fails to show while the app is away. Nothing plays and no
    // watch time counts while the app is away (a player that gets ready then
    // loads nothing); the return plays the selected stream with sound.
    void nothingPlaysWhileTheAppIsAway_data()
    {
        QTest::addColumn<QString>("ads");
        QTest::addColumn<QString>("lifecycle");
        QTest::newRow("away before the player is ready")
            << "nofill" << "pause@live_content_view#1+200,resume@live_content_view#1+8000";
        QTest::newRow("the start's app-open ad fails to show while away")
            << "fill+latency:2000+show_fail,nofill" << "pause@app_open_ad_request#1+300,resume@app_open_ad_request#1+5000";
    }
    void nothingPlaysWhileTheAppIsAway()
    {
        QFETCH(QString, ads);
        QFETCH(QString, lifecycle);
        ZENVORO_HOST_CASE(host);
        const QString socket = QStringLiteral("watch_socket=zenvoro-live-g%1").arg(QCoreApplication::applicationPid());
        const HostRun first = host.run(firstStart(socket));
        QVERIFY2(first.ok(), first.failure().constData());
        const HostRun run = host.run(
            sets({socket, QStringLiteral("page=2"), QStringLiteral("ads_interstitial=nofill"), QStringLiteral("ads_app_open=") + ads,
                  QStringLiteral("lifecycle=") + lifecycle}) +
                QStringList{QStringLiteral("--exit-on"), QStringLiteral("type=lifecycle,state=resumed"), QStringLiteral("--exit-on"),
                            QStringLiteral("name=stream_start"), QStringLiteral("--exit-on"),
                            QStringLiteral("type=player,state=playing,muted=false"), QStringLiteral("--exit-linger"), QStringLiteral("1500"),
                            QStringLiteral("--exit-after"), QStringLiteral("60000")},
            90000);
        QVERIFY2(run.ok(), run.failure().constData());
        // The events file in order: what came while the app was away, and
        // after its return.
        int away = -1, back = -1;
        QStringList whileAway;
        bool startedAfter = false, heardAfter = false;
        QJsonObject lastPlayer;
        for (int i = 0; i < run.events.size(); ++i) {
            const QJsonObject& e = run.events[i];
            const QString type = e.value(QStringLiteral("type")).toString();
            const QString name = e.value(QStringLiteral("name")).toString();
            const bool playing = type == QLatin1String("player") && e.value(QStringLiteral("state")).toString() == QLatin1String("playing");
            if (type == QLatin1String("lifecycle")) {
                const QString state = e.value(QStringLiteral("state")).toString();
                if (away < 0 && state == QLatin1String("paused"))
                    away = i;
                else if (away >= 0 && back < 0 && state == QLatin1String("resumed"))
                    back = i;
                continue;
            }
            if (type == QLatin1String("player"))
                lastPlayer = e;
            if (away < 0)
                continue;
            if (back < 0) {
                if (name == QLatin1String("stream_start") || name == QLatin1String("load_success") || name == QLatin1String("watch_time"))
                    whileAway << name;
                if (playing)
                    whileAway << QStringLiteral("the player plays (%1)").arg(e.value(QStringLiteral("id")).toString());
            } else {
                startedAfter = startedAfter || name == QLatin1String("stream_start");
                heardAfter = heardAfter || (playing && !e.value(QStringLiteral("muted")).toBool());
            }
        }
        QVERIFY2(away >= 0 && back > away, run.output.constData());
        QVERIFY2(whileAway.isEmpty(), qPrintable(QStringLiteral("while away: ") + whileAway.join(QStringLiteral(", "))));
        QVERIFY2(startedAfter, "no stream started after the return");
        QVERIFY2(heardAfter, "the player did not play with sound after the return");
        // It still plays, with sound, the selected stream.
        const QJsonObject live = run.state.value(QStringLiteral("live")).toObject();
        QCOMPARE(run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(), 2);
        QVERIFY2(live.value(QStringLiteral("isPlaying")).toBool(), qPrintable(QJsonDocument(live).toJson(QJsonDocument::Compact)));
        QCOMPARE(lastPlayer.value(QStringLiteral("state")).toString(), QStringLiteral("playing"));
        QVERIFY(!lastPlayer.value(QStringLiteral("muted")).toBool());
        QCOMPARE(lastPlayer.value(QStringLiteral("id")).toString(), live.value(QStringLiteral("streamId")).toString());
        // The page takes no command it cannot run.
        QVERIFY2(!run.output.contains("is not defined"), run.output.constData());
    }

    // In a right-to-left language the row of story cards reads from the
    // right: the first card sits at the right, clear of the edge, and the
    // row ends short of the left edge.
    void rightToLeftRowStartsAtTheRight()
    {
        ZENVORO_HOST_CASE(host);
        const QString shot = host.filePath(QStringLiteral("live-ar.png"));
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("page=2"), QStringLiteral("--set"), QStringLiteral("languages=ar"),
                                      QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-live-c%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-on"), QStringLiteral("name=stream_start"),
                                      QStringLiteral("--exit-on"), QStringLiteral("name=stream_start"), QStringLiteral("--exit-after"),
                                      QStringLiteral("60000"), QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                                      QStringLiteral("calibration_choice=later"), QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"),
                                      QStringLiteral("--set"), QStringLiteral("ads_interstitial=nofill")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QImage picture(shot);
        QVERIFY2(!picture.isNull(), run.output.constData());
        // The accent pixels of the upper third: the cards' green rings.
        int left = picture.width(), right = -1;
        for (int y = 0; y < picture.height() / 3; ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (std::abs(c.red() - 0x4E) < 12 && std::abs(c.green() - 0x9F) < 12 && std::abs(c.blue() - 0x75) < 12) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        const QString where = QStringLiteral("cards from x %1 to %2 of %3").arg(left).arg(right).arg(picture.width());
        QVERIFY2(right >= 0, "no card");
        QVERIFY2(right > picture.width() - 60 && right < picture.width() - 10, qPrintable(where));
        QVERIFY2(left > 10, qPrintable(where));
    }
};

QTEST_GUILESS_MAIN(TestLiveRun)
#include "tst_live_run.moc"
