/*
 * Drives a LiveKaabaManagerApple without a real player page or shell. Scripts sent to the page
 * collect in RecordingPage, and the page's side of the talk goes the other way:
 * LiveFixture::report merges a change into `value`, hands it to the player controller and flushes
 * the clock. Shell state is set through FakeLiveContext's fields, and requested orientations are
 * recorded. The clock, host and analytics recorder come from the AnalyticsFixture base.
 */
#pragma once
// The live-stream manager on a fake clock with a recording player page, a
// settable shell context and a recording orientation platform.
#include "lib/managers/live_kaaba_manager_apple.h"
#include "lib/platform/orientation_platform.h"
#include "tests/support/analytics_fakes.h"

namespace zenvoro::testing {

class RecordingPage : public PlayerPageRunner {
public:
    QStringList scripts;
    void runJavaScript(const QString& script) override { scripts << script; }
};

class FakeLiveContext : public LiveScreenContext {
public:
    bool onLivePage = true;
    bool interstitial = false;
    bool appOpenAd = false;
    bool inFront = true;
    int interstitialResumes = 0;
    StreamController<bool> returns; // true: back in front
    bool isOnLivePage() const override { return onLivePage; }
    bool isInterstitialShowing() const override { return interstitial; }
    bool isAppOpenAdShowing() const override { return appOpenAd; }
    bool isAppInFront() const override { return inFront; }
    Subscription listenReturnToFront(std::function<void()> onReturn) override
    {
        // The event's value is dropped because setInFront adds nothing when the app leaves, so an
        // event by itself means a return.
        return returns.stream().listen([f = std::move(onReturn)](const bool&) { f(); });
    }
    // The app is sent away or comes back.
    void setInFront(bool front)
    {
        // Set before the event goes out, so a listener that asks isAppInFront() already gets true.
        // There is no test for a change: calling this twice with true sends two returns.
        inFront = front;
        if (front)
            returns.add(true);
    }
    void resumeInterstitialAdLoad() override { ++interstitialResumes; }
};

class RecordingOrientation : public OrientationPlatform {
public:
    QList<QList<DeviceOrientation>> calls;
    void setPreferredOrientations(const QList<DeviceOrientation>& o) override { calls << o; }
};

// The two URLs carry their video id in different places, one in the `v` query parameter and one as
// the path of a short link, so both forms are exercised.
inline const char* kTwoStories = "{\"stories\":["
                                 "{\"title\":\"Mecca\",\"image\":\"\",\"url\":\"https://www.youtube.com/watch?v=bNY8a2BB5Gc\"},"
                                 "{\"title\":\"Medinah\",\"image\":\"\",\"url\":\"https://youtu.be/AqGLjVjbkZ0\"}]}";

struct LiveFixture : AnalyticsFixture {
    FakeLiveContext context;
    RecordingPage page;
    RecordingOrientation orientation;
    std::unique_ptr<LiveKaabaManagerApple> manager;
    YoutubePlayerValue value; // what the page has reported so far

    explicit LiveFixture(const char* stories = kTwoStories)
    {
        // Provided before the manager is built, so the recorder is already in the host while the
        // manager's constructor runs.
        host.provide<OrientationPlatform>(&orientation);
        manager = std::make_unique<LiveKaabaManagerApple>(context);
        manager->_setStoriesFromJson(QString::fromLatin1(stories));
        player().attachPage(&page);
        // As the page view does: a load forgets the last video's state and error.
        QObject::connect(&player(), &YoutubePlayerController::loadIssued, [this] {
            // Changes only the fixture's own copy. Nothing is sent to the player here; the cleared
            // fields travel with the next report().
            value = value.copyWith({.hasPlayed = false, .playerState = PlayerState::unknown, .error = YoutubeError::none});
        });
        // Drops what the set-up logged, so a test sees only the events it causes itself. Scripts
        // are not cleared: any issued during set-up stay in `page` until takeScripts().
        analytics.events.clear();
    }
    // Ends the manager while the context, the page, the orientation recorder and the base's host
    // are all still alive.
    ~LiveFixture() { manager.reset(); }

    YoutubePlayerController& player() { return manager->playerController(); }
    // The page reports a change; the value reaches the manager.
    void report(const YoutubePlayerValue::Changes& c)
    {
        // Changes build up across calls: state() after ready() reports the new state together with
        // isReady still true.
        value = value.copyWith(c);
        player().add(value);
        clock.clock.flush();
    }
    void ready() { report({.isReady = true}); }
    void state(PlayerState s) { report({.playerState = s}); }
    void error(YoutubeError e) { report({.error = e, .errorReport = player().nextErrorReport()}); }
    // Empties the record as it reads it, so each call returns only the scripts issued since the
    // one before.
    QStringList takeScripts()
    {
        QStringList s = page.scripts;
        page.scripts.clear();
        return s;
    }
    QList<QVariantMap> eventsNamed(const QString& name) const
    {
        QList<QVariantMap> out;
        for (const auto& e : analytics.events)
            if (e.name == name)
                out << e.params;
        return out;
    }
};

inline QString loadScript(const QString& id)
{
    // For the id abc this gives loadById({"startSeconds":0,"videoId":"abc"}). The id is inserted
    // without escaping, so it must not contain quotes or backslashes.
    return QStringLiteral("loadById({\"startSeconds\":0,\"videoId\":\"%1\"})").arg(id);
}

} // namespace zenvoro::testing
