#include "lib/managers/live_kaaba_manager_android.h"
#include "lib/managers/live_kaaba_manager_apple.h"
#include "tests/support/analytics_fakes.h"

#include "tests/support/collaborator_fakes.h"
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
class FakePlayer : public LivePlayerControl {
public:
    bool ready = false;
    QStringList commands;
    bool isReady() const override { return ready; }
    void load(const QString& id) override { commands << QStringLiteral("load ") + id; }
    void play() override { commands << QStringLiteral("play"); }
    void stop() override { commands << QStringLiteral("stop"); }
    void mute() override { commands << QStringLiteral("mute"); }
    void unMute() override { commands << QStringLiteral("unMute"); }
};

const char* kStories = "{\"stories\":["
                       "{\"title\":\"Mecca\",\"image\":\"\",\"url\":\"https://www.youtube.com/watch?v=bNY8a2BB5Gc\"},"
                       "{\"title\":\"Medinah\",\"image\":\"\",\"url\":\"https://youtu.be/AqGLjVjbkZ0\"}]}";

struct LiveFixture : AnalyticsFixture, CurrentPage {
    bool onLivePage = true;
    FakeFullScreenAds ads;
    bool& interstitial = ads.interstitialShowing;
    FakePlayer player;
    int currentPageIndex() override { return onLivePage ? 2 : 1; }
    std::unique_ptr<LiveKaabaManagerApple> manager;
    LiveFixture()
    {
        LiveKaabaManagerApple::setCollaborators({this, &ads});
        manager = std::make_unique<LiveKaabaManagerApple>();
        manager->_setStoriesFromJson(QString::fromLatin1(kStories));
        manager->attachPlayer(&player);
        analytics.events.clear();
    }
    ~LiveFixture()
    {
        manager.reset();
        LiveKaabaManagerApple::setCollaborators({});
    }
};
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
        QTest::newRow("later query key") << "https://www.youtube.com/watch?feature=x&v=-VsnhrnIAko" << "-VsnhrnIAko";
        QTest::newRow("upper case host") << "HTTPS://WWW.YOUTUBE.COM/watch?v=bNY8a2BB5Gc" << "bNY8a2BB5Gc";
        QTest::newRow("other site") << "https://example.com/watch?v=bNY8a2BB5Gc" << "";
        QTest::newRow("short id") << "https://youtu.be/abc" << "";
    }
    void videoIds()
    {
        QFETCH(QString, url);
        QFETCH(QString, id);
        QCOMPARE(youTubeVideoId(url).value_or(QString()), id);
    }

    void viewTrackingMeasuresWholeSeconds()
    {
        LiveFixture f;
        QVERIFY(!f.manager->getLiveViewDuration()); // nothing tracked
        f.manager->startLiveViewTracking(QStringLiteral("mecca_1"));
        f.clock.clock.advance(10999);
        const auto d = f.manager->getLiveViewDuration();
        QVERIFY(d);
        QCOMPARE(d->value(QStringLiteral("duration_seconds")).toLongLong(), 10);
        QCOMPARE(d->value(QStringLiteral("content_type")).toString(), QStringLiteral("mecca_1"));
        QCOMPARE(d->value(QStringLiteral("stream_id")).toString(), QStringLiteral("bNY8a2BB5Gc"));
        QVERIFY(!f.manager->getLiveViewDuration()); // tracking ended
    }

    void resumeBlockedByInterstitial()
    {
        LiveFixture f;
        f.player.ready = true;
        f.interstitial = true;
        f.manager->resumeLiveVideo();
        QVERIFY(f.player.commands.isEmpty());
        QCOMPARE(f.analytics.eventNames(), QStringList{QStringLiteral("live_play_blocked")});
        QCOMPARE(f.analytics.events[0].params.value(QStringLiteral("reason")).toString(), QStringLiteral("interstitial"));
        QVERIFY(!f.manager->playWhenReady());
    }

    void resumeBeforeReadyWaitsForThePlayer()
    {
        LiveFixture f;
        f.manager->resumeLiveVideo();
        QVERIFY(f.manager->playWhenReady());
        QCOMPARE(f.analytics.events[0].params.value(QStringLiteral("reason")).toString(), QStringLiteral("player_not_ready"));
        f.player.ready = true;
        f.manager->onPlayerReady();
        QVERIFY(!f.manager->playWhenReady());
        QCOMPARE(f.player.commands, QStringList{QStringLiteral("load bNY8a2BB5Gc")});
    }

    void resumePlaysAndStartsTheHeartbeat()
    {
        LiveFixture f;
        f.player.ready = true;
        f.manager->startLiveViewTracking(QStringLiteral("mecca_1"));
        f.manager->resumeLiveVideo();
        QCOMPARE(f.player.commands, (QStringList{QStringLiteral("unMute"), QStringLiteral("play")}));
        f.clock.clock.advance(60000);
        QCOMPARE(f.analytics.eventNames(), (QStringList{QStringLiteral("watch_time"), QStringLiteral("watch_time")}));
        QCOMPARE(f.analytics.events[0].params.value(QStringLiteral("content_type")).toString(), QStringLiteral("mecca_1"));
        f.manager->pauseLiveVideo();
        f.clock.clock.advance(60000);
        QCOMPARE(f.analytics.events.size(), 2); // the pause stopped the heartbeat
        QCOMPARE(f.player.commands.mid(2), (QStringList{QStringLiteral("mute"), QStringLiteral("stop")}));
    }

    void pauseWithoutMuteUnmutes()
    {
        LiveFixture f;
        f.player.ready = true;
        f.manager->pauseLiveVideo(false);
        QCOMPARE(f.player.commands, (QStringList{QStringLiteral("unMute"), QStringLiteral("stop")}));
    }

    void pauseBeforeReadyStopsTheVideoOnceReady()
    {
        LiveFixture f;
        f.onLivePage = false;
        f.manager->resumeLiveVideo(); // a resume that then loses to the page change
        f.manager->pauseLiveVideo();
        QVERIFY(f.manager->stopWhenReady());
        QVERIFY(!f.manager->playWhenReady()); // off the live page the pending play is dropped
        f.player.ready = true;
        f.manager->onPlayerReady();
        QCOMPARE(f.player.commands, (QStringList{QStringLiteral("mute"), QStringLiteral("stop")}));
        QVERIFY(!f.manager->stopWhenReady());
        QVERIFY(!f.manager->isPlaying());
    }

    void pauseOnTheLivePageKeepsAPendingPlay()
    {
        LiveFixture f;
        f.manager->resumeLiveVideo();
        f.manager->pauseLiveVideo();
        QVERIFY(f.manager->playWhenReady());
    }

    void unreadableStoriesFallBackToOneStory()
    {
        LiveFixture f;
        f.manager->_setStoriesFromJson(QStringLiteral("{\"stories\":[]}"));
        QCOMPARE(f.manager->stories().size(), 1);
        QCOMPARE(f.analytics.eventNames(), QStringList{QStringLiteral("rc_parse_fail")});
        QCOMPARE(f.analytics.events[0].params.value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
        f.manager->_setStoriesFromJson(QStringLiteral("{\"stories\":[{\"url\":5}]}"));
        QCOMPARE(f.analytics.events.size(), 2);
    }

    void currentStreamIdFollowsTheSelectedStory()
    {
        LiveFixture f;
        QCOMPARE(f.manager->currentStreamId(), std::optional(QStringLiteral("bNY8a2BB5Gc")));
        f.manager->_setStoriesFromJson(QStringLiteral("{\"stories\":[{\"title\":\"x\",\"url\":\"https://example.com\"}]}"));
        QVERIFY(!f.manager->currentStreamId());
    }

    void androidVariantHasOnlyTheStartValues()
    {
        AnalyticsFixture f;
        LiveKaabaManagerAndroid m;
        QVERIFY(m.stories().isEmpty());
        QCOMPARE(m.storiesNumber(), 3);
        QVERIFY(!m.currentStreamId());
        QVERIFY(f.analytics.events.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLiveKaabaManager)
#include "tst_live_kaaba_manager.moc"
