#include "lib/managers/live_kaaba_manager.h"
#include "lib/managers/analytics_manager.h"

namespace zenvoro {

LiveKaabaManager::LiveKaabaManager(QObject* parent) : QObject(parent) {}

std::optional<QString> LiveKaabaManager::currentStreamId() const
{
    if (_selectedStoryIndex < 0 || _selectedStoryIndex >= _stories.size())
        return std::nullopt;
    const QString id = _stories[_selectedStoryIndex].streamId();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

void LiveKaabaManager::startLiveViewTracking(const QString& contentType)
{
    _liveViewStart = Clock::instance().now();
    _liveContentType = contentType;
}

std::optional<QVariantMap> LiveKaabaManager::getLiveViewDuration()
{
    if (!_liveViewStart || !_liveContentType)
        return std::nullopt;
    const qint64 seconds = _liveViewStart->msecsTo(Clock::instance().now()) / 1000;
    QVariantMap m;
    m.insert(QStringLiteral("duration_seconds"), seconds);
    m.insert(QStringLiteral("content_type"), *_liveContentType);
    m.insert(QStringLiteral("stream_id"), streamIdParam());
    _liveViewStart.reset();
    _liveContentType.reset();
    return m;
}

void LiveKaabaManager::startWatchHeartbeat()
{
    if (_heartbeatTimer.isActive())
        return;
    _heartbeatTimer.startPeriodic(heartbeatIntervalMs, [this] {
        QVariantMap p;
        p.insert(QStringLiteral("stream_id"), streamIdParam());
        p.insert(QStringLiteral("content_type"), _liveContentType.value_or(QString()));
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("watch_time"), p);
    });
}

void LiveKaabaManager::stopWatchHeartbeat() { _heartbeatTimer.cancel(); }

} // namespace zenvoro
