#include "lib/managers/live_kaaba_manager_apple.h"
#include "lib/collaborators/missing.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace zenvoro {

namespace {
LiveKaabaManagerApple::Collaborators& environment()
{
    static LiveKaabaManagerApple::Collaborators c;
    return c;
}
QString& currentVideoIdValue()
{
    static QString id;
    return id;
}
QString textField(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw std::invalid_argument(std::string("story field ") + key + " is not a text");
    return v.toString();
}
} // namespace

LiveKaabaManagerApple::LiveKaabaManagerApple(QObject* parent) : LiveKaabaManager(parent)
{
    setStoryVariables();
    updateStoryCount();
    const QString url = (_selectedStoryIndex >= 0 && _selectedStoryIndex < _stories.size()) ? _stories[_selectedStoryIndex].url : QString();
    currentVideoIdValue() = youTubeVideoId(url).value_or(QString::fromLatin1(defaultVideoId));
    FrameScheduler::instance().addPostFrameCallback([this] { refreshStories(); }, this);
}

LiveKaabaManagerApple::~LiveKaabaManagerApple() { stopWatchHeartbeat(); }

void LiveKaabaManagerApple::setCollaborators(const Collaborators& c) { environment() = c; }
const LiveKaabaManagerApple::Collaborators& LiveKaabaManagerApple::collaborators() { return environment(); }
QStringList LiveKaabaManagerApple::Collaborators::missing() const
{
    return missingCollaborators({{"currentPage", currentPage}, {"fullScreenAds", fullScreenAds}});
}

QString LiveKaabaManagerApple::currentVideoId() { return currentVideoIdValue(); }

bool LiveKaabaManagerApple::_onLivePage()
{
    CurrentPage* page = environment().currentPage;
    return page && page->currentPageIndex() == 2;
}

void LiveKaabaManagerApple::setStoryVariables()
{
    _setStoriesFromJson(RemoteConfigHelper::instance().getString(QStringLiteral("live_kaaba_stories")));
}

void LiveKaabaManagerApple::_setStoriesFromJson(const QString& json)
{
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
        if (!doc.isObject())
            throw std::invalid_argument("not an object");
        const QJsonValue list = doc.object().value(QStringLiteral("stories"));
        if (!list.isArray())
            throw std::invalid_argument("stories is not a list");
        QList<LiveStory> stories;
        for (const QJsonValue& e : list.toArray()) {
            if (!e.isObject())
                throw std::invalid_argument("story is not an object");
            const QJsonObject o = e.toObject();
            stories.append(LiveStory{textField(o, "title"), textField(o, "image"), textField(o, "url")});
        }
        if (stories.isEmpty())
            throw std::invalid_argument("empty stories");
        _stories = stories;
    } catch (const std::exception& e) {
        log::d(QStringLiteral("[LiveKaaba] stories unreadable: ") + QString::fromUtf8(e.what()));
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("rc_parse_fail"), {{QStringLiteral("platform"), QStringLiteral("ios")}});
        _stories = {LiveStory{QString(), QString(), youTubeWatchUrl(currentVideoIdValue())}};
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
    const QString url = _selectedStoryIndex < _stories.size() ? _stories[_selectedStoryIndex].url : QString();
    currentVideoIdValue() = youTubeVideoId(url).value_or(QString::fromLatin1(defaultVideoId));
    if (_player)
        _player->load(currentVideoIdValue());
    notifyListeners();
}

void LiveKaabaManagerApple::pauseLiveVideo(bool isMute)
{
    stopWatchHeartbeat();
    if (!_onLivePage())
        _playWhenReady = false;
    if (!_isPlayerReady()) {
        _stopWhenReady = true;
        return;
    }
    _stopWhenReady = false;
    if (isMute)
        _player->mute();
    else
        _player->unMute();
    _player->stop();
}

void LiveKaabaManagerApple::resumeLiveVideo(QObject*)
{
    FullScreenAds* ads = environment().fullScreenAds;
    if (ads && ads->isInterstitialShowing()) {
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("live_play_blocked"), {{QStringLiteral("reason"), QStringLiteral("interstitial")}});
        return;
    }
    if (!_isPlayerReady()) {
        _playWhenReady = true;
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("live_play_blocked"), {{QStringLiteral("reason"), QStringLiteral("player_not_ready")}});
        return;
    }
    _playWhenReady = false;
    _player->unMute();
    _player->play();
    startWatchHeartbeat();
}

void LiveKaabaManagerApple::attachPlayer(LivePlayerControl* player) { _player = player; }

void LiveKaabaManagerApple::onPlayerReady()
{
    if (!_isPlayerReady())
        return;
    if (!_onLivePage() && _stopWhenReady) {
        _stopWhenReady = false;
        _playWhenReady = false;
        _player->mute();
        _player->stop();
        stopWatchHeartbeat();
        _isPlaying = false;
        notifyListeners();
        return;
    }
    if (_onLivePage() && _playWhenReady) {
        _playWhenReady = false;
        updateVideo();
    }
}

} // namespace zenvoro
