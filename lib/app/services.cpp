#include "lib/app/services.h"
#include "lib/managers/permission_util.h"
#include "runtime/state_dump.h"
#include "lib/ads_service/ads_service.h"
#include "lib/apple_search_ads/search_ads_attribution.h"
#include "lib/managers/ad_load_network.h"
#include "lib/managers/ad_load_slot.h"
#include "lib/managers/interstitial_ads.h"
#include "lib/managers/attribution_client.h"
#include "lib/managers/consent_signal_sync.h"
#include "lib/managers/gdpr_helper.h"
#include "lib/core/env/env.h"
#include "lib/core/env/firebase_options.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/banner_manager.h"
#include "lib/managers/compass_manager.h"
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/firebase/firestore_service.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/force_update_manager.h"
#include "lib/managers/in_app_update.h"
#include "lib/managers/notification_service.h"
#include "lib/managers/rating_manager.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/cloud_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/app_info_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/numbers.h"

#include <QJsonObject>
#include <algorithm>
#include <stdexcept>

namespace zenvoro {

QList<QPair<QString, qint64>> Services::_seqTimings;
QMap<QString, QString> Services::_perfAttrs;
bool Services::backendReady = false;
bool Services::attributionStarted = false;
bool Services::consentRetryArmed = false;
bool Services::consentRetried = false;
bool Services::adsStartRetrying = false;
QString Services::attributionSource;

namespace {
const QString kTag = QStringLiteral("[Startup] ");

// Timers, listeners and the early read live as long as the process (never
// destroyed at exit, when the clock may already be gone).
struct StartupState {
    Timer attributionWatchdog;
    Timer consentRetry;
    Timer adServiceRetry;
    Timer fireAndForgetStart;
    int adServiceFailures = 0;
    std::optional<Subscription> retryResumeListener;
    std::optional<Task<std::optional<ConnectivityKinds>>> earlyConnectivity;
    std::optional<Task<void>> analyticsDefaults;
    // When start-up stops waiting for services (monotonic ms); none outside
    // start-up.
    std::optional<qint64> waitsEndAt;
};

StartupState& state()
{
    static auto* s = new StartupState;
    return *s;
}

QString why() { return describeException(std::current_exception()); }


// Runs a fire-and-forget task's body and records its trace when it ends,
// whether it succeeded or failed; a failure is logged.
Task<void> traced(QString name, std::function<Task<void>()> body)
{
    Stopwatch sw;
    sw.start();
    try {
        co_await body();
    } catch (...) {
        log::e(name + QStringLiteral(" failed: ") + why());
    }
    sw.stop();
    PerfTracer::record(name, sw.elapsedMs(), Services::_perfAttrs);
}

bool inForeground()
{
    auto* lifecycle = platform<LifecyclePlatform>();
    // A host without app lifecycle has no background.
    return !lifecycle || lifecycle->state() == AppLifecycleState::Resumed;
}
} // namespace

Task<void> Services::init()
{
    // 1. The early connectivity read, not awaited. (The interface language is
    // restored from the store by main once the store is open.)
    state().earlyConnectivity = _readConnectivityEarly();

    // 2. The local store.
    co_await _openStore();
    state().waitsEndAt = numbers::addSaturating(Clock::instance().monotonicMs(), kStartupWaitsMs);

    // 3. Early ad start when consent was settled on an earlier run.
    std::optional<Task<void>> earlyAdStart;
    Stopwatch earlySw;
    if (_consentSettledEarlier()) {
        earlySw.start();
        earlyAdStart = _startAdsEarly();
    }

    // 4. Cloud backend, app attestation, remote-value cache.
    co_await _initBackend();

    // 5. Install-attribution client (created, not started).
    co_await _createAttributionClient();

    // 6. Hooks of the ad network, ad slots and consent helper.
    _registerHooks();

    // 7. Consent and ads.
    co_await _consentAndAds(std::move(earlyAdStart), earlySw);
    state().waitsEndAt.reset();

    // 8. Send the held timings.
    _updatePerfAttrs();
    _flushSeqTimings();

    // 9. The compass channel's start-up handler.
    _installCompassChannelHandler();

    // 10. Fire-and-forget tasks.
    _startFireAndForgetTasks();
}

Task<void> Services::_openStore()
{
    Stopwatch sw;
    sw.start();
    try {
        if (Host* host = Host::current(); host && !host->dataDir.isEmpty())
            CacheHelper::setDataDirectory(host->dataDir);
        co_await CacheHelper::instance().initializeHive();
    } catch (...) {
        log::e(QStringLiteral("local store could not be opened: ") + why());
    }
    sw.stop();
    _seqTimings.append({QStringLiteral("init_hive_dotenv"), sw.elapsedMs()});
}

bool Services::_consentSettledEarlier()
{
    // A store that could not be opened knows of no consent: the normal
    // consent flow runs instead, and start-up goes on either way.
    try {
        CacheHelper& store = CacheHelper::instance();
        return store.isOpen() && store.isConsentSelected();
    } catch (...) {
        log::e(QStringLiteral("stored consent could not be read: ") + why());
        return false;
    }
}

Task<void> Services::_startAdsEarly()
{
    try {
        co_await initAdService();
    } catch (...) {
        log::e(QStringLiteral("early ad start failed: ") + why());
    }
}

Task<void> Services::initAdService()
{
    try {
        co_await AdsService::initAdService();
    } catch (const AdsStartFailed&) {
        _scheduleAdServiceRetry();
        throw;
    }
    StartupState& s = state();
    s.adServiceFailures = 0;
    s.adServiceRetry.cancel();
}

void Services::_scheduleAdServiceRetry()
{
    StartupState& s = state();
    if (s.adServiceRetry.isActive())
        return;
    qint64 wait = kAdsRetryFirstMs;
    for (int i = 0; i < s.adServiceFailures && wait < kAdsRetryMaxMs; ++i)
        wait *= 2;
    wait = std::min(wait, kAdsRetryMaxMs);
    ++s.adServiceFailures;
    log::d(kTag + QStringLiteral("the ads SDK did not start; next try in %1 s").arg(wait / 1000));
    s.adServiceRetry.start(wait, [] {
        // Without settled consent the consent flow starts the SDK itself.
        if (AdsService::instance().initialised() || adsStartRetrying || !CacheHelper::instance().isOpen() ||
            !CacheHelper::instance().isConsentSelected())
            return;
        adsStartRetrying = true;
        detach(_restartAdService(), kTag + QStringLiteral("ad service restart"));
    });
}

bool Services::adServiceRetryPending() { return state().adServiceRetry.isActive(); }

// The installed version as the store check holds it, or as the package
// information gave it while the store check has not answered yet.
QString Services::installedVersion()
{
    const QString v = InAppUpdate::instance().getCurrentVersionCode();
    return v.isEmpty() ? AppInfoManager::instance().readVersion() : v;
}

Task<void> Services::_initBackend()
{
    FirestoreService::setCurrentVersionProvider(&Services::installedVersion);
    Stopwatch sw;
    sw.start();
    backendReady = false;
    // Without the backend's options the app runs offline on its built-in
    // values: an expected state of an unconfigured build, so an information
    // line, not an error. Whether the document store has a project is the
    // sync's own business.
    CloudPlatform* cloud = platform<CloudPlatform>();
    if (!(cloud && cloud->hasOwnOptions()) && !DefaultFirebaseOptions::currentPlatform().isConfigured()) {
        log::console(kTag + QStringLiteral("no cloud backend options configured; running on built-in remote values"));
        sw.stop();
        _seqTimings.append({QStringLiteral("init_firebase"), sw.elapsedMs()});
        co_return;
    }
    try {
        if (!cloud)
            throw std::runtime_error("no cloud backend available");
        const Task<void> backendInit = timeout(cloud->initializeBackend(), _startupWaitLeft(kBackendInitTimeoutMs));
        co_await backendInit;
        try {
            const Task<void> appCheck = timeout(cloud->activateAppCheck(), _startupWaitLeft(kAppCheckTimeoutMs));
            co_await appCheck;
        } catch (...) {
            log::e(QStringLiteral("app attestation failed: ") + why());
        }
        FirestoreCacheHelper::init();
        backendReady = true;
    } catch (...) {
        backendReady = false;
        log::e(QStringLiteral("cloud backend set-up failed: ") + why());
    }
    sw.stop();
    _seqTimings.append({QStringLiteral("init_firebase"), sw.elapsedMs()});
}

Task<void> Services::_createAttributionClient()
{
    try {
        co_await AttributionClient::create(Env::appsFlyerAppId(), Env::appsFlyerDevKey());
    } catch (...) {
        log::e(QStringLiteral("install-attribution client could not be created: ") + why());
    }
}

void Services::_registerHooks()
{
    StateDump::add(QStringLiteral("consent"), [] {
        return QJsonObject{{QStringLiteral("consentSelected"), CacheHelper::instance().isOpen() && CacheHelper::instance().isConsentSelected()},
                           {QStringLiteral("adsServiceUp"), AdsService::instance().initialised()},
                           {QStringLiteral("attributionStarted"), attributionStarted},
                           {QStringLiteral("attributionSource"), attributionSource}};
    });
    AdLoadNetwork::addOnlineListener(&Services::_retryAdsSetupAfterReconnect);
    AdLoadSlots::addResumeHook(&AppManager::resumeBanner);
    GdprHelper::instance().onFlowFailed = &Services::_onConsentFlowFailed;
    // The consent flow ends with the tracking prompt; it must be in place
    // before the flow first runs, which is long before the root view exists.
    GdprHelper::instance().trackingPrompt = [] { return PermissionUtil::initATT(); };
    // Connectivity changes reach the ad network's online state.
    ConnectivityManager::setAdNetworkSink(&AdLoadNetwork::update);
}

Task<void> Services::_consentAndAds(std::optional<Task<void>> earlyAdStart, Stopwatch earlySw)
{
    Stopwatch sw;
    sw.start();
    try {
        if (!earlyAdStart) {
            co_await _initGdpr();
        } else {
            bool answered = true;
            try {
                const Task<void> bounded = timeout(*earlyAdStart, _startupWaitLeft(kEarlyAdsWaitMs));
                co_await bounded;
            } catch (const TimeoutError&) {
                answered = false;
            }
            if (answered) {
                earlySw.stop();
                // A start that failed leaves the slots blocked; the resume
                // finds them still waiting and the retries try again.
                AdLoadSlots::resumeAll(QStringLiteral("ads_ready"));
                _seqTimings.append({QStringLiteral("init_admob"), earlySw.elapsedMs()});
                _startAppsFlyerAfterConsent(QStringLiteral("cache-erken-admob"));
            } else {
                log::console(kTag + QStringLiteral("the ads SDK has not answered yet; start-up goes on without it"));
                detach(_finishEarlyAdStart(*earlyAdStart, earlySw), kTag + QStringLiteral("late ad start"));
            }
        }
    } catch (...) {
        log::e(QStringLiteral("consent and ads set-up failed: ") + why());
        _startAppsFlyerAfterConsent(QStringLiteral("gdpr-hata"));
    }
    sw.stop();
    _seqTimings.append({QStringLiteral("init_gdpr_ads"), sw.elapsedMs()});
}

// The rest of an early ad start that outlasted start-up's wait, run when the
// SDK answers: its timing goes out on its own, as the held timings are sent.
Task<void> Services::_finishEarlyAdStart(Task<void> earlyAdStart, Stopwatch earlySw)
{
    co_await earlyAdStart;
    earlySw.stop();
    AdLoadSlots::resumeAll(QStringLiteral("ads_ready"));
    PerfTracer::record(QStringLiteral("init_admob"), earlySw.elapsedMs(), _perfAttrs);
    _startAppsFlyerAfterConsent(QStringLiteral("cache-erken-admob"));
}

Task<void> Services::_initGdpr()
{
    if (_consentSettledEarlier()) {
        Stopwatch adSw;
        adSw.start();
        try {
            co_await initAdService();
        } catch (...) {
            log::e(QStringLiteral("ad service did not start: ") + why());
        }
        adSw.stop();
        AdLoadSlots::resumeAll(QStringLiteral("ads_ready"));
        _seqTimings.append({QStringLiteral("init_admob"), adSw.elapsedMs()});
        _startAppsFlyerAfterConsent(QStringLiteral("cache"));
        co_return;
    }
    Stopwatch sw;
    sw.start();
    _armAttributionWatchdog();
    const std::function<void()> onDone = &Services::_onConsentResolved;
    Task<std::optional<PlatformError>> asked = GdprHelper::instance().init(onDone);
    // The helper answers within its own bound; start-up may have less left.
    const qint64 left = _startupWaitLeft(GdprHelper::kInitTimeoutMs);
    if (left < GdprHelper::kInitTimeoutMs)
        asked = timeout(asked, left);
    std::optional<PlatformError> error;
    try {
        error = co_await asked;
    } catch (const TimeoutError&) {
        log::console(kTag + QStringLiteral("start-up goes on without waiting longer for the consent information"));
    }
    if (error) {
        log::e(QStringLiteral("consent information update failed: ") + error->message);
        _startAppsFlyerAfterConsent(QStringLiteral("ump-error"));
    }
    sw.stop();
    _seqTimings.append({QStringLiteral("init_consent"), sw.elapsedMs()});
}

Task<void> Services::_rerunConsentFlow()
{
    try {
        co_await _initGdpr();
    } catch (...) {
        log::e(QStringLiteral("consent rerun failed: ") + why());
    }
}

void Services::_onConsentResolved() { detach(_afterConsentResolved(), kTag + QStringLiteral("consent resolved")); }

Task<void> Services::_afterConsentResolved()
{
    Stopwatch sw;
    sw.start();
    try {
        co_await initAdService();
    } catch (...) {
        log::e(QStringLiteral("ad service start after consent failed: ") + why());
    }
    sw.stop();
    AdLoadSlots::resumeAll(QStringLiteral("ads_ready"));
    // Sent at once; before step 8 the attributes are still empty.
    PerfTracer::record(QStringLiteral("init_admob"), sw.elapsedMs(), _perfAttrs);
    _startAppsFlyerAfterConsent(QStringLiteral("ump-callback"));
    try {
        CacheHelper& store = CacheHelper::instance();
        // The orchestration itself (AppManager forwards to it once the root
        // has wired it): consent may be answered before the root exists.
        if (store.isFirstOpen() && store.isConsentSelected())
            InterstitialAds::loadInterstitialAd(QStringLiteral("first_open_interstitial"));
    } catch (...) {
        log::e(QStringLiteral("first-open interstitial request failed: ") + why());
    }
}

void Services::_armAttributionWatchdog()
{
    Timer& watchdog = state().attributionWatchdog;
    watchdog.cancel();
    watchdog.start(kAttributionWatchdogMs, [] { _startAppsFlyerAfterConsent(QStringLiteral("watchdog")); });
}

void Services::_startAppsFlyerAfterConsent(const QString& source)
{
    // Tested and set without any wait in between: only the first trigger
    // starts attribution.
    const bool first = !attributionStarted;
    if (first) {
        attributionStarted = true;
        attributionSource = source;
        state().attributionWatchdog.cancel();
    }
    log::d(kTag + QStringLiteral("install attribution triggered by ") + source + (first ? QString() : QStringLiteral(" (already started)")));
    detach(_applyConsentThenStartAppsFlyer(source, first), kTag + QStringLiteral("attribution"));
}

Task<void> Services::_applyConsentThenStartAppsFlyer(QString source, bool first)
{
    try {
        AttributionClient* client = AttributionClient::instance();
        co_await ConsentSignalSync::apply(source, client ? client->sdk() : nullptr);
    } catch (...) {
        log::d(kTag + QStringLiteral("consent signals not passed on: ") + why());
    }
    if (!first)
        co_return;
    try {
        if (AttributionClient* client = AttributionClient::instance())
            co_await client->startAppsFlyerTracking();
    } catch (...) {
        attributionStarted = false;
        log::e(QStringLiteral("install attribution did not start (") + source + QStringLiteral("): ") + why());
    }
}

void Services::_onConsentFlowFailed()
{
    if (!consentRetryArmed)
        return;
    consentRetryArmed = false;
    state().consentRetry.start(kConsentRetryDelayMs, [] {
        // An unknown network state does not count as offline.
        if (AdLoadNetwork::online() == std::optional<bool>(false))
            return;
        _retryAdsSetupAfterReconnect();
    });
}

void Services::_retryAdsSetupAfterReconnect()
{
    const GdprHelper& consent = GdprHelper::instance();
    const bool inProgress = consent.inProgress();
    const bool adsReady = AdsService::instance().initialised();
    // Consent is settled but the SDK did not start: start it again now that
    // the network is back (once per failed start).
    if (!adsReady && AdsService::instance().startFailed() && !adsStartRetrying && CacheHelper::instance().isConsentSelected()) {
        adsStartRetrying = true;
        detach(_restartAdService(), kTag + QStringLiteral("ad service restart"));
    }
    if (inProgress && !adsReady && !consentRetried)
        consentRetryArmed = true;
    if (!RemoteConfigHelper::instance().getBool(QStringLiteral("ad_load_slot_enabled")) || adsReady || consentRetried ||
        inProgress || !consent.lastFailed())
        return;
    if (inForeground()) {
        consentRetried = true;
        consentRetryArmed = false;
        detach(_rerunConsentFlow(), kTag + QStringLiteral("consent rerun"));
        return;
    }
    StartupState& s = state();
    if (s.retryResumeListener)
        return;
    auto* lifecycle = platform<LifecyclePlatform>();
    if (!lifecycle)
        return;
    s.retryResumeListener = lifecycle->changes().listen([](const AppLifecycleState& st) {
        if (st != AppLifecycleState::Resumed)
            return;
        // Disposes itself before the rerun, which may create a new one.
        state().retryResumeListener.reset();
        _retryAdsSetupAfterReconnect();
    });
}

Task<void> Services::_restartAdService()
{
    try {
        co_await initAdService();
        AdLoadSlots::resumeAll(QStringLiteral("ads_ready"));
    } catch (...) {
        log::e(QStringLiteral("ad service did not start again: ") + why());
    }
    adsStartRetrying = false;
}

void Services::sendAppOpenCountEvent()
{
    const int count = CacheHelper::instance().getAppOpenCount();
    const QVariantMap params{{QStringLiteral("open_count"), count}};
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("app_open_count"), params), kTag + QStringLiteral("app_open_count"));
}

