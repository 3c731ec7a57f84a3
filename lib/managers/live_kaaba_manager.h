#pragma once
// The live-stream state behind the live page: the stories (streams), which
// one is selected, what the player last reported, the error policy (reload a
// failing stream once, then move on; a warm-up grace after a permanent
// error; the fall-back when no stream is left), the tracking of a visit to
// the live page and the 30 s watch-time heartbeat.
//
// Two variants: LiveKaabaManagerApple drives the embedded player;
// LiveKaabaManagerAndroid has no player and does no work of its own.
#include "lib/models/live_story.h"
#include "runtime/clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace zenvoro {

class LiveKaabaManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedStoryIndex READ selectedStoryIndex NOTIFY changed)
    Q_PROPERTY(int storiesNumber READ storiesNumber NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool isVideoLoading READ isVideoLoading NOTIFY changed)
    Q_PROPERTY(bool showFallback READ showFallback NOTIFY changed)
    Q_PROPERTY(bool isFetchingStories READ isFetchingStories NOTIFY changed)
    Q_PROPERTY(bool cardsReady READ cardsReady NOTIFY changed)
    Q_PROPERTY(int storyCount READ storyCount NOTIFY changed)
public:
    explicit LiveKaabaManager(QObject* parent = nullptr);
    ~LiveKaabaManager() override;

    static constexpr qint64 kHeartbeatIntervalMs = 30000;
    static constexpr qint64 kWarmupGraceMs = 12000;
    static constexpr qint64 kCardSwitchMs = 1000;

    int selectedStoryIndex() const { return _selectedStoryIndex; }
    const QList<LiveStory>& stories() const { return _stories; }
    int storyCount() const { return int(_stories.size()); }
    int storiesNumber() const { return _storiesNumber; }
    bool isPlaying() const { return _isPlaying; }
    bool isVideoLoading() const { return _isVideoLoading; }
    bool showFallback() const { return _showFallback; }
    bool isFetchingStories() const { return _isFetchingStories; }
    bool cardsReady() const { return _cardsReady; }
    int transientRetryCount() const { return _transientRetryCount; }
    bool streamStarted() const { return _streamStarted; }
    bool isWarmupGraceActive() const { return _warmupGraceTimer.isActive(); }
    bool graceExtended() const { return _graceExtended; }

    // The selected story's video id, or nothing.
    std::optional<QString> currentStreamId() const;
    // "mecca_" and the selected index + 1.
    static QString contentTypeFor(int index) { return QStringLiteral("mecca_%1").arg(index + 1); }

    // Loads the selected story into the player.
    virtual void updateVideo() = 0;

    // Notes the start of a visit of the given content type ("mecca_1").
    void startLiveViewTracking(const QString& contentType);
    // Ends a tracked visit: duration_seconds, content_type and stream_id;
    // nothing when none was tracked.
    std::optional<QVariantMap> getLiveViewDuration();

    void startWatchHeartbeat();
    void stopWatchHeartbeat();
    bool isHeartbeatRunning() const { return _heartbeatTimer.isActive(); }

    // The error policy.
    void onStreamStarted();
    void onPlayerError(std::optional<int> code, bool permanent);
    void resetStreamStarted();
    void cancelWarmupGrace();

    // Fetches the stream list and, on success, uses it.
    Q_INVOKABLE void refreshStories();

    // Tests: the stories in use.
    void setStoriesForTests(QList<LiveStory> stories) { _stories = std::move(stories); }
    void setStoriesNumberForTests(int n) { _storiesNumber = n; }

signals:
    void changed();

protected:
    void notifyListeners() { emit changed(); }
    QString streamIdParam() const { return currentStreamId().value_or(QString()); }
    // The player exists and reported it is ready.
    virtual bool isPlayerReady() const { return false; }
    virtual bool hasPlayer() const { return false; }
    void _onWarmupGraceExpired(std::optional<int> code);
    void _advanceOrFallBack();

    int _selectedStoryIndex = 0;
    QList<LiveStory> _stories;
    bool _isPlaying = true;
    bool _cardsReady = true;
    bool _isVideoLoading = true;
    int _storiesNumber = 3;
    bool _showFallback = false;
    bool _isFetchingStories = false;
    std::optional<QDateTime> _liveViewStart;
    std::optional<qint64> _liveViewStartMono;
    std::optional<QString> _liveContentType;
    int _transientRetryCount = 0;
    Timer _heartbeatTimer;
    bool _streamStarted = false;
    Timer _warmupGraceTimer;
    bool _graceExtended = false;
};

} // namespace zenvoro
