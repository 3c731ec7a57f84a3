#include "lib/managers/live_kaaba_manager_apple.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/platform/host.h"
#include "lib/platform/orientation_platform.h"
#include "lib/web_video_player/player_navigation_policy.h"
#include "lib/web_video_player/video_service_hosts.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>
#include <utility>

namespace zenvoro {

namespace {
QString& appleVideoId()
{
    static QString id;
    return id;
}

void send(const char* name, const QVariantMap& params = {})
{
    AnalyticsManager::sendAnalyticsEvent(QString::fromLatin1(name), params);
}

void setOrientations(const QList<DeviceOrientation>& o)
{
    if (auto* p = platform<OrientationPlatform>())
        p->setPreferredOrientations(o);
}

QString selectedVideoId(const QList<LiveStory>& stories, int index, const char* fallback)
{
    const QString url = (index >= 0 && index < stories.size()) ? stories[index].url : QString();
    return getYouTubeVideoId(url).value_or(QString::fromLatin1(fallback));
}
} // namespace

QString LiveKaabaManagerApple::currentVideoId() { return appleVideoId(); }

LiveKaabaManagerApple::LiveKaabaManagerApple(LiveScreenContext& context, QObject* parent)
    : LiveKaabaManager(parent), _context(context)
{
    // The navigation log carries full addresses; it is not kept.
    PlayerNavigationPolicy::setNavigationLogHook([](const QString&) {});
    setStoryVariables();
    updateStoryCount();
    appleVideoId() = selectedVideoId(_stories, _selectedStoryIndex, kDefaultVideoId);
    _controller = new YoutubePlayerController(appleVideoId(), this);
    connect(_controller, &YoutubePlayerController::valueChanged, this, &LiveKaabaManagerApple::_onPlayerValue);
    connect(_controller, &YoutubePlayerController::enterFullscreen, this, &LiveKaabaManagerApple::_onEnterFullscreen);
    connect(_controller, &YoutubePlayerController::exitFullscreen, this, &LiveKaabaManagerApple::_onExitFullscreen);
    // The app came back to the front with the video playing: go through the
    // normal resume (unmute, heartbeat), and only on the live page.
    connect(_controller, &YoutubePlayerController::resumeRequested, this, [this] {
        if (_context.isOnLivePage())
            resumeLiveVideo();
    });
    // A resume held while the app was away is carried out on its return.
    _returnToFront = _context.listenReturnToFront([this] { _onReturnToFront(); });
    FrameScheduler::instance().addPostFrameCallback([this] { refreshStories(); }, this);
}

LiveKaabaManagerApple::~LiveKaabaManagerApple()
{
    stopWatchHeartbeat();
    cancelWarmupGrace();
    if (_controller)
        _controller->close();
}

void LiveKaabaManagerApple::setStoryVariables()
{
    _setStoriesFromJson(RemoteConfigHelper::instance().getString(QStringLiteral("live_kaaba_stories")));
}

void LiveKaabaManagerApple::_setStoriesFromJson(const QString& json)
{
    try {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            throw std::invalid_argument("not an object");
        const QJsonValue list = doc.object().value(QStringLiteral("stories"));
        if (!list.isArray())
            throw std::invalid_argument("stories is not a list");
        QList<LiveStory> stories;
        for (const QJsonValue& e : list.toArray()) {
            if (!e.isObject())
                throw std::invalid_argument("story is not an object");
            stories.append(LiveStory::fromJson(e.toObject()));
        }
        if (stories.isEmpty())
            throw std::invalid_argument("empty stories");
        _stories = stories;
    } catch (const std::exception& e) {
        log::d(QStringLiteral("[LiveKaaba] stories unreadable: ") + QString::fromUtf8(e.what()));
        send("rc_parse_fail", {{QStringLiteral("platform"), QStringLiteral("ios")}});
        _stories = {LiveStory{QString(), QString(),
                              VideoServiceHosts::current().watchUrl(appleVideoId()).toString(QUrl::FullyEncoded)}};
    }
}

void LiveKaabaManagerApple::updateStoryCount()
{
    // A remote value without a variant for this device reads -1: keep the count.
    const int n = RemoteConfigHelper::instance().getInt(QStringLiteral("live_kaaba_stories_number"));
    if (n >= 0)
        _storiesNumber = n;
    notifyListeners();
}

void LiveKaabaManagerApple::updateVideo()
{
    if (_selectedStoryIndex < 0)
        return;
    resetStreamStarted();
    appleVideoId() = selectedVideoId(_stories, _selectedStoryIndex, kDefaultVideoId);
    log::d(QStringLiteral("[LiveKaaba] load ") + appleVideoId());
    _controller->load(appleVideoId());
    notifyListeners();
}

void LiveKaabaManagerApple::pauseLiveVideo(bool isMute)
{
    stopWatchHeartbeat();
    if (!_context.isOnLivePage()) {
        _playWhenReady = false;
        _resumeWhenInFront = false;
    }
    if (!isPlayerReady()) {
        _stopWhenReady = true;
        return;
    }
    _stopWhenReady = false;
    if (isMute)
        _controller->mute();
    else
        _controller->unMute();
    _controller->stop();
}

void LiveKaabaManagerApple::resumeLiveVideo(QObject*)
{
    if (_context.isInterstitialShowing()) {
        send("live_play_blocked", {{QStringLiteral("reason"), QStringLiteral("interstitial")}});
        return;
    }
    if (!isPlayerReady()) {
        _playWhenReady = true;
        send("live_play_blocked", {{QStringLiteral("reason"), QStringLiteral("player_not_ready")}});
        return;
    }
    if (_screenCovered()) {
        // Nothing plays in the background, nor behind an ad that has its own
        // sound: the return to the front, or the ad's close, resumes.
        _resumeWhenInFront = true;
        log::d(QStringLiteral("[LiveKaaba] resume waits until the app is in front with no ad up"));
        return;
    }
    _playWhenReady = false;
    _resumeWhenInFront = false;
    _controller->unMute();
    if (std::exchange(_loadOnResume, false))
        updateVideo(); // the page still holds the video it was made with; loading plays
    else
        _controller->play();
    startWatchHeartbeat();
}

void LiveKaabaManagerApple::_onPlayerValue()
{
    const YoutubePlayerValue& v = _controller->value();
    // A page became ready: the first one, or a new one after the player view
    // was rebuilt (a disposed view publishes not-ready).
    const bool becameReady = v.isReady && !_lastReady;
    _lastReady = v.isReady;
    const bool onLive = _context.isOnLivePage();

    if (!onLive && v.isReady && (_stopWhenReady || v.playerState == PlayerState::playing)) {
        _stopWhenReady = false;
        _playWhenReady = false;
        _silencePlayer();
        return;
    }
    if (onLive && v.isReady && _screenCovered()) {
        // Nothing plays while the app is away or behind an app-open ad: the
        // load waits for the return or the ad's close, which resume the
        // stream.
        if (_playWhenReady || becameReady) {
            _resumeWhenInFront = _resumeWhenInFront || _playWhenReady;
            _playWhenReady = false;
            _stopWhenReady = false; // nothing is loaded, so nothing plays
            _loadOnResume = true;
            log::console(_context.isAppInFront()
                             ? QStringLiteral("[LiveKaaba] the player is ready behind an app-open ad: the stream waits for it to close")
                             : QStringLiteral("[LiveKaaba] the player is ready while the app is away: the stream waits for its return"));
            notifyListeners();
            return;
        }
        if (v.playerState == PlayerState::playing) {
            // A load that was under way plays after all: stopped before it
            // counts as started, and played again once the screen is clear.
            _resumeWhenInFront = true;
            _silencePlayer();
            return;
        }
    }
    if (onLive && v.isReady && (_playWhenReady || becameReady)) {
        // The page loads from the id it was made with; the manager's current
        // stream may be another one since, so it is loaded now. A resume that
        // waited for the page is carried out like a direct one: unmuted, with
        // the heartbeat.
        const bool waited = _playWhenReady;
        _playWhenReady = false;
        if (waited)
            _controller->unMute();
        updateVideo();
        if (waited)
            startWatchHeartbeat();
        return;
    }
    // An error is handled once, when the page reports it; later values that
    // still carry it belong to the load that follows.
    if (v.error != YoutubeError::none && v.errorReport != _handledErrorReport) {
        _handledErrorReport = v.errorReport;
        _handlePlayerError(v);
        notifyListeners();
        return;
    }
    if (v.playerState == PlayerState::playing || v.playerState == PlayerState::paused) {
        if (v.playerState == PlayerState::playing)
            onStreamStarted();
        _isPlaying = v.playerState == PlayerState::playing;
        _isVideoLoading = false;
    } else {
        _isVideoLoading = true;
    }
    notifyListeners();
}

// A video that plays where it must not: muted and stopped, its watch time
// ended, and the page told it no longer plays.
void LiveKaabaManagerApple::_silencePlayer()
{
    _controller->mute();
    _controller->stop();
    stopWatchHeartbeat();
    _isPlaying = false;
    notifyListeners();
}

bool LiveKaabaManagerApple::_screenCovered() const { return !_context.isAppInFront() || _context.isAppOpenAdShowing(); }

void LiveKaabaManagerApple::_onReturnToFront()
{
    // A return with an app-open ad still up leaves the resume to its close.
    if (_context.isOnLivePage() && (_resumeWhenInFront || _loadOnResume))
        resumeLiveVideo();
}

void LiveKaabaManagerApple::_handlePlayerError(const YoutubePlayerValue& value)
{
    std::optional<int> code;
    bool permanent = false;
    switch (value.error) {
    case YoutubeError::html5Error: code = 5; break;
    case YoutubeError::videoNotFound: code = 100; permanent = true; break;
    case YoutubeError::notEmbeddable: code = 101; permanent = true; break;
    case YoutubeError::cannotFindVideo: code = 105; break;
    case YoutubeError::sameAsNotEmbeddable: code = 150; permanent = true; break;
    default: break;
    }
    log::d(QStringLiteral("[LiveKaaba] player error %1").arg(code.value_or(-1)));
    onPlayerError(code, permanent);
}

void LiveKaabaManagerApple::clickedCard(int index)
{
    if (!_cardsReady)
        return;
    _cardsReady = false;
    _selectedStoryIndex = index;
    updateVideo();
    notifyListeners();
    Clock::instance().singleShot(this, kCardSwitchMs, [this, index] {
        _cardsReady = true;
        const QString type = contentTypeFor(index);
        startLiveViewTracking(type);
        send("live_content_switch", {{QStringLiteral("content_type"), type}, {QStringLiteral("stream_id"), streamIdParam()}});
        notifyListeners();
    });
}

void LiveKaabaManagerApple::_onEnterFullscreen()
{
    setOrientations({DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeRight});
}

void LiveKaabaManagerApple::_onExitFullscreen()
{
    setOrientations({DeviceOrientation::portraitUp});
    _context.resumeInterstitialAdLoad();
}

} // namespace zenvoro