Task<std::optional<ConnectivityKinds>> Services::_readConnectivityEarly()
{
    ConnectivityPlatform* connectivity = platform<ConnectivityPlatform>();
    if (!connectivity)
        co_return std::nullopt;
    try {
        co_return co_await connectivity->checkConnectivity();
    } catch (...) {
        log::d(kTag + QStringLiteral("early connectivity read failed: ") + why());
    }
    co_return std::nullopt;
}

Task<void> Services::_primeAdNetwork()
{
    StartupState& s = state();
    if (!s.earlyConnectivity)
        co_return;
    std::optional<ConnectivityKinds> kinds;
    try {
        const Task<std::optional<ConnectivityKinds>> capped = timeout(*s.earlyConnectivity, kEarlyConnectivityWaitMs);
        kinds = co_await capped;
    } catch (...) {
        // A time-out counts as no answer; the state stays as it is.
    }
    if (kinds)
        AdLoadNetwork::update(ConnectivityManager::adNetworkOnline(*kinds));
}

void Services::_installCompassChannelHandler()
{
    // Answers watch events until CompassManager takes the channel over when
    // the root is first built.
    try {
        installCompassChannelStartupHandler();
    } catch (...) {
        log::e(QStringLiteral("compass channel handler not installed: ") + why());
    }
}

