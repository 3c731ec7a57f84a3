#pragma once
// The live-stream manager in use: owns the embedded player's controller for
// the whole run, drives it (load, play, stop, mute, unmute) and reacts to
// every value the player publishes. Pause and resume that come before the
// player is ready wait for it.
#include "lib/managers/live_kaaba_manager.h"
#include "lib/web_video_player/youtube_player_controller.h"
#include "runtime/stream.h"

#include <functional>

namespace zenvoro {

// What the manager reads of the shell and the ads; the app root hands it over.
class LiveScreenContext {
public:
    virtual ~LiveScreenContext() = default;
    // The main screen shows the live page (page 2).
    virtual bool isOnLivePage() const = 0;
    // An interstitial ad is on screen.
    virtual bool isInterstitialShowing() const = 0;
    // An app-open ad is on screen or was told to show; its close resumes the
    // stream.
    virtual bool isAppOpenAdShowing() const = 0;
    // The app is in front (resumed), not sent away to the background.
    virtual bool isAppInFront() const = 0;
    // Calls onReturn each time the app comes back to the front.
    virtual Subscription listenReturnToFront(std::function<void()> onReturn) = 0;
    // The player left full screen: an interstitial load parked for the live
    // page may go on.
    virtual void resumeInterstitialAdLoad() = 0;
};

class LiveKaabaManagerApple : public LiveKaabaManager {
    Q_OBJECT
    Q_PROPERTY(QObject* playerController READ playerControllerObject CONSTANT)
public:
    LiveKaabaManagerApple(LiveScreenContext& context, QObject* parent = nullptr);
    ~LiveKaabaManagerApple() override;

    static constexpr const char* kDefaultVideoId = "MK2nnk0B1bA";
    // The video id the manager chose last (process-wide).
    static QString currentVideoId();

    YoutubePlayerController& playerController() { return *_controller; }
    QObject* playerControllerObject() const { return _controller; }

    void updateVideo() override;
    // Stops the heartbeat and the player, muted unless isMute is false;
    // before the player is ready, the stop waits for it.
    void pauseLiveVideo(bool isMute = true);
    // Unmutes and plays, starts the heartbeat; waits for a player that is not
    // ready; refused while an interstitial is on screen. While the app is
    // away or an app-open ad is on screen or about to show it is held: the
    // return to the front, or the ad's close, carries it out. The context is
    // the caller's view; nothing is taken from it.
    void resumeLiveVideo(QObject* context = nullptr);
    // A tap on another card.
    Q_INVOKABLE void clickedCard(int index);

    // Fills the stories from the remote value live_kaaba_stories (one
    // fall-back story when it is unusable).
    void setStoryVariables();
    void _setStoriesFromJson(const QString& json);
    // The card count from live_kaaba_stories_number.
    void updateStoryCount();

    bool playWhenReady() const { return _playWhenReady; }
    bool stopWhenReady() const { return _stopWhenReady; }
    bool resumeWhenInFront() const { return _resumeWhenInFront; }

protected:
    bool isPlayerReady() const override { return _controller && _controller->value().isReady; }
    bool hasPlayer() const override { return _controller != nullptr; }

private:
    void _onPlayerValue();
    void _handlePlayerError(const YoutubePlayerValue& value);
    void _onEnterFullscreen();
    void _onExitFullscreen();
    // Nothing of the stream may play: the app is away, or an app-open ad
    // covers the page.
    bool _screenCovered() const;
    void _silencePlayer();
    void _onReturnToFront();

    LiveScreenContext& _context;
    YoutubePlayerController* _controller = nullptr;
    bool _playWhenReady = false;
    bool _stopWhenReady = false;
    // The player became ready on the live page while the app was away or
    // behind an app-open ad: the selected stream is loaded (and plays) when
    // the stream resumes.
    bool _loadOnResume = false;
    // A resume came, or was waiting for the player, while the app was away
    // or an app-open ad was up: it is carried out once the app is in front
    // with no ad up, on the live page.
    bool _resumeWhenInFront = false;
    Subscription _returnToFront;
    bool _lastReady = false;
    int _handledErrorReport = 0;
};

} // namespace zenvoro
