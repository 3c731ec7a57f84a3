#pragma once
// The ordered start-up of the core services. Each step runs only after the one
// before it has ended, except what a step only starts. A step that can fail is
// guarded: its failure is logged ("LOG E: ") and start-up goes on.
//
// Steps, in order:
//  1. the early connectivity read, started and not awaited
//  2. the local store
//  3. early ad start when consent was settled on an earlier run
//  4. cloud backend, app attestation, remote-value cache (bounded in time)
//  5. install-attribution client
//  6. hooks of the ad network, ad slots and consent helper
//  7. consent and ads
//  8. held timings sent as traces
//  9. compass channel start-up handler
// 10. fire-and-forget tasks, started on the next turn of the event loop
//
// Install attribution starts once, at the first of several triggers (cached
// consent, the consent callback, a consent error, a failed step 7, or a 60 s
// watchdog); a start that throws leaves it unstarted for the next trigger.
// A consent flow that failed is rerun at most once per process, when the
// network comes back and the app is in the foreground.
#include "lib/platform/connectivity_platform.h"
#include "runtime/task.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <optional>

namespace zenvoro {

class Services {
public:
    // A backend that never answers must not hold start-up for ever.
    static constexpr qint64 kBackendInitTimeoutMs = 10000;
    static constexpr qint64 kAppCheckTimeoutMs = 5000;
    // Start-up waits for the services it awaits (backend, attestation, the
    // early ad start, the consent information) at most this long in all,
    // counted from when the store is open. Each wait keeps its own bound as
    // well; without one for the whole, services that hang one after another
    // add their bounds up (a backend and a consent platform that never answer:
    // 10 s and then 5 s of placeholder).
    static constexpr qint64 kStartupWaitsMs = 10000;
    // Install attribution starts at the latest this long after the consent
    // flow began without stored consent.
    static constexpr qint64 kAttributionWatchdogMs = 60000;
    // A consent flow that failed is retried this long after it failed.
    static constexpr qint64 kConsentRetryDelayMs = 3000;
    // How long the interstitial preload waits for the early connectivity read.
    static constexpr qint64 kEarlyConnectivityWaitMs = 200;
    // How long start-up waits for an ads SDK started early: a third-party SDK
    // that hangs must not keep the main screen back (the cold start counts
    // as slow above 4 s). The ads start whenever it answers.
    static constexpr qint64 kEarlyAdsWaitMs = 1500;
    // After a failed SDK start the next try comes after this wait, doubled
    // for each further failure up to the cap, whatever the network does.
    static constexpr qint64 kAdsRetryFirstMs = 5000;
    static constexpr qint64 kAdsRetryMaxMs = 300000;

    static Task<void> init();
    // The installed app version that picks the remote values' variants.
    static QString installedVersion();

    // Durations of the awaited steps, held back and sent together in step 8.
    static QList<QPair<QString, qint64>> _seqTimings;
    // Attributes of every start-up trace: clarity_on -> "true" / "false".
    static QMap<QString, QString> _perfAttrs;
    // Backend, attestation and remote-value cache are set up.
    static bool backendReady;
    // Install attribution has been started (cleared by a failed start), and
    // the trigger that started it.
    static bool attributionStarted;
    static QString attributionSource;
    // A failure of the consent flow schedules a retry of the ad set-up.
    static bool consentRetryArmed;
    // The consent flow has been rerun once; never cleared.
    static bool consentRetried;
    // A restart of an ad service whose SDK did not start is running.
    static bool adsStartRetrying;

    // The ad service's start (ad units and the mobile ads SDK).
    static Task<void> initAdService();

    // Records every held timing as a trace with _perfAttrs, in order, then
    // empties the list.
    static void _flushSeqTimings();

    // The consent flow of start-up; also rerun by the consent retry.
    static Task<void> _initGdpr();
    // How long start-up may still wait for a step whose own bound is
    // boundMs: that bound, cut to what is left of kStartupWaitsMs while
    // start-up runs.
    static qint64 _startupWaitLeft(qint64 boundMs);
    // Triggers install attribution; only the first trigger starts it.
    static void _startAppsFlyerAfterConsent(const QString& source);
    // The consent helper's failure callback.
    static void _onConsentFlowFailed();
    // The ad network's online listener: reruns a failed consent flow once.
    static void _retryAdsSetupAfterReconnect();
    // The event app_open_count with the stored open count.
    static void sendAppOpenCountEvent();

    // The early connectivity read of step 1: the connection kinds, or nothing
    // when the read failed or no connectivity service exists.
    static Task<std::optional<ConnectivityKinds>> _readConnectivityEarly();
    // Feeds the ad network's online state from the early read, waiting for it
    // at most kEarlyConnectivityWaitMs.
    static Task<void> _primeAdNetwork();

    // The fire-and-forget tasks of step 10, in their order.
    static Task<void> _initCrashlyticsAsync();
    static Task<void> _initPerformanceAsync();
    static Task<void> _initNotificationAsync();
    static Task<void> _initAnalyticsAsync();
    static Task<void> _initInAppUpdateAsync();
    static Task<void> _initForceUpdateAsync();
    static Task<void> _initBannerModelAsync();
    static Task<void> _initFirestoreSecondaryAsync();
    static Task<void> _initSessionInterstitialPreloadAsync();
    static Task<void> _logAppleAds();

    // State for tests and diagnostics.
    static bool attributionWatchdogActive();
    static bool hasRetryResumeListener();
    static bool consentRetryPending();
    static bool adServiceRetryPending();

    // Tests: back to the state of a new process.
    static void resetForTests();

private:
    static Task<void> _openStore();
    static bool _consentSettledEarlier();
    static Task<void> _startAdsEarly();
    static Task<void> _initBackend();
    static Task<void> _createAttributionClient();
    static void _registerHooks();
    static Task<void> _consentAndAds(std::optional<Task<void>> earlyAdStart, Stopwatch earlySw);
    static void _onConsentResolved();
    static Task<void> _rerunConsentFlow();
    static Task<void> _restartAdService();
    static void _scheduleAdServiceRetry();
    static Task<void> _finishEarlyAdStart(Task<void> earlyAdStart, Stopwatch earlySw);
    static Task<void> _afterConsentResolved();
    static void _armAttributionWatchdog();
    static Task<void> _applyConsentThenStartAppsFlyer(QString source, bool first);
    static void _installCompassChannelHandler();
    static void _startFireAndForgetTasks();
    static void _updatePerfAttrs();
};

} // namespace zenvoro
