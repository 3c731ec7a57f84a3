/*
 * Turns what happens on the AR page into ordered analytics events, sent detached so that callers
 * don't wait for delivery. Session methods share the newest start time, a list of open views with
 * their own starts, and a list of views that were ended early. View pointers serve only as keys
 * and are never dereferenced. A view is never in both lists.
 */
#include "lib/ui/organisms/ar/ar_analytics.h"
#include "lib/managers/analytics_manager.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QRandomGenerator>

namespace zenvoro {

QString arTierName(ArTier tier)
{
    switch (tier) {
    case ArTier::fullAr: return QStringLiteral("full_ar");
    case ArTier::pseudoAr: return QStringLiteral("pseudo_ar");
    case ArTier::compass2d: return QStringLiteral("compass_2d");
    }
    // Serves values outside the enumerators. The switch has no default, so a compiler can warn
    // when a new tier is left out.
    return QStringLiteral("pseudo_ar");
}

ArAnalytics::ArAnalytics(QString streamId, ArTier tier, QObject* parent)
    : QObject(parent), _streamId(std::move(streamId)), _tier(tier)
{
}

qint64 ArAnalytics::_nowMs()
{
    // Only durations are taken from it: the monotonic clock, so a changed
    // system time never gives a negative or inflated duration.
    return Clock::instance().monotonicMs();
}

QString ArAnalytics::newStreamId()
{
    // The clock gives milliseconds, so the last three digits are 0: 1700000000000 becomes
    // 1700000000000000. The random part tells apart streams made within the same millisecond.
    const qint64 micros = Clock::instance().now().toMSecsSinceEpoch() * 1000;
    const int random = int(QRandomGenerator::global()->bounded(100000));
    return QStringLiteral("%1_%2").arg(micros).arg(random);
}

void ArAnalytics::logEntryTapped(ArTier tier, const QString& streamId)
{
    detach(AnalyticsManager::sendAnalyticsEventInOrder(QStringLiteral("ar_entry_tapped"),
                                                       {{QStringLiteral("stream_id"), streamId},
                                                        {QStringLiteral("ar_tier"), arTierName(tier)}}),
           QStringLiteral("[AR] analytics"));
}

void ArAnalytics::_fire(const QString& name, const Params& params)
{
    // The stream and tier first, then the event's own parameters in order.
    QList<QPair<QString, QVariant>> ordered{{QStringLiteral("stream_id"), _streamId}, {QStringLiteral("ar_tier"), arTierName(_tier)}};
    for (const auto& [k, v] : params)
        ordered.append({k, v});
    detach(AnalyticsManager::sendAnalyticsEventInOrder(name, ordered), QStringLiteral("[AR] analytics"));
}

void ArAnalytics::capability() { _fire(QStringLiteral("ar_capability")); }

void ArAnalytics::permissionResult(bool camera, bool location)
{
    _fire(QStringLiteral("ar_permission_result"), {{QStringLiteral("camera"), camera}, {QStringLiteral("location"), location}});
}

void ArAnalytics::fallback(const QString& from) { _fire(QStringLiteral("ar_fallback"), {{QStringLiteral("from"), from}}); }

void ArAnalytics::sessionStart(const void* view)
{
    _sessionStartMs = _nowMs();
    // A repeated start replaces the old entry. The ended mark goes too, because a new view may be
    // allocated at the address of an earlier one and its end must still be sent.
    std::erase_if(_viewStarts, [view](const auto& s) { return s.first == view; });
    std::erase(_endedViews, view);
    _viewStarts.emplace_back(view, *_sessionStartMs);
    _fire(QStringLiteral("ar_session_start"));
}

void ArAnalytics::aligned(bool istiwa)
{
    if (_alignedSent)
        return;
    _alignedSent = true;
    Params params;
    // Without a session the time is left out. A start at 5000 and an alignment at 8200 give 3200.
    if (_sessionStartMs)
        params.emplace_back(QStringLiteral("time_to_align_ms"), _nowMs() - *_sessionStartMs);
    params.emplace_back(QStringLiteral("is_istiwa"), istiwa);
    _fire(QStringLiteral("ar_qibla_aligned"), params);
}

void ArAnalytics::viewEnd(const void* view)
{
    // Using up the mark swallows one late call from a view that endOpenViews has already reported.
    if (std::erase(_endedViews, view) > 0)
        return;
    // A view without its own entry is measured from the newest start, or gets duration 0 if no
    // session ever started.
    std::optional<qint64> start = _sessionStartMs;
    for (auto it = _viewStarts.begin(); it != _viewStarts.end(); ++it)
        if (it->first == view) {
            start = it->second;
            _viewStarts.erase(it);
            break;
        }
    const qint64 duration = start ? _nowMs() - *start : 0;
    _fire(QStringLiteral("ar_view_end"), {{QStringLiteral("duration_ms"), duration}, {QStringLiteral("aligned"), _alignedSent}});
}

void ArAnalytics::endOpenViews()
{
    while (!_viewStarts.empty()) {
        const void* view = _viewStarts.front().first;
        viewEnd(view);
        // The mark must follow viewEnd. Set earlier, it would make viewEnd return before removing
        // the entry, and this loop would never finish.
        _endedViews.push_back(view);
    }
}

void ArAnalytics::error(const QString& errorType)
{
    _fire(QStringLiteral("ar_error"), {{QStringLiteral("error_type"), errorType}});
}

void ArAnalytics::customizeOpen() { _fire(QStringLiteral("ar_seccade_customize_open")); }

void ArAnalytics::themeSelect(const QString& palette, const QString& motif)
{
    _fire(QStringLiteral("ar_seccade_theme_select"), {{QStringLiteral("palette"), palette}, {QStringLiteral("motif"), motif}});
}

void ArAnalytics::istiwaQiblaVerified()
{
    if (_verifiedSent)
        return;
    _verifiedSent = true;
    _fire(QStringLiteral("istiwa_qibla_verified"));
}

} // namespace zenvoro