void Services::_startFireAndForgetTasks()
{
    // The default event parameters (the currency) are handed over now, before
    // the root is built, so the first screen's events carry them too; the
    // analytics task below waits for that hand-over under its trace.
    state().analyticsDefaults = AnalyticsManager::initAnalytics();
    // The tasks start on the next turn of the event loop, so the root is
    // built before any of them runs; then each runs until its first wait
    // before the next one starts. A timer of the start-up state rather than a
    // coroutine waiting on the clock: a start that never comes (the app ends
    // first) leaves nothing behind.
    state().fireAndForgetStart.start(0, [] {
        // Each task logs its own failure; detach only notes a cancellation.
        detach(_initCrashlyticsAsync(), kTag + QStringLiteral("init_crashlytics"));
        if (backendReady)
            detach(_initPerformanceAsync(), kTag + QStringLiteral("init_performance"));
        detach(_initNotificationAsync(), kTag + QStringLiteral("init_notification"));
        detach(_initAnalyticsAsync(), kTag + QStringLiteral("init_analytics"));
        detach(_initInAppUpdateAsync(), kTag + QStringLiteral("init_in_app_update"));
        detach(_initForceUpdateAsync(), kTag + QStringLiteral("init_force_update"));
        detach(_initBannerModelAsync(), kTag + QStringLiteral("init_banner"));
        detach(_initFirestoreSecondaryAsync(), kTag + QStringLiteral("init_firestore_secondary"));
        detach(_initSessionInterstitialPreloadAsync(), kTag + QStringLiteral("init_session_interstitial"));
        detach(_logAppleAds(), kTag + QStringLiteral("search-ads attribution"));
        try {
            sendAppOpenCountEvent();
        } catch (...) {
            log::e(QStringLiteral("app_open_count failed: ") + why());
        }
    });
}

