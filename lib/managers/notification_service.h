#pragma once
// The app's push wiring: counts the opening of a notification (a tap that
// started the app, a tap that brought it to the front), reports messages
// received in the foreground, routes the sun-shadow reminder to the AR page,
// keeps the system from presenting notifications in the foreground, and starts
// the opt-in tracking and the token registration.
#include "lib/platform/push_platform.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace zenvoro {

// Where a tapped push leads: the AR page for the sun-shadow reminder.
class PushRouteTarget {
public:
    virtual ~PushRouteTarget() = default;
    virtual void openArFromPushNotification() = 0;
};

class NotificationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY changed)
public:
    static NotificationService& instance();
    static void resetForTests();

    // The app root hands over where reminder taps lead.
    void setRouteTarget(std::shared_ptr<PushRouteTarget> target) { _routeTarget = std::move(target); }

    // Wires the push handlers, presentation options, opt-in tracking and the
    // token registration. Each step is guarded on its own: one failing step
    // is logged and the others still run.
    Task<void> init();
    bool isInitialized() const { return _initialized; }

    // The open_recency parameter of push events: the stored bucket, or "unknown".
    static QString openRecencyParam();
    // type when non-empty, else "promo" when showOffer is "1", else "general".
    static QString notificationType(const PushMessage& message);
    // Counts each opened message id once (only the last id is kept).
    static bool claimOpen(const PushMessage& message);

    // The handlers (public for the host's background simulation and tests).
    void onForegroundMessage(const PushMessage& message);
    void onNotificationTapped(const PushMessage& message);
    void handleDeepLinkTap(const PushMessage& message);
    static void onBackgroundMessage(const PushMessage& message);

signals:
    void changed();

private:
    NotificationService() = default;
    void _sendOpen(const PushMessage& message, const QString& openType);

    bool _initialized = false;
    std::shared_ptr<PushRouteTarget> _routeTarget;
    Subscription _foreground;
    Subscription _tapAnalytics;
    Subscription _tapDeepLink;
};

} // namespace zenvoro
