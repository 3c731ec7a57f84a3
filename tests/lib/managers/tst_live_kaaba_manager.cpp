/*
 * Drives the live stream manager through LiveFixture and judges it by what comes out: the scripts
 * sent to the fake player page, the analytics events and the manager's state flags. A test reports
 * player readiness, states and errors through the fixture, changes the context flags for page, ads
 * and foreground, and moves a fake clock for delays and heartbeats. Scripts pile up until
 * takeScripts() hands them over and empties the list, so tests call it before the action they want
 * to measure. The list service runs against a loopback server, which needs the real event loop and
 * a base URL that is put back afterwards.
 */
#include "lib/managers/kaaba_live_stream_service.h"
#include "lib/managers/live_kaaba_manager_android.h"
#include "lib/managers/live_kaaba_manager_apple.h"
#include "lib/web_video_player/video_service_hosts.h"
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/test_support.h"
#include "tests/support/live_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// Three streams give a first, a middle and a last one, which the tests for moving on after errors
// need. The ids have the eleven characters that a video id must have.
const char* kThreeStories = "{\"stories\":["
                            "{\"title\":\"A\",\"url\":\"https://www.youtube.com/watch?v=aaaaaaaaaaa\"},"
                            "{\"title\":\"B\",\"url\":\"https://www.youtube.com/watch?v=bbbbbbbbbbb\"},"
                            "{\"title\":\"C\",\"url\":\"https://www.youtube.com/watch?v=ccccccccccc\"}]}";
// JSON written with single quotes, for readability.
QByteArray json(const char* text) { return QByteArray(text).replace('\'', '"'); }
} // namespace

