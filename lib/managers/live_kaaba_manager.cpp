/*
 * Holds the stream selection and decides what happens when the player starts, fails or stays
 * silent. Reports come in through onStreamStarted() and onPlayerError(); the reactions reload the
 * selected story with updateVideo(), which the variants supply, move to the next one, or raise the
 * fall-back flag. The started flag, the retry count and the warm-up timer carry the policy from
 * one report to the next. Visit tracking, the heartbeat and the list refresh use the same
 * selection for their analytics.
 */
#include "lib/managers/live_kaaba_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/kaaba_live_stream_service.h"
#include "runtime/log.h"
#include "runtime/task.h"

namespace zenvoro {

namespace {
void send(const char* name, const QVariantMap& params = {})
{
    AnalyticsManager::sendAnalyticsEvent(QString::fromLatin1(name), params);
}
} // namespace

LiveKaabaManager::LiveKaabaManager(QObject* parent) : QObject(parent) {}

LiveKaabaManager::~LiveKaabaManager() = default;

// Nothing for an index outside the list, including index 0 of an empty list, and for a story whose
// id is empty.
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
    _liveViewStartMono = Clock::instance().monotonicMs();
    _liveContentType = contentType;
}

std::optional<QVariantMap> LiveKaabaManager::getLiveViewDuration()
{
    if (!_liveViewStart || !_liveContentType)
        return std::nullopt;
    // Measured on the monotonic clock: a wall-clock change during the visit
    // must not make it negative or huge.
    const qint64 elapsedMs = std::max<qint64>(0, Clock::instance().monotonicMs() - _liveViewStartMono.value_or(0));
    // Seconds are whole and rounded down: 1999 ms is reported as 1.
    QVariantMap m;
    m.insert(QStringLiteral("duration_seconds"), elapsedMs / 1000);
    m.insert(QStringLiteral("content_type"), *_liveContentType);
    m.insert(QStringLiteral("stream_id"), streamIdParam());
    // Clearing the marks makes a visit count once; a second call without a new start returns
    // nothing.
    _liveViewStart.reset();
    _liveViewStartMono.reset();
    _liveContentType.reset();
    return m;
}

void LiveKaabaManager::startWatchHeartbeat()
{
    // A repeated start keeps the running timer, so the interval is not begun again.
    if (_heartbeatTimer.isActive())
        return;
    // The ids are read at each beat, so beats after a switch name the new stream.
    _heartbeatTimer.startPeriodic(kHeartbeatIntervalMs, [this] {
        send("watch_time", {{QStringLiteral("stream_id"), streamIdParam()},
                            {QStringLiteral("content_type"), _liveContentType.value_or(QString())}});
    });
}

void LiveKaabaManager::stopWatchHeartbeat() { _heartbeatTimer.cancel(); }

void LiveKaabaManager::onStreamStarted()
{
    // Done before the early return, so each report of playing restores the one reload and ends a
    // pending grace, while the events below are sent once per load.
    _transientRetryCount = 0;
    cancelWarmupGrace();
    if (_streamStarted)
        return;
    _streamStarted = true;
    log::d(QStringLiteral("[LiveKaaba] stream started: ") + streamIdParam());
    send("stream_start", {{QStringLiteral("stream_id"), streamIdParam()}});
    send("load_success", {{QStringLiteral("stream_id"), streamIdParam()}});
}

void LiveKaabaManager::onPlayerError(std::optional<int> code, bool permanent)
{
    send("player_error", {{QStringLiteral("stream_id"), streamIdParam()}, {QStringLiteral("error_code"), code.value_or(-1)}});
    if (_streamStarted) {
        log::d(QStringLiteral("[LiveKaaba] error after the start ignored"));
        return;
    }
    // A repeated permanent error does not restart the running grace; only a start or a reset of
    // the stream ends it early.
    if (permanent) {
        if (!_warmupGraceTimer.isActive())
            _warmupGraceTimer.start(kWarmupGraceMs, [this, code] { _onWarmupGraceExpired(code); });
        return;
    }
    // The count goes back to zero only in onStreamStarted(), so there is one reload until some
    // stream plays.
    if (_transientRetryCount == 0) {
        log::d(QStringLiteral("[LiveKaaba] transient error: reloading the stream"));
        _transientRetryCount = 1;
        resetStreamStarted();
        updateVideo();
        return;
    }
    // With three stories, index 1 moves on to 2 and index 2 is the last. An empty list also ends
    // here, since 0 is not below -1.
    if (_selectedStoryIndex >= _stories.size() - 1) {
        log::d(QStringLiteral("[LiveKaaba] no stream left: fall-back"));
        _showFallback = true;
        notifyListeners();
        return;
    }
    ++_selectedStoryIndex;
    log::d(QStringLiteral("[LiveKaaba] moving to stream %1").arg(_selectedStoryIndex));
    resetStreamStarted();
    updateVideo();
}

void LiveKaabaManager::_onWarmupGraceExpired(std::optional<int> code)
{
    if (_streamStarted)
        return;
    // A player that is not ready yet gets one more period, so the wait is at most 2 x 12 s; the
    // flag makes the second expiry go on regardless.
    if (!(hasPlayer() && isPlayerReady()) && !_graceExtended) {
        _graceExtended = true;
        _warmupGraceTimer.start(kWarmupGraceMs, [this, code] { _onWarmupGraceExpired(code); });
        return;
    }
    _advanceOrFallBack();
}

void LiveKaabaManager::_advanceOrFallBack()
{
    if (_selectedStoryIndex >= _stories.size() - 1) {
        _showFallback = true;
        notifyListeners();
        return;
    }
    ++_selectedStoryIndex;
    updateVideo();
}

void LiveKaabaManager::resetStreamStarted()
{
    _streamStarted = false;
    cancelWarmupGrace();
}

// The extension flag is cleared with the timer, so the next grace may be extended again.
void LiveKaabaManager::cancelWarmupGrace()
{
    _warmupGraceTimer.cancel();
    _graceExtended = false;
}

void LiveKaabaManager::refreshStories()
{
    // The lambda captures nothing and takes the manager as a parameter: parameters live in the
    // coroutine's frame, whereas captures would die with the lambda when refreshStories() returns.
    auto run = [](LiveKaabaManager* self) -> Task<void> {
        co_await bindTo(self);
        self->_isFetchingStories = true;
        self->notifyListeners();
        const std::optional<QList<LiveStory>> list = co_await KaabaLiveStreamService::fetch();
        self->_isFetchingStories = false;
        if (list && !list->isEmpty()) {
            // The selection is fitted to the new list before that list is stored: index 4 with
            // three stories becomes 2, and a negative one becomes 0.
            if (self->_selectedStoryIndex >= list->size())
                self->_selectedStoryIndex = int(list->size()) - 1;
            if (self->_selectedStoryIndex < 0)
                self->_selectedStoryIndex = 0;
            self->_stories = *list;
            self->_showFallback = false;
            send("stream_list_source", {{QStringLiteral("source"), QStringLiteral("fetched")},
                                        {QStringLiteral("count"), int(list->size())}});
            self->resetStreamStarted();
            self->updateVideo();
        } else {
            // After a failed fetch the stories, the selection and the fall-back flag stay as they
            // were, and nothing is reloaded.
            send("stream_list_source", {{QStringLiteral("source"), QStringLiteral("rc_seed")},
                                        {QStringLiteral("count"), int(self->_stories.size())}});
        }
        self->notifyListeners();
    };
    detach(run(this), QStringLiteral("[LiveKaaba] refresh stories"));
}

} // namespace zenvoro
