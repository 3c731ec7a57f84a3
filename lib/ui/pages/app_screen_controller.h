#pragma once
// The main screen's state: the start steps when it comes up, the post-frame
// start chain, the app life cycle (usage sessions, magnetometer, live video,
// location re-check and map re-centring on return), the app-open ad on return
// to the foreground, and the pages visited so far. One per main screen; its
// timers, subscriptions and pending waits end with it.
//
// Other components are reached through Hooks (AppProviders wires the
// defaults, tests their own); an unset hook is skipped.
#include "lib/managers/app_open_ad_manager.h"
#include "lib/platform/device_platform.h"
#include "runtime/clock.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QDateTime>
#include <QObject>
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

    struct Hooks {
        // Start steps.
        std::function<void()> resolveStartExperience;
        std::function<bool()> isDynamicObEnabled;
        std::function<void()> startMapFallbackWatchdog;
        std::function<void()> disposeMapFallbackWatchdog;
        std::function<void()> onColdStartAppOpen;
        std::function<Subscription(std::function<void(AppLifecycleState)>)> listenLifecycle;
        // Ad SDK's foreground/background stream (true: to the foreground).
        std::function<Subscription(std::function<void(bool)>)> listenAppState;
        std::function<void()> stopAppStateListening;
        std::function<void()> startMagnetometer;
        std::function<void()> pauseMagnetometer;
        std::function<void()> stopMagnetometer;
        std::function<void()> cancelMagnetometerCheckTimer;
        std::function<void()> startCompassWatchdog;
        std::function<void()> requestNotificationPermission;
        // Post-frame chain.
        std::function<void()> setQuickActions;
        std::function<void()> saveUserInformation;
        std::function<void()> sendWatchEvents;
        std::function<void()> showInAppEventModal;
        std::function<void()> consumePendingArDeepLink;
        std::function<void()> refreshOnMapEntry;
        std::function<bool()> isAppOpenEnabled;        // remote "app_open"
        std::function<int()> interstitialFrequencyCapS; // remote, seconds
        // Life cycle.
        std::function<void()> lockPortrait;
        std::function<void(bool mute)> pauseLiveVideo;
        std::function<Task<void>()> checkPermission;
        std::function<Task<void>()> requestLocationPermission;
        std::function<Task<void>()> updateLocation;
        std::function<bool()> permissionGranted;
        std::function<bool()> serviceEnabled;
        // Map re-centring.
        std::function<std::optional<std::pair<double, double>>()> position;
        std::function<bool()> isCompassMode;
        std::function<void()> recenterKeepingZoom;
        std::function<void(double lat, double lon)> animateCameraNorth;
        // Foreground gate inputs.
        std::function<bool()> fullScreenAdUp;
        std::function<std::optional<qint64>()> takeLastBannerClickAtMs; // monotonic ms, cleared by the read
    };

    // The hooks every new main screen gets (set once by AppProviders).
    static void setDefaultHooks(Hooks hooks);

    explicit AppScreenController(QObject* parent = nullptr);
    ~AppScreenController() override;

    void setHooks(Hooks hooks) { _hooks = std::move(hooks); }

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

    Hooks _hooks;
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
