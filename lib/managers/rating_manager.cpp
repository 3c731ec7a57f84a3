/*
 * Chooses the moments to ask for the review sheet along two paths that share the base gates. The
 * daily path begins in onColdStartAppOpen() and polls on a timer, telling blockers that may pass
 * from those that end the attempt. The qibla path checks gates, compass and throttle at once,
 * waits briefly and checks the gates again before asking. _qiblaPromptPending and the stored date
 * of the last prompt keep the daily path from asking on top of a qibla prompt. setCollaborators()
 * has to come first, since without remote values the gates stay closed.
 */
#include "lib/managers/rating_manager.h"
#include "lib/collaborators/missing.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Rating] ");

// The unique_ptr sits in a function-local static, so resetForTests() can destroy the manager and
// the next instance() call builds one with fresh state.
std::unique_ptr<RatingManager>& holder()
{
    static std::unique_ptr<RatingManager> p;
    return p;
}

QString lifecycleName(AppLifecycleState s)
{
    switch (s) {
    case AppLifecycleState::Resumed:
        return QStringLiteral("resumed");
    case AppLifecycleState::Inactive:
        return QStringLiteral("inactive");
    case AppLifecycleState::Paused:
        return QStringLiteral("paused");
    case AppLifecycleState::Detached:
        return QStringLiteral("detached");
    case AppLifecycleState::Hidden:
        return QStringLiteral("hidden");
    }
    // Reached for a value outside the enumerators. The switch has no default, so a compiler can
    // warn when a new state is left out.
    return QStringLiteral("unknown");
}

// Cuts a reason down to its key: "adDismissedCooldown remain=45s" gives "adDismissedCooldown".
// Details must follow the first space, or the transient list and the wait tracking no longer
// match.
QString firstWord(const QString& reason) { return reason.section(QLatin1Char(' '), 0, 0); }

QVariantMap params(std::initializer_list<std::pair<QString, QVariant>> kv)
{
    QVariantMap m;
    for (const auto& [k, v] : kv)
        m.insert(k, v);
    return m;
}
} // namespace

RatingManager& RatingManager::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new RatingManager);
    return *p;
}

void RatingManager::resetForTests() { holder().reset(); }

// Without remote values a flag reads as false, so "rating_enabled" is off and the gates answer
// ratingDisabled.
bool RatingManager::_flag(const QString& key) const
{
    return _c.remoteValues && _c.remoteValues->getBool(key);
}

// Only the first blocker is reported, so the order matters: the five lasting reasons come before
// those on the transient list. A lasting reason is thus not hidden behind a passing one, and the
// daily attempt ends instead of polling on.
std::optional<QString> RatingManager::_baseGateBlocker() const
{
    CacheHelper& store = CacheHelper::instance();
    if (_flag(QStringLiteral("review_mode")))
        return QStringLiteral("reviewMode");
    if (!_flag(QStringLiteral("rating_enabled")))
        return QStringLiteral("ratingDisabled");
    if (CacheHelper::isFirstSession())
        return QStringLiteral("firstSession");
    if (store.hasRatedOrSharedReview())
        return QStringLiteral("alreadyRated");
    if (_crashCooldownActive)
        return QStringLiteral("crashCooldown");
    // A time stored in the future (the clock went back) counts as absent.
    if (const auto last = store.getLastAdDismissedAt(); last && *last <= Clock::instance().now()) {
        const qint64 elapsedMs = last->msecsTo(Clock::instance().now());
        // With an ad dismissed 15 s ago, 60000 - 15000 ms gives "remain=45s". The division rounds
        // down, so the last second reads "remain=0s" and still blocks.
        if (elapsedMs < adDismissCooldownMs)
            return QStringLiteral("adDismissedCooldown remain=%1s").arg((adDismissCooldownMs - elapsedMs) / 1000);
    }
    if (_c.fullScreenAds && _c.fullScreenAds->isInterstitialShowing())
        return QStringLiteral("interstitialShowing");
    if (_c.fullScreenAds && _c.fullScreenAds->appOpenAdShown())
        return QStringLiteral("appOpenAdShown");
    if (_c.review && _c.review->isOnReview())
        return QStringLiteral("onReview");
    return std::nullopt;
}