Task<void> Services::_initCrashlyticsAsync()
{
    const std::function<Task<void>()> body = []() -> Task<void> {
        CrashReportingPlatform* crash = platform<CrashReportingPlatform>();
        if (!crash)
            throw std::runtime_error("crash reporting is not available");
        co_await crash->setCollectionEnabled(true);
        const bool crashed = co_await crash->didCrashOnPreviousExecution();
        if (crashed)
            RatingManager::instance().markPreviousExecutionCrashed();
    };
    co_await traced(QStringLiteral("init_crashlytics"), body);
}

Task<void> Services::_initPerformanceAsync()
{
    const std::function<Task<void>()> body = []() -> Task<void> {
        PerformancePlatform* perf = platform<PerformancePlatform>();
        if (!perf)
            throw std::runtime_error("performance traces are not available");
        co_await perf->setCollectionEnabled(true);
    };
    co_await traced(QStringLiteral("init_performance"), body);
}

Task<void> Services::_initNotificationAsync()
{
    const std::function<Task<void>()> body = []() -> Task<void> { co_await NotificationService::instance().init(); };
    co_await traced(QStringLiteral("init_notification"), body);
}

Task<void> Services::_initAnalyticsAsync()
{
    const std::function<Task<void>()> body = []() -> Task<void> {
        std::optional<Task<void>>& started = state().analyticsDefaults;
        const Task<void> defaults = started ? *started : AnalyticsManager::initAnalytics();
        co_await defaults;
    };
    co_await traced(QStringLiteral("init_analytics"), body);
}