class TestLiveKaabaManager : public QObject {
    Q_OBJECT
private slots:
    void videoIds_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("id");
        QTest::newRow("watch") << "https://www.youtube.com/watch?v=bNY8a2BB5Gc" << "bNY8a2BB5Gc";
        QTest::newRow("short link") << "https://youtu.be/AqGLjVjbkZ0?t=3" << "AqGLjVjbkZ0";
        QTest::newRow("embed") << "youtube.com/embed/MK2nnk0B1bA" << "MK2nnk0B1bA";
        QTest::newRow("v path") << "http://youtube.com/v/MK2nnk0B1bA" << "MK2nnk0B1bA";
        QTest::newRow("later query key") << "https://www.youtube.com/watch?feature=x&v=-VsnhrnIAko" << "-VsnhrnIAko";
        // Scheme and host are matched without regard to case, but the id keeps its case, because
        // ids are case-sensitive.
        QTest::newRow("upper case host") << "HTTPS://WWW.YOUTUBE.COM/watch?v=bNY8a2BB5Gc" << "bNY8a2BB5Gc";
        // The trailing "x" is cut off and the first eleven characters are taken, whereas ten
        // characters in the next row give no id.
        QTest::newRow("12 characters: first 11") << "https://youtu.be/bNY8a2BB5Gcx" << "bNY8a2BB5Gc";
        QTest::newRow("10 characters") << "https://www.youtube.com/watch?v=bNY8a2BB5G" << "";
        QTest::newRow("live path") << "https://www.youtube.com/live/bNY8a2BB5Gc" << "";
        QTest::newRow("other site") << "https://example.com/watch?v=bNY8a2BB5Gc" << "";
        // The host must be matched to its end. Looking for "youtube.com" at the start of the host
        // would accept this address.
        QTest::newRow("look-alike domain") << "https://youtube.com.evil.test/watch?v=bNY8a2BB5Gc" << "";
    }
    void videoIds()
    {
        QFETCH(QString, url);
        QFETCH(QString, id);
        QCOMPARE(getYouTubeVideoId(url).value_or(QString()), id);
    }

    void remoteStories()
    {
        LiveFixture f;
        // A missing title is the empty text; a numeric one fails the whole list.
        f.manager->_setStoriesFromJson(QStringLiteral("{\"stories\":[{\"url\":\"https://youtu.be/AqGLjVjbkZ0\"}]}"));
        QCOMPARE(f.manager->stories().size(), 1);
        QCOMPARE(f.manager->stories()[0].title, QString());
        QVERIFY(f.analytics.events.isEmpty());
        // An empty list counts as a failure just like malformed text. In each case the manager
        // ends up with one built-in story without a title. The good list above had one story too,
        // so it is the address that shows the replacement.
        for (const char* bad : {"{\"stories\":[]}", "{\"stories\":[{\"title\":5}]}", "[1]", "not json"}) {
            f.manager->_setStoriesFromJson(QString::fromLatin1(bad));
            QCOMPARE(f.manager->stories().size(), 1);
            QCOMPARE(f.manager->stories()[0].title, QString());
            QCOMPARE(f.manager->stories()[0].url, QStringLiteral("https://www.youtube.com/watch?v=") + LiveKaabaManagerApple::currentVideoId());
        }
        // One report for each of the four bad inputs.
        QCOMPARE(f.eventsNamed(QStringLiteral("rc_parse_fail")).size(), 4);
        QCOMPARE(f.analytics.events[0].params.value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
    }

    void viewTrackingMeasuresWholeSeconds()
    {
        LiveFixture f;
        // Without a started tracking there is nothing to measure, so no duration is returned.
        QVERIFY(!f.manager->getLiveViewDuration());
        f.manager->startLiveViewTracking(QStringLiteral("mecca_1"));
        // 10999 ms becomes 10 seconds: the part of a second is dropped, not rounded.
        f.clock.clock.advance(10999);
        const auto d = f.manager->getLiveViewDuration();
        QVERIFY(d);
        QCOMPARE(d->value(QStringLiteral("duration_seconds")).toLongLong(), 10);
        QCOMPARE(d->value(QStringLiteral("content_type")).toString(), QStringLiteral("mecca_1"));
        QCOMPARE(d->value(QStringLiteral("stream_id")).toString(), QStringLiteral("bNY8a2BB5Gc"));
        // Reading the duration ends the tracking, so a second read gives nothing and the same
        // viewing time cannot be reported twice.
        QVERIFY(!f.manager->getLiveViewDuration());
    }

    void resumeBlockedByInterstitial()
    {
        LiveFixture f;
        f.ready();
        // Discards what readiness itself sent, so the empty list checked below speaks for the
        // resume alone.
        f.takeScripts();
        f.context.interstitial = true;
        f.manager->resumeLiveVideo();
        QVERIFY(f.page.scripts.isEmpty());
        // value(0) gives an empty entry when no event was recorded, so a missing report fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(f.eventsNamed(QStringLiteral("live_play_blocked")).value(0).value(QStringLiteral("reason")).toString(),
                 QStringLiteral("interstitial"));
        QVERIFY(!f.manager->isHeartbeatRunning());
    }

    // Nothing plays while the app is away or behind an app-open ad, however
    // the page's resume, the player's readiness, the ad's show and close and
    // the app's going away and return fall: once the app is in front with no
    // ad up, the stream plays, unmuted, with the heartbeat, loading the
    // selected stream when the player got ready meanwhile. Steps: resume (the
    // page's resume, 500 ms after entering), ready (the player's first ready
    // value), ad (the ad's show pauses the stream), close (the ad closes or
    // fails to show; its close resumes), away (the app is sent to the
    // background; the shell pauses the stream), back (the app returns),
    // playing (a load that was under way reports playing).
    void nothingPlaysAwayOrBehindAnAppOpenAd_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("whenClear");
        // A load is expected when a resume is owed and the player gets ready while covered, or as
        // the last step. A plain play is expected when the first ready value came earlier, in
        // front. In "resume,away,ready,back,ad,close" the return already sends the load, so
        // closing the ad just plays.
        const QStringList load{QStringLiteral("unMute()"), loadScript(QStringLiteral("bNY8a2BB5Gc"))};
        const QStringList play{QStringLiteral("unMute()"), QStringLiteral("play()")};
        QTest::newRow("resume waits for the player, which gets ready behind the ad") << "resume,ad,ready,close" << load;
        QTest::newRow("ready behind the ad before the page's resume") << "ad,ready,resume,close" << load;
        QTest::newRow("ready player, resumed while the ad shows") << "ready,ad,resume,close" << play;
        QTest::newRow("sent away before the page's resume, ready while away") << "away,resume,ready,back" << load;
        QTest::newRow("resume waits for the player, sent away, ready while away") << "resume,away,ready,back" << load;
        QTest::newRow("ready player, the page's resume while away") << "ready,away,resume,back" << play;
        QTest::newRow("back before the player is ready") << "away,resume,back,ready" << load;
        QTest::newRow("a load under way plays while away") << "resume,ready,away,playing,back" << play;
        QTest::newRow("the ad shows and fails while away") << "resume,away,ad,ready,close,back" << load;
        QTest::newRow("sent away with the ad up, it closes while away") << "resume,ad,away,ready,close,back" << load;
        QTest::newRow("back with the ad still up") << "resume,ad,away,ready,back,close" << load;
        QTest::newRow("the return's own ad") << "resume,away,ready,back,ad,close" << play;
        QTest::newRow("playing stream, the ad closes while away") << "ready,resume,ad,away,close,back" << play;
    }
    void nothingPlaysAwayOrBehindAnAppOpenAd()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, whenClear);
        LiveFixture f;
        f.manager->startLiveViewTracking(QStringLiteral("mecca_1"));
        QStringList last;
        // Walks through the steps and keeps the scripts of the latest one. After each step that
        // leaves the app away or behind an ad it checks that nothing was started. What the last
        // step sent is compared with the row once the loop is done.
        for (const QString& step : order.split(QLatin1Char(','))) {
            f.takeScripts();
            if (step == QLatin1String("resume")) {
                f.manager->resumeLiveVideo();
            } else if (step == QLatin1String("ready")) {
                f.ready();
            } else if (step == QLatin1String("playing")) {
                f.state(PlayerState::playing);
            } else if (step == QLatin1String("ad")) {
                // As the ad's show does: the stream is paused, then the ad
                // is about to show.
                f.manager->pauseLiveVideo();
                f.context.appOpenAd = true;
            } else if (step == QLatin1String("close")) {
                f.context.appOpenAd = false;
                // Runs even if the app is still away. In "resume,ad,away,ready,close,back" this
                // call must send nothing, and the load has to wait for the return.
                f.manager->resumeLiveVideo();
            } else if (step == QLatin1String("away")) {
                f.context.inFront = false;
                f.manager->pauseLiveVideo();
            } else {
                // Catches a misspelled step in a row, which would otherwise be taken for a return
                // to the front.
                QCOMPARE(step, QStringLiteral("back"));
                // No resume is called on the manager here, unlike in the close step: the return by
                // itself has to bring the stream back.
                f.context.setInFront(true);
            }
            last = f.takeScripts();
            // Steps in front without an ad may play, so the checks below do not apply to them.
            if (f.context.inFront && !f.context.appOpenAd)
                continue;
            // Covered: nothing is loaded, unmuted or played, no stream
            // starts and no watch time counts.
            const QString where = step + QStringLiteral(": ") + last.join(QLatin1Char(' '));
            QVERIFY2(!last.contains(QStringLiteral("play()")) && !last.contains(QStringLiteral("unMute()")) &&
                         last.filter(QStringLiteral("loadById")).isEmpty(),
                     qPrintable(where));
            QVERIFY2(!f.manager->isHeartbeatRunning(), qPrintable(where));
            // Counted before and after, because the heartbeat may have run in an earlier step. A
            // heartbeat beats within 30 seconds, so one left running would raise the number.
            const int beats = f.eventsNamed(QStringLiteral("watch_time")).size();
            f.clock.clock.advance(30000);
            QCOMPARE(f.eventsNamed(QStringLiteral("watch_time")).size(), beats);
            // Matters for the row in which a load reports playing while the app is away: that must
            // not count as a started stream.
            QVERIFY2(f.eventsNamed(QStringLiteral("stream_start")).isEmpty(), qPrintable(where));
        }
        // In front with no ad up: the last step plays the stream.
        QCOMPARE(last, whenClear);
        QVERIFY(f.manager->isHeartbeatRunning());
        // The return must have used up the remembered resume, or a later return would start the
        // stream again.
        QVERIFY(!f.manager->resumeWhenInFront());
        // A later resume plays: the load is not owed twice.
        f.manager->pauseLiveVideo();
        f.takeScripts();
        f.manager->resumeLiveVideo();
        QCOMPARE(f.takeScripts(), (QStringList{QStringLiteral("unMute()"), QStringLiteral("play()")}));
    }

    // First visit: the resume finds the player not ready; the first ready
    // value on the live page plays the selected stream unmuted, with the
    // heartbeat.
    void firstVisitPlaysOnceReadyWithHeartbeat()
    {
        LiveFixture f;
        f.manager->startLiveViewTracking(QStringLiteral("mecca_1"));
        f.manager->resumeLiveVideo();
        // The resume could not play yet and is remembered. The first ready value uses it up, as
        // the check after ready() shows.
        QVERIFY(f.manager->playWhenReady());
        QCOMPARE(f.eventsNamed(QStringLiteral("live_play_blocked")).value(0).value(QStringLiteral("reason")).toString(),
                 QStringLiteral("player_not_ready"));
        f.ready();
        QVERIFY(!f.manager->playWhenReady());
        // The stream is loaded rather than just played, since nothing was loaded while the player
        // was not ready.
        QCOMPARE(f.takeScripts(), (QStringList{QStringLiteral("unMute()"), loadScript(QStringLiteral("bNY8a2BB5Gc"))}));
        QVERIFY(f.manager->isHeartbeatRunning());
        // 30 seconds is one heartbeat interval, so exactly one watch_time event is due.
        f.clock.clock.advance(30000);
        const auto beats = f.eventsNamed(QStringLiteral("watch_time"));
        QCOMPARE(beats.size(), 1);
        QCOMPARE(beats[0].value(QStringLiteral("content_type")).toString(), QStringLiteral("mecca_1"));
        QCOMPARE(beats[0].value(QStringLiteral("stream_id")).toString(), QStringLiteral("bNY8a2BB5Gc"));
    }

    void pauseAndResumeWhenReady()
    {
        LiveFixture f;
        f.ready();
        f.takeScripts();
        f.manager->resumeLiveVideo();
        QCOMPARE(f.takeScripts(), (QStringList{QStringLiteral("unMute()"), QStringLiteral("play()")}));
        f.manager->pauseLiveVideo();
        QCOMPARE(f.takeScripts(), (QStringList{QStringLiteral("mute()"), QStringLiteral("stop()")}));
        QVERIFY(!f.manager->isHeartbeatRunning());
        // The argument decides about the sound and not about the stop: with false the player is
        // unmuted, but the stream is stopped all the same.
        f.manager->pauseLiveVideo(false);
        QCOMPARE(f.takeScripts(), (QStringList{QStringLiteral("unMute()"), QStringLiteral("stop()")}));
    }

    void leavingBeforeReadyStopsOnceReady()
    {
        LiveFixture f;
        f.manager->resumeLiveVideo();
        f.context.onLivePage = false;
        f.manager->pauseLiveVideo();
        // The pause turns the owed play into an owed stop. Both flags are checked, because a play
        // left standing would start the stream on a page the user has left.
        QVERIFY(f.manager->stopWhenReady());
        QVERIFY(!f.manager->playWhenReady());
        f.ready();
        QCOMPARE(f.takeScripts(), (QStringList{QStringLiteral("mute()"), QStringLiteral("stop()")}));
        QVERIFY(!f.manager->isPlaying());
    }

    void videoPlayingOffThePageIsStopped()
    {
        LiveFixture f;
        f.ready();
        f.manager->resumeLiveVideo();
        f.takeScripts();
        f.context.onLivePage = false;
        // The player can report playing after the user has left. The report itself triggers the
        // stop, with no pause called by the page.
        f.state(PlayerState::playing);
        QCOMPARE(f.takeScripts(), (QStringList{QStringLiteral("mute()"), QStringLiteral("stop()")}));
        QVERIFY(!f.manager->isHeartbeatRunning());
    }

    // Values after the stream started: spinner while loading, stream_start and
    // load_success once per load.
    void playingStartsTheStreamOnce()
    {
        LiveFixture f;
        f.ready();
        f.state(PlayerState::buffering);
        QVERIFY(f.manager->isVideoLoading());
        f.state(PlayerState::playing);
        // A further value after playing, such as a new position, must not be taken for another
        // start.
        f.report({.positionMs = 100});
        QVERIFY(!f.manager->isVideoLoading());
        QVERIFY(f.manager->isPlaying());
        QCOMPARE(f.eventsNamed(QStringLiteral("stream_start")).size(), 1);
        // The filter keeps the order of events, so this checks both that each came once and that
        // stream_start precedes load_success.
        QCOMPARE(f.analytics.eventNames().filter(QRegularExpression(QStringLiteral("stream_start|load_success"))),
                 (QStringList{QStringLiteral("stream_start"), QStringLiteral("load_success")}));
        f.state(PlayerState::paused);
        QVERIFY(!f.manager->isPlaying());
    }

    // 100, 101 and 150 are permanent and the others are transient. Errors without a number of
    // their own are reported as -1.
    void errorCodes_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("permanent");
        QTest::newRow("html5") << int(YoutubeError::html5Error) << 5 << false;
        QTest::newRow("not found") << int(YoutubeError::videoNotFound) << 100 << true;
        QTest::newRow("not embeddable") << int(YoutubeError::notEmbeddable) << 101 << true;
        QTest::newRow("cannot find") << int(YoutubeError::cannotFindVideo) << 105 << false;
        QTest::newRow("same as not embeddable") << int(YoutubeError::sameAsNotEmbeddable) << 150 << true;
        QTest::newRow("invalid param") << int(YoutubeError::invalidParam) << -1 << false;
        QTest::newRow("unknown") << int(YoutubeError::unknown) << -1 << false;
    }
    void errorCodes()
    {
        QFETCH(int, error);
        QFETCH(int, code);
        QFETCH(bool, permanent);
        LiveFixture f;
        f.ready();
        f.takeScripts();
        f.error(YoutubeError(error));
        const auto reports = f.eventsNamed(QStringLiteral("player_error"));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].value(QStringLiteral("error_code")).toInt(), code);
        QCOMPARE(reports[0].value(QStringLiteral("stream_id")).toString(), QStringLiteral("bNY8a2BB5Gc"));
        // A permanent error begins a waiting period and sends no script, while a transient one is
        // answered with a reload.
        QCOMPARE(f.manager->isWarmupGraceActive(), permanent);
        // A transient error reloads the same stream at once.
        QCOMPARE(f.takeScripts(), permanent ? QStringList() : QStringList{loadScript(QStringLiteral("bNY8a2BB5Gc"))});
    }

    // Transient errors without a start: reload, next stream, fall-back at the
    // last. A value that still carries an already handled error does not count
    // again.
    void transientErrorsMoveOnOnce()
    {
        // The single reload is shared by the streams until one starts. The first error reloads
        // stream 0 and the second moves to 1. The third moves straight on to 2 without a reload,
        // and the fourth finds no further stream, so the fall-back appears and the selection stays
        // at 2.
        LiveFixture f(kThreeStories);
        f.ready();
        f.manager->resumeLiveVideo();
        f.error(YoutubeError::html5Error);
        QCOMPARE(f.manager->selectedStoryIndex(), 0);
        QCOMPARE(f.manager->transientRetryCount(), 1);
        f.state(PlayerState::unStarted); // the reload's first report, old error still attached
        QCOMPARE(f.manager->selectedStoryIndex(), 0);
        f.error(YoutubeError::cannotFindVideo);
        QCOMPARE(f.manager->selectedStoryIndex(), 1);
        f.state(PlayerState::buffering);
        QCOMPARE(f.manager->selectedStoryIndex(), 1);
        f.error(YoutubeError::html5Error);
        QCOMPARE(f.manager->selectedStoryIndex(), 2);
        f.error(YoutubeError::html5Error);
        QVERIFY(f.manager->showFallback());
        QCOMPARE(f.manager->selectedStoryIndex(), 2);
        // The heartbeat goes on during the fall-back.
        f.clock.clock.advance(30000);
        QCOMPARE(f.eventsNamed(QStringLiteral("watch_time")).size(), 1);
        // A start resets the reload allowance.
        f.state(PlayerState::playing);
        QCOMPARE(f.manager->transientRetryCount(), 0);
    }

    // A switch away from a playing stream: the new load has not started, so
    // its error is handled, not ignored as one of a playing stream.
    void newLoadIsNotStartedByTheLastOnesState()
    {
        LiveFixture f;
        f.ready();
        f.state(PlayerState::playing);
        QVERIFY(f.manager->streamStarted());
        f.manager->clickedCard(1);
        f.clock.clock.flush();
        QVERIFY(!f.manager->streamStarted());
        QVERIFY(f.manager->isVideoLoading());
        // Had the old playing state been carried over, this error would only be reported and the
        // retry count would stay at 0.
        f.error(YoutubeError::html5Error);
        QCOMPARE(f.manager->transientRetryCount(), 1);
        // The one event belongs to the first stream; the new load has not added any.
        QCOMPARE(f.eventsNamed(QStringLiteral("stream_start")).size(), 1);
    }

    void permanentErrorGrace()
    {
        LiveFixture f(kThreeStories);
        f.ready();
        f.error(YoutubeError::videoNotFound);
        // The grace lasts 12 seconds from the first error. 6000 and 5999 ms make 11999, so the
        // selection still holds, and one more millisecond moves it on. Had the second error
        // restarted the grace, the switch would come at 18 seconds.
        f.clock.clock.advance(6000);
        f.error(YoutubeError::notEmbeddable); // does not restart the grace
        f.clock.clock.advance(5999);
        QCOMPARE(f.manager->selectedStoryIndex(), 0);
        f.clock.clock.advance(1);
        QCOMPARE(f.manager->selectedStoryIndex(), 1);
        // A start during the grace keeps the stream.
        f.error(YoutubeError::sameAsNotEmbeddable);
        f.state(PlayerState::playing);
        QVERIFY(!f.manager->isWarmupGraceActive());
        // Well past the 12 seconds, so a grace timer that had survived the start would have moved
        // the selection by now.
        f.clock.clock.advance(30000);
        QCOMPARE(f.manager->selectedStoryIndex(), 1);
        // An error after the start is only reported.
        const int before = f.eventsNamed(QStringLiteral("player_error")).size();
        f.error(YoutubeError::html5Error);
        QCOMPARE(f.eventsNamed(QStringLiteral("player_error")).size(), before + 1);
        QCOMPARE(f.manager->selectedStoryIndex(), 1);
    }

    void permanentErrorBeforeReadyWaits24s()
    {
        LiveFixture f;
        // The fixture's player is not ready yet, so the error is given to the manager directly.
        // After the first 12 seconds the grace is extended once by the same length, which leaves a
        // slow player 24 seconds before the stream is given up.
        f.manager->onPlayerError(100, true);
        f.clock.clock.advance(12000);
        QVERIFY(f.manager->graceExtended());
        QCOMPARE(f.manager->selectedStoryIndex(), 0);
        f.clock.clock.advance(12000);
        QCOMPARE(f.manager->selectedStoryIndex(), 1);
        // On the last stream the grace ends in the fall-back.
        f.manager->onPlayerError(150, true);
        f.clock.clock.advance(24000);
        QVERIFY(f.manager->showFallback());
    }

    void cardSwitch()
    {
        LiveFixture f;
        f.ready();
        f.takeScripts();
        f.manager->clickedCard(1);
        QVERIFY(!f.manager->cardsReady());
        // A switch on a ready player sends the load and nothing else, with no separate unmute or
        // play.
        QCOMPARE(f.takeScripts(), QStringList{loadScript(QStringLiteral("AqGLjVjbkZ0"))});
        // The cards are locked for one second after a switch. The ignored click also leaves no
        // live_content_switch event, which is why one is expected below.
        f.manager->clickedCard(0); // within 1 s: ignored
        QCOMPARE(f.manager->selectedStoryIndex(), 1);
        f.clock.clock.advance(1000);
        QVERIFY(f.manager->cardsReady());
        const auto sw = f.eventsNamed(QStringLiteral("live_content_switch"));
        QCOMPARE(sw.size(), 1);
        QCOMPARE(sw[0].value(QStringLiteral("content_type")).toString(), QStringLiteral("mecca_2"));
        QCOMPARE(sw[0].value(QStringLiteral("stream_id")).toString(), QStringLiteral("AqGLjVjbkZ0"));
        // The switch keeps the viewing time running under the new content type, though this test
        // did not start tracking itself. Card 1 is reported as "mecca_2", since the numbering in
        // the name starts at 1.
        QCOMPARE(f.manager->getLiveViewDuration()->value(QStringLiteral("content_type")).toString(), QStringLiteral("mecca_2"));
    }

    void fullScreenTurnsTheScreen()
    {
        LiveFixture f;
        f.player().reportFullscreen(true);
        f.player().reportFullscreen(false);
        // Entering allows both landscape directions and leaving goes back to upright portrait. The
        // pair of reports adds up to one interstitial resume, not two.
        QCOMPARE(f.orientation.calls.size(), 2);
        QCOMPARE(f.orientation.calls[0], (QList<DeviceOrientation>{DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeRight}));
        QCOMPARE(f.orientation.calls[1], QList<DeviceOrientation>{DeviceOrientation::portraitUp});
        QCOMPARE(f.context.interstitialResumes, 1);
    }

    // Back in front on the live page with the video playing: the normal
    // resume (unmuted, heartbeat); elsewhere nothing.
    void returnToFrontResumesOnTheLivePage()
    {
        LiveFixture f;
        f.ready();
        f.takeScripts();
        f.context.onLivePage = false;
        // Off the live page the player's request is ignored completely. The same request on the
        // page has the full effect of a resume.
        f.player().requestResume();
        QVERIFY(f.page.scripts.isEmpty());
        f.context.onLivePage = true;
        f.player().requestResume();
        QCOMPARE(f.takeScripts(), (QStringList{QStringLiteral("unMute()"), QStringLiteral("play()")}));
        QVERIFY(f.manager->isHeartbeatRunning());
    }

    // The player view was rebuilt: the new page loads the manager's current
    // stream once ready, and a pause meanwhile waits for it.
    void newPageLoadsTheCurrentStream()
    {
        LiveFixture f;
        f.ready();
        f.manager->clickedCard(1);
        f.clock.clock.advance(1000);
        f.report({.isReady = false}); // the old view went away
        f.takeScripts();
        // With the player not ready the pause cannot be sent as a script, so it is kept in
        // stopWhenReady.
        f.manager->pauseLiveVideo();
        QVERIFY(f.page.scripts.isEmpty());
        QVERIFY(f.manager->stopWhenReady());
        f.ready();
        // The load names the stream of the card clicked before the view went away, not the first
        // one in the list.
        QCOMPARE(f.takeScripts(), QStringList{loadScript(QStringLiteral("AqGLjVjbkZ0"))});
    }

    void androidVariantHasOnlyTheStartValues()
    {
        AnalyticsFixture f;
        LiveKaabaManagerAndroid m;
        QVERIFY(m.stories().isEmpty());
        // The number stays at 3 although the list is empty, so it must not be used as a bound for
        // indexing stories().
        QCOMPARE(m.storiesNumber(), 3);
        QVERIFY(!m.currentStreamId());
        m.updateVideo();
        QCOMPARE(LiveKaabaManagerAndroid::currentVideoId(), QStringLiteral("-VsnhrnIAko"));
        QVERIFY(f.analytics.events.isEmpty());
    }

    // The stream-list service against a loopback server.
    void fetch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("images");
        // "abc" is no valid video id, yet its entry is kept: the story is in the list and its
        // stream id is empty.
        QTest::newRow("list") << 200
                              << json("[{'videoId':'AqGLjVjbkZ0','thumbnailUrl':'https://i.test/1.jpg'},{'videoId':'abc'}]")
                              << QStringList{"AqGLjVjbkZ0", ""} << QStringList{"https://i.test/1.jpg", ""};
        // A number, an empty id and a numeric id each cost the entry. A numeric thumbnail costs
        // just the image, since a stream can be shown without one.
        QTest::newRow("bad items dropped") << 200 << json("[1,{'videoId':''},{'videoId':5},{'videoId':'bNY8a2BB5Gc','thumbnailUrl':7}]")
                                           << QStringList{"bNY8a2BB5Gc"} << QStringList{""};
        // When no entry survives, the result is no list at all rather than an empty one, so the
        // caller keeps the list it has.
        QTest::newRow("only bad items") << 200 << json("[{'videoId':''}]") << QStringList{} << QStringList{};
        // The body would be usable, but the status decides first.
        QTest::newRow("server error") << 500 << json("[{'videoId':'bNY8a2BB5Gc'}]") << QStringList{} << QStringList{};
        QTest::newRow("not a list") << 200 << json("{'videoId':'bNY8a2BB5Gc'}") << QStringList{} << QStringList{};
        QTest::newRow("empty list") << 200 << QByteArray("[]") << QStringList{} << QStringList{};
    }
    void fetch()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, images);
        AnalyticsFixture f;
        LoopbackHttpServer server([&](const HttpRequestRecord&) { return HttpAnswer::json(body, status); });
        QVERIFY(server.start());
        KaabaLiveStreamService::setBaseUrlForTests(server.baseUrl());
        auto t = KaabaLiveStreamService::fetch();
        QVERIFY(waitFor(t));
        // Put back before the comparisons, because a failing one returns from the function at
        // once. The address is static, so later tests would otherwise call a server that is gone.
        KaabaLiveStreamService::setBaseUrlForTests({});
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].url.toString(), QStringLiteral("/getKaabaLiveStreams?thumbs=1"));
        const auto list = t.result();
        // An absent list is expected in the rows without ids; the function ends there, before the
        // list is read.
        QCOMPARE(bool(list), !ids.isEmpty());
        if (!list)
            return;
        QStringList gotIds, gotImages;
        for (const LiveStory& s : *list) {
            gotIds << s.streamId();
            gotImages << s.image;
            // The service's answers carry no titles, so each story has the empty text.
            QCOMPARE(s.title, QString());
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotImages, images);
    }

    void fetchGivesUpAfter8s()
    {
        LiveFixture f(kThreeStories);
        LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpAnswer::hanging(); });
        QVERIFY(server.start());
        KaabaLiveStreamService::setBaseUrlForTests(server.baseUrl());
        f.manager->refreshStories();
        QVERIFY(f.manager->isFetchingStories());
        // Waits in real time until the request has arrived, so that the timeout is measured on a
        // request that is really under way.
        QVERIFY(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));
        f.clock.clock.advance(7999);
        // Lets the event loop deliver a timeout that came too early. At 7999 ms the fetch must
        // still be running, and the next millisecond completes the 8 seconds.
        QTest::qWait(50);
        QVERIFY(f.manager->isFetchingStories());
        f.clock.clock.advance(1);
        QVERIFY(QTest::qWaitFor([&] { return !f.manager->isFetchingStories(); }, 5000));
        KaabaLiveStreamService::setBaseUrlForTests({});
        const auto src = f.eventsNamed(QStringLiteral("stream_list_source"));
        QCOMPARE(src.size(), 1);
        // After the timeout the seeded list stays in use, and the report names it as the source
        // with its three streams.
        QCOMPARE(src[0].value(QStringLiteral("source")).toString(), QStringLiteral("rc_seed"));
        QCOMPARE(src[0].value(QStringLiteral("count")).toInt(), 3);
        QCOMPARE(f.manager->stories().size(), 3);
    }

    // A fetched list replaces the seeded one, clamps the selection, clears the
    // fall-back and loads the selected stream.
    void refreshReplacesTheList()
    {
        LiveFixture f(kThreeStories);
        f.ready();
        f.manager->clickedCard(2);
        // Ends the lock that follows a card click before the errors are reported.
        f.clock.clock.advance(1000);
        f.manager->onPlayerError(5, false);
        // The first error uses up the reload. The second has no next stream to go to, since index
        // 2 is the last, so the fall-back appears.
        f.manager->onPlayerError(5, false);
        QVERIFY(f.manager->showFallback());
        LoopbackHttpServer server([](const HttpRequestRecord&) {
            return HttpAnswer::json(json("[{'videoId':'AqGLjVjbkZ0'},{'videoId':'bNY8a2BB5Gc'}]"));
        });
        QVERIFY(server.start());
        KaabaLiveStreamService::setBaseUrlForTests(server.baseUrl());
        f.takeScripts();
        f.manager->refreshStories();
        QVERIFY(QTest::qWaitFor([&] { return !f.manager->isFetchingStories(); }, 5000));
        KaabaLiveStreamService::setBaseUrlForTests({});
        QCOMPARE(f.manager->stories().size(), 2);
        // Index 2 does not exist in a list of two, so the selection moves to the new last entry,
        // 1, and the load below names that entry's stream.
        QCOMPARE(f.manager->selectedStoryIndex(), 1);
        QVERIFY(!f.manager->showFallback());
        QCOMPARE(f.takeScripts(), QStringList{loadScript(QStringLiteral("bNY8a2BB5Gc"))});
        const auto src = f.eventsNamed(QStringLiteral("stream_list_source"));
        QCOMPARE(src.value(0).value(QStringLiteral("source")).toString(), QStringLiteral("fetched"));
        QCOMPARE(src.value(0).value(QStringLiteral("count")).toInt(), 2);
    }
};

// A core application is enough here, as the player page is a fake. Its event loop is still needed
// for the loopback server and the waits.
QTEST_GUILESS_MAIN(TestLiveKaabaManager)
#include "tst_live_kaaba_manager.moc"