// Conditions that hold back the daily attempt alone; the qibla path does not consult them. An
// unset collaborator, or a platform without a lifecycle state, does not block.
std::optional<QString> RatingManager::_daily4WaitReason() const
{
    if (_c.fullScreenAds && _c.fullScreenAds->appOpenLoadingOrAboutToShow())
        return QStringLiteral("appOpenAdLoading");
    if (_c.engagement && _c.engagement->inAppEventModalOpen())
        return QStringLiteral("inAppEventModalOpen");
    if (_c.notificationPermission && _c.notificationPermission->notificationPromptShowing())
        return QStringLiteral("notificationPromptShowing");
    if (auto* lifecycle = platform<LifecyclePlatform>()) {
        const auto state = lifecycle->state();
        if (state && *state != AppLifecycleState::Resumed)
            return QStringLiteral("notForeground state=") + lifecycleName(*state);
    }
    return std::nullopt;
}

// Tells whether the daily attempt should look again later. A new reason that can pass by itself
// must be listed here by its key, or the first time it appears ends the day's attempt.
bool RatingManager::_isTransientBlocker(const QString& reason)
{
    static const QStringList transient{
        QStringLiteral("adDismissedCooldown"), QStringLiteral("interstitialShowing"), QStringLiteral("appOpenAdShown"),
        QStringLiteral("onReview"), QStringLiteral("appOpenAdLoading"), QStringLiteral("inAppEventModalOpen"),
        QStringLiteral("notificationPromptShowing"), QStringLiteral("notForeground"), QStringLiteral("resumeGrace"),
    };
    return transient.contains(firstWord(reason));
}

bool RatingManager::_passesPromptThrottle() const
{
    CacheHelper& store = CacheHelper::instance();
    const int count = store.getRatingPromptCount();
    if (count >= promptLimit)
        return false;
    if (count <= 0)
        return true;
    const auto last = store.getLastRatingPromptDate();
    if (!last || *last > Clock::instance().now())
        return true; // absent, unreadable or in the future (the clock went back)
    // One earlier prompt needs a gap of 259200 s (3 days), two need 2592000 s (30 days). A second
    // prompt on the 1st thus allows the third from the 31st, at the same time of day.
    const qint64 gap = count == 1 ? firstGapSecs : secondGapSecs;
    return last->secsTo(Clock::instance().now()) >= gap;
}

bool RatingManager::_isCompassReliable() const { return !(_c.location && _c.location->isAccuracyUnreliable()); }

void RatingManager::onColdStartAppOpen()
{
    // Equality, not "at least": the fifth and later starts of a day schedule nothing.
    if (CacheHelper::instance().bumpAndGetDailyOpenCount() == 4)
        _scheduleDaily4();
}

void RatingManager::_scheduleDaily4()
{
    // Replaces a timer still running from an earlier schedule and clears its wait state, so an old
    // resume grace cannot carry over into the new attempt.
    _daily4Timer.cancel();
    const QDateTime now = Clock::instance().now();
    _daily4ScheduledAt = now;
    _daily4Deadline = now.addMSecs(daily4MaxWaitMs);
    _daily4LastWaitReason.reset();
    _daily4ResumeGraceUntil.reset();
    _daily4Timer.start(daily4FirstCheckDelayMs, [this] { _attemptDaily4(); });
}

// One round of the daily attempt: it asks, re-arms the timer for another look, or returns without
// a timer, which ends the attempt. Scheduled at 10:00:00, the first round comes at 10:00:03, then
// about one a second while a transient blocker holds, and a round after 10:03:00 gives up.
void RatingManager::_attemptDaily4()
{
    try {
        const QDateTime now = Clock::instance().now();
        if (!_daily4Deadline || now > *_daily4Deadline)
            return;
        // A qibla prompt under way ends the daily attempt for good, as does one recorded since
        // scheduling in the check below; neither re-arms the timer.
        if (_qiblaPromptPending)
            return;
        if (const auto last = CacheHelper::instance().getLastRatingPromptDate(); last && _daily4ScheduledAt && *last > *_daily4ScheduledAt)
            return;
        std::optional<QString> reason = _baseGateBlocker();
        if (!reason)
            reason = _daily4WaitReason();
        const bool inForeground = !reason || !reason->startsWith(QStringLiteral("notForeground"));
        // Coming back to the foreground starts a 3 s grace, so the sheet does not appear the
        // moment the user returns. If the last round saw notForeground and this one at 10:00:20
        // does not, rounds before 10:00:23 wait with resumeGrace.
        if (_daily4LastWaitReason == QStringLiteral("notForeground") && inForeground && !_daily4ResumeGraceUntil)
            _daily4ResumeGraceUntil = now.addMSecs(daily4FirstCheckDelayMs);
        if (!reason && _daily4ResumeGraceUntil && now < *_daily4ResumeGraceUntil)
            reason = QStringLiteral("resumeGrace");
        if (!reason) {
            _triggerNativeDirect();
            return;
        }
        // Leaving the foreground again drops the running grace, so the next return starts a full
        // one.
        if (reason->startsWith(QStringLiteral("notForeground")))
            _daily4ResumeGraceUntil.reset();
        if (_isTransientBlocker(*reason)) {
            if (_daily4LastWaitReason != firstWord(*reason))
                _daily4LastWaitReason = firstWord(*reason);
            _daily4Timer.start(daily4RetryIntervalMs, [this] { _attemptDaily4(); });
            return;
        }
        log::d(kTag + QStringLiteral("daily prompt ends: ") + *reason);
    } catch (...) {
        log::d(kTag + QStringLiteral("daily prompt failed: ") + describeException(std::current_exception()));
    }
}