Task<void> Services::_initInAppUpdateAsync()
{
    const std::function<Task<void>()> body = []() -> Task<void> {
        co_await InAppUpdate::instance().init();
        InAppUpdate::instance().setUpgradeStatus(
            RemoteConfigHelper::instance().getString(QStringLiteral("force_upgrade_versions")));
    };
    co_await traced(QStringLiteral("init_in_app_update"), body);
}

Task<void> Services::_initForceUpdateAsync()
{
    const std::function<Task<void>()> body = []() -> Task<void> {
        ForceUpdateManager::instance().loadTestOverrideFromCache();
        co_await AppInfoManager::instance().init();
        co_await ForceUpdateManager::instance().reportUpdateCompletedIfAny();
    };
    co_await traced(QStringLiteral("init_force_update"), body);
}

Task<void> Services::_initBannerModelAsync()
{
    const std::function<Task<void>()> body = []() -> Task<void> {
        BannerManager::instance().createBannerModel();
        co_return;
    };
    co_await traced(QStringLiteral("init_banner"), body);
}

Task<void> Services::_initFirestoreSecondaryAsync()
{
    if (!backendReady) {
        log::d(kTag + QStringLiteral("cloud backend not ready; no remote-value fetch in this run"));
        co_return;
    }
    // Overlapping syncs are queued by FirestoreService itself.
    const std::function<Task<void>()> body = []() -> Task<void> {
        // The version picks the variants of the remote values and, when it
        // changed since the last sync (an upgrade), asks for every document
        // again: the installed version is read before the sync starts.
        try {
            co_await AppInfoManager::instance().init();
        } catch (...) {
            log::d(kTag + QStringLiteral("installed version unknown: ") + why());
        }
        co_await FirestoreService::startupSync();
    };
    co_await traced(QStringLiteral("init_firestore_secondary"), body);
}

