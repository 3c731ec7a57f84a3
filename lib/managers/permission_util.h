#pragma once
// The app's requests for its three runtime permissions (location,
// notifications, app tracking) with their analytics events, and the rule that
// no system prompt opens while an interstitial or the store review prompt is
// on screen (AppManager::isAvailable).
//
// Location: a denial in this run keeps later automatic requests (without a
// user gesture) from prompting again, a denial for good blocks every later
// request; events go out only when the answer differs from the last one.
// Notifications: the main screen's poll asks once nothing covers the app,
// checking every 5 s; the notification page asks directly.
#include "lib/platform/location_platform.h"
#include "lib/platform/permissions_platform.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace zenvoro {

// What a notification-permission answer sets off in push messaging: the
// push token fetch, the opt-in tracking and the token registration.
class PushPermissionFollowUps {
public:
    virtual ~PushPermissionFollowUps() = default;
    // Asks for the device's push token; the answer is not used here.
    virtual Task<void> requestPushToken() = 0;
    // "push_system_result" with "granted" or "denied".
    virtual void trackSystemResult(bool granted) = 0;
    virtual void registerPushToken(const QString& reason, bool force) = 0;
};

class PermissionUtil : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kNotificationPollMs = 5000;
    static constexpr qint64 kTrackingPromptDelayMs = 200;

    using Callback = std::function<void(LocationPermission permission, bool granted)>;

    static PermissionUtil& instance();
    static void resetForTests();

    // Push messaging's part of a notification answer (handed over by the app root).
    static void setPushFollowUps(PushPermissionFollowUps* followUps);
    static PushPermissionFollowUps* pushFollowUps();

    // True when permission is granted. Without availability: false at once,
    // no callback. `onState` gets every state read or answered.
    static Task<bool> requestLocationPermission(bool userGesture, Callback onState);
    // The current permission, without asking.
    static Task<bool> checkLocationPermission(Callback onState);
    // The main screen's notification-permission poll.
    static Task<void> requestNotificationPermission();
    // The notification page's allow button: asks now.
    static Task<void> requestNotificationPermissionDirect();
    // Asks for app-tracking permission when it was never decided.
    static Task<void> initATT();

    // The location permission answered by the last system request in this run.
    static std::optional<LocationPermission> lastRequestedPermission();
    static bool isNotificationPromptShowing();

private:
    PermissionUtil() = default;
    void _pollStep();
    Task<void> _runPollStep();

    std::optional<LocationPermission> _lastRequested;
    bool _notificationPromptShowing = false;
    Timer _pollTimer;
    PushPermissionFollowUps* _push = nullptr;
};

} // namespace zenvoro
