#pragma once
// The live-stream manager in use: the stories from remote values, the embedded
// player's pause and resume (deferred until the player is ready) and the
// watch-time heartbeat.
#include "lib/managers/full_screen_ads.h"
#include "lib/collaborators/current_page.h"
#include "lib/managers/live_kaaba_manager.h"

#include <QPointer>
#include <functional>

namespace zenvoro {

// The commands the manager sends to the embedded player; the player page
// provides it once the player exists.
class LivePlayerControl {
public:
    virtual ~LivePlayerControl() = default;
    virtual bool isReady() const = 0;
    virtual void load(const QString& videoId) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void mute() = 0;
    virtual void unMute() = 0;
};

class LiveKaabaManagerApple : public LiveKaabaManager {
    Q_OBJECT
public:
    explicit LiveKaabaManagerApple(QObject* parent = nullptr);
    ~LiveKaabaManagerApple() override;

    // What the manager reads of the shell (is the live page, 2, current?)
    // and the ads (is an interstitial on screen?), handed over by the app root.
    struct Collaborators {
        CurrentPage* currentPage = nullptr;
        FullScreenAds* fullScreenAds = nullptr;
        // Names of the unset ones.
        QStringList missing() const;
    };
    static void setCollaborators(const Collaborators& c);
    static const Collaborators& collaborators();

    static constexpr const char* defaultVideoId = "MK2nnk0B1bA";
    // The video id the manager chose last.
    static QString currentVideoId();

    void pauseLiveVideo(bool isMute = true);
    // The context is the caller's view; the operation needs nothing from it.
    void resumeLiveVideo(QObject* context = nullptr);

    // The stories from the remote value live_kaaba_stories, the card count
    // from live_kaaba_stories_number.
    void setStoryVariables();
    void updateStoryCount();
    void updateVideo();
    // Fetches the stream list (filled in with the stream-list service).
    void refreshStories() {}

    // The player page hands its player over, and reports when it is ready.
    void attachPlayer(LivePlayerControl* player);
    void onPlayerReady();

    bool playWhenReady() const { return _playWhenReady; }
    bool stopWhenReady() const { return _stopWhenReady; }

    // Tests: stories from a JSON text as the remote value would hold it.
    void _setStoriesFromJson(const QString& json);

private:
    bool _isPlayerReady() const { return _player && _player->isReady(); }
    static bool _onLivePage();

    LivePlayerControl* _player = nullptr;
    bool _playWhenReady = false;
    bool _stopWhenReady = false;
};

} // namespace zenvoro