Task<void> Services::_initSessionInterstitialPreloadAsync()
{
    try {
        co_await _primeAdNetwork();
        if (CacheHelper::instance().isFirstOpen())
            co_return;
        Stopwatch sw;
        sw.start();
        try {
            InterstitialAds::ensureInterstitialPreloaded(QStringLiteral("transition_interstitial"));
        } catch (...) {
            log::e(QStringLiteral("init_session_interstitial failed: ") + why());
        }
        sw.stop();
        PerfTracer::record(QStringLiteral("init_session_interstitial"), sw.elapsedMs(), _perfAttrs);
    } catch (...) {
        log::e(QStringLiteral("session interstitial preload failed: ") + why());
    }
}

Task<void> Services::_logAppleAds()
{
    try {
        const SearchAdsCredentials credentials = SearchAdsCredentials::fromEnv();
        co_await SearchAdsAttribution::logAppleAds(credentials);
    } catch (...) {
        log::d(kTag + QStringLiteral("search-ads attribution failed: ") + why());
    }
}

void Services::_updatePerfAttrs()
{
    _perfAttrs = {{QStringLiteral("clarity_on"), RemoteConfigHelper::instance().getBool(QStringLiteral("enabled_clarity"))
                                                     ? QStringLiteral("true")
                                                     : QStringLiteral("false")}};
}

