#pragma once
// The live-stream state shared by both platform variants: the stories, the
// selected one, and the tracking of a viewing of the live page.
#include "lib/models/live_story.h"
#include "runtime/clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zenvoro {

class LiveKaabaManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedStoryIndex READ selectedStoryIndex NOTIFY changed)
    Q_PROPERTY(int storiesNumber READ storiesNumber NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool isVideoLoading READ isVideoLoading NOTIFY changed)
public:
    explicit LiveKaabaManager(QObject* parent = nullptr);

    int selectedStoryIndex() const { return _selectedStoryIndex; }
    const QList<LiveStory>& stories() const { return _stories; }
    int storiesNumber() const { return _storiesNumber; }
    bool isPlaying() const { return _isPlaying; }
    bool isVideoLoading() const { return _isVideoLoading; }

    // The selected story's video id, or nothing.
    std::optional<QString> currentStreamId() const;

    // Notes the start of a viewing of the given content type ("mecca_1").
    void startLiveViewTracking(const QString& contentType);
    // Ends a tracked viewing: duration_seconds, content_type and stream_id;
    // nothing when no viewing was tracked.
    std::optional<QVariantMap> getLiveViewDuration();

    // Every 30 s while the video plays: "watch_time".
    void startWatchHeartbeat();
    void stopWatchHeartbeat();
    bool isHeartbeatRunning() const { return _heartbeatTimer.isActive(); }

    static constexpr qint64 heartbeatIntervalMs = 30000;

signals:
    void changed();

protected:
    void notifyListeners() { emit changed(); }
    QString streamIdParam() const { return currentStreamId().value_or(QString()); }

    int _selectedStoryIndex = 0;
    QList<LiveStory> _stories;
    bool _isPlaying = true;
    bool _isVideoLoading = true;
    int _storiesNumber = 3;
    std::optional<QDateTime> _liveViewStart;
    std::optional<QString> _liveContentType;
    Timer _heartbeatTimer;
};

} // namespace zenvoro
