#pragma once
// When the app asks the store review service for its review sheet: the fourth
// main-screen start of a day, and a qibla held for 1.5 s (at most three times
// in the installation's life, with growing gaps). A crash in this or the
// previous run silences every automatic prompt for the run.
#include "lib/collaborators/engagement_content.h"
#include "lib/collaborators/location_access.h"
#include "lib/collaborators/notification_permission.h"
#include "lib/collaborators/remote_values.h"
#include "lib/collaborators/review_flow.h"
#include "lib/managers/full_screen_ads.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace zenvoro {

class RatingManager : public QObject {
    Q_OBJECT
public:
    static RatingManager& instance();
    static void resetForTests();

    // What the review prompts read of the screen state, the ads and the
    // compass, and the review flow itself; handed over by the app root.
    struct Collaborators {
        FullScreenAds* fullScreenAds = nullptr;
        EngagementContent* engagement = nullptr;
        NotificationPermission* notificationPermission = nullptr;
        LocationAccess* location = nullptr;
        RemoteValues* remoteValues = nullptr;
        ReviewFlow* review = nullptr;
        // Names of the unset ones.
        QStringList missing() const;
    };
    void setCollaborators(const Collaborators& c) { _c = c; }
    const Collaborators& collaborators() const { return _c; }

    // Counts the main-screen start; the fourth of a local day schedules the
    // daily attempt.
    void onColdStartAppOpen();
    // The qibla was held: schedules the review prompt 300 ms later when the
    // gates, the compass and the throttle allow.
    void onQiblaFound();
    // A full-screen ad was dismissed: starts the 60 s cool-down.
    void markAdDismissed();
    // The previous run ended in a crash: no prompt in this run.
    void markPreviousExecutionCrashed() { _crashCooldownActive = true; }
    // A user-visible failure in this run: no prompt, and the time is stored.
    void markUserVisibleFailure();

    bool crashCooldownActive() const { return _crashCooldownActive; }
    bool qiblaPromptPending() const { return _qiblaPromptPending; }
    bool isDaily4Scheduled() const { return _daily4Timer.isActive(); }

    // The first reason that blocks every prompt now, or nothing.
    std::optional<QString> _baseGateBlocker() const;
    bool _passesBaseGates() const { return !_baseGateBlocker(); }
    bool _passesPromptThrottle() const;
    bool _isCompassReliable() const;
    std::optional<QString> _daily4WaitReason() const;
    static bool _isTransientBlocker(const QString& reason);

    static constexpr qint64 daily4FirstCheckDelayMs = 3000;
    static constexpr qint64 daily4RetryIntervalMs = 1000;
    static constexpr qint64 daily4MaxWaitMs = 180000;
    static constexpr qint64 qiblaFoundDelayMs = 300;
    static constexpr qint64 adDismissCooldownMs = 60000;
    static constexpr int promptLimit = 3;
    static constexpr qint64 firstGapSecs = 259200;
    static constexpr qint64 secondGapSecs = 2592000;

signals:
    void changed();

private:
    RatingManager() = default;
    bool _flag(const QString& key) const;
    void _scheduleDaily4();
    void _attemptDaily4();
    void _triggerNativeDirect();
    void _requestQiblaPrompt();

    Collaborators _c;
    bool _crashCooldownActive = false;
    bool _qiblaPromptPending = false;
    Timer _daily4Timer;
    Timer _qiblaTimer;
    std::optional<QDateTime> _daily4ScheduledAt;
    std::optional<QDateTime> _daily4Deadline;
    std::optional<QString> _daily4LastWaitReason;
    std::optional<QDateTime> _daily4ResumeGraceUntil;
};

} // namespace zenvoro