void Services::_flushSeqTimings()
{
    const auto timings = std::exchange(_seqTimings, {});
    for (const auto& [name, ms] : timings)
        PerfTracer::record(name, ms, _perfAttrs);
}

bool Services::attributionWatchdogActive() { return state().attributionWatchdog.isActive(); }
bool Services::hasRetryResumeListener() { return state().retryResumeListener.has_value(); }
bool Services::consentRetryPending() { return state().consentRetry.isActive(); }

void Services::resetForTests()
{
    _seqTimings.clear();
    _perfAttrs.clear();
    backendReady = false;
    attributionStarted = false;
    consentRetryArmed = false;
    consentRetried = false;
    adsStartRetrying = false;
    attributionSource.clear();
    StartupState& s = state();
    s.attributionWatchdog.cancel();
    s.consentRetry.cancel();
    s.adServiceRetry.cancel();
    s.fireAndForgetStart.cancel();
    s.adServiceFailures = 0;
    s.retryResumeListener.reset();
    s.earlyConnectivity.reset();
    s.analyticsDefaults.reset();
    s.waitsEndAt.reset();
}

qint64 Services::_startupWaitLeft(qint64 boundMs)
{
    const std::optional<qint64> end = state().waitsEndAt;
    if (!end)
        return boundMs;
    return std::clamp<qint64>(*end - Clock::instance().monotonicMs(), 0, boundMs);
}

} // namespace zenvoro
