#pragma once
// The main screen's state: the start steps when it comes up, the post-frame
// start chain, the app life cycle (usage sessions, magnetometer, live video,
// location re-check and map re-centring on return), the app-open ad on return
// to the foreground, and the pages visited so far. One per main screen; its
// timers, subscriptions and pending waits end with it.
//
// Other components are reached through Collaborators (the app root hands over
// the defaults, tests their own).
#include "lib/collaborators/ad_slots.h"
#include "lib/collaborators/app_state_source.h"
#include "lib/collaborators/deep_links.h"
#include "lib/collaborators/engagement_content.h"
#include "lib/collaborators/full_screen_ad_state.h"
#include "lib/collaborators/live_video_control.h"
#include "lib/collaborators/location_access.h"
#include "lib/collaborators/magnetometer_control.h"
#include "lib/collaborators/map_control.h"
#include "lib/collaborators/notification_permission.h"
#include "lib/collaborators/quick_actions.h"
#include "lib/collaborators/remote_values.h"
#include "lib/collaborators/review_triggers.h"
#include "lib/collaborators/screen_orientation.h"
#include "lib/collaborators/start_experience.h"
#include "lib/collaborators/user_records.h"
#include "lib/collaborators/watch_link.h"
#include "lib/managers/app_open_ad_manager.h"
#include "lib/platform/device_platform.h"
#include "runtime/clock.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QQmlParserStatus>
#include <QVariantList>
#include <functional>
#include <optional>

namespace zenvoro {

class AppScreenController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariantList visitedPages READ visitedPagesVariant NOTIFY changed)
    Q_PROPERTY(bool started READ started NOTIFY changed)

public:
    static constexpr qint64 kInAppEventDelayMs = 3000;
    static constexpr qint64 kAppOpenStepDelayMs = 100;
    static constexpr qint64 kLivePauseAfterResumeMs = 1000;
    static constexpr qint64 kRecenterAfterResumeMs = 1000;
    static constexpr qint64 kBannerClickSuppressMs = 5000;

    // The parts of the app the main screen reaches, handed over by the app
    // root (its defaults) or a test. While one is still missing (see
    // AppWiring::waiting) its step is left out.
    struct Collaborators {
        StartExperience* startExperience = nullptr;
        RemoteValues* remoteValues = nullptr;
        ReviewTriggers* reviewTriggers = nullptr;
        LifecyclePlatform* lifecycle = nullptr;
        MagnetometerControl* magnetometer = nullptr;
        LocationAccess* location = nullptr;
        LiveVideoControl* liveVideo = nullptr;
        MapControl* map = nullptr;
        AppStateSource* appState = nullptr;
        AdSlots* adSlots = nullptr;
        FullScreenAdState* fullScreenAd = nullptr;
        NotificationPermission* notificationPermission = nullptr;
        QuickActions* quickActions = nullptr;
        UserRecords* userRecords = nullptr;
        WatchLink* watch = nullptr;
        EngagementContent* engagement = nullptr;
        DeepLinks* deepLinks = nullptr;
        ScreenOrientation* orientation = nullptr;
        // Names of the unset ones.
        QStringList missing() const;
    };

    // What every new main screen gets (set by the app root).
    static void setDefaultCollaborators(const Collaborators& c);
    static const Collaborators& defaultCollaborators();

    explicit AppScreenController(QObject* parent = nullptr);
    ~AppScreenController() override;

    void setCollaborators(const Collaborators& c) { _c = c; }

    // QQmlParserStatus: the view's state comes up / is disposed with the view.
    void classBegin() override {}
    void componentComplete() override { start(); }

    // The start steps (once).
    void start();
    // Disposal (the destructor runs it too).
    void dispose();
    bool started() const { return _started; }

    void onLifecycle(AppLifecycleState state);
    void onAppStateChanged(bool foreground);

    // Pages that have been shown: they stay built.
    Q_INVOKABLE void notePageShown(int index);
    QList<int> visitedPages() const { return _visitedPages; }
    QVariantList visitedPagesVariant() const;

    std::optional<QDateTime> sessionStartedAt() const { return _sessionStartedAt; }
    bool foregroundSuppressed() const { return _foregroundGate.suppressNext(); }

    // Latitude clamped to -90..90, longitude wrapped to -180..180.
    static std::pair<double, double> normalizeLatLng(double lat, double lon);

signals:
    void changed();

private:
    Task<void> _onResumed(quint64 generation);
    void _sendSessionEnd();
    void _postFrameA();
    void _postFrameA2();
    void _postFrameB();
    void _postFrameC();
    void _sendMapPageView();
    void _recenterMap();
    bool _resumeStillCurrent(quint64 generation) const;

    Collaborators _c;
    bool _started = false;
    bool _disposed = false;
    bool _firstOpen = false;
    bool _appOpenOn = false;
    Subscription _lifecycleSubscription;
    Subscription _appStateSubscription;
    std::optional<QDateTime> _sessionStartedAt;
    std::optional<AppLifecycleState> _lastLifecycle;
    quint64 _resumeGeneration = 0;
    AppOpenForegroundGate _foregroundGate;
    QList<int> _visitedPages;
    Timer _livePauseTimer;
    Timer _recenterTimer;
    Timer _inAppEventTimer;
    Timer _interstitialLoadTimer;
    Timer _appOpenStepTimer;
};

} // namespace zenvoro