// Marks the user as having rated once the review flow calls back, which the base gates then read
// as alreadyRated. Unlike the qibla path it writes neither prompt date nor count, so it uses up
// none of the three throttled prompts.
void RatingManager::_triggerNativeDirect()
{
    AnalyticsManager::sendAnalyticsEvent(QStringLiteral("rating_prompt_shown"), params({{QStringLiteral("trigger"), QStringLiteral("daily_open_4")}}));
    if (!_c.review)
        return;
    detach(_c.review->reviewApp([] {
               CacheHelper::instance().setRatedOrSharedReview();
               AnalyticsManager::sendAnalyticsEvent(QStringLiteral("rating_prompt_action"),
                                                    params({{QStringLiteral("trigger"), QStringLiteral("daily_open_4")},
                                                            {QStringLiteral("action"), QStringLiteral("native_shown")}}));
           }),
           kTag + QStringLiteral("daily review"));
}

// Repeated calls are dropped while a prompt is pending, from the start of the delay until the
// review task has finished. Every early way out after the flag is set must clear it, or qibla
// prompts stay blocked for the rest of the run.
void RatingManager::onQiblaFound()
{
    if (_qiblaPromptPending)
        return;
    if (!_passesBaseGates() || !_isCompassReliable() || !_passesPromptThrottle())
        return;
    _qiblaPromptPending = true;
    _qiblaTimer.start(qiblaFoundDelayMs, [this] {
        try {
            // An ad or another gate may have come up during the 300 ms, so the base gates are read
            // again; compass and throttle are not.
            if (!_passesBaseGates()) {
                _qiblaPromptPending = false;
                return;
            }
            _requestQiblaPrompt();
        } catch (...) {
            _qiblaPromptPending = false;
            log::d(kTag + QStringLiteral("qibla prompt failed: ") + describeException(std::current_exception()));
        }
    });
}

void RatingManager::_requestQiblaPrompt()
{
    if (!_c.review) {
        _qiblaPromptPending = false;
        return;
    }
    // Date and count are written in the callback, not before the request, so a request that never
    // gets that far does not use up one of the three prompts.
    const Task<void> review = _c.review->reviewApp([] {
        CacheHelper& store = CacheHelper::instance();
        store.setLastRatingPromptDate(Clock::instance().now());
        store.incrementRatingPromptCount();
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("rating_prompt_shown"), params({{QStringLiteral("trigger"), QStringLiteral("qibla_found")}}));
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("rating_prompt_action"),
                                             params({{QStringLiteral("trigger"), QStringLiteral("qibla_found")},
                                                     {QStringLiteral("action"), QStringLiteral("native_shown")}}));
    });
    // The continuation may run after resetForTests() has destroyed the manager; the QPointer is
    // null then and the flag is left alone.
    QPointer<RatingManager> self(this);
    review.then([self] {
        if (self)
            self->_qiblaPromptPending = false;
    });
    detach(review, kTag + QStringLiteral("qibla review"));
}

QStringList RatingManager::Collaborators::missing() const
{
    return missingCollaborators({{"fullScreenAds", fullScreenAds},
                                 {"engagement", engagement},
                                 {"notificationPermission", notificationPermission},
                                 {"location", location},
                                 {"remoteValues", remoteValues},
                                 {"review", review}});
}

void RatingManager::markAdDismissed() { CacheHelper::instance().setLastAdDismissedAt(Clock::instance().now()); }

void RatingManager::markUserVisibleFailure()
{
    _crashCooldownActive = true;
    CacheHelper::instance().setLastCrashAt(Clock::instance().now());
}

} // namespace zenvoro
