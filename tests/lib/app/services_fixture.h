/*
 * Replaces the platform services that start-up talks to with in-memory fakes, whose public fields
 * decide whether a call succeeds, fails or stays pending. `ServicesFixture` puts the environment
 * and the singletons into a known state and provides the fakes to the host. A test then changes
 * the fields or calls the store and backend helpers, and finally calls `runInit`, which drives
 * `Services::init` on the fake clock. The cloud, consent and ads fakes write to one shared list,
 * so a test can check the order of calls across them. The destructor takes everything down while
 * the fakes still exist.
 */
#pragma once
// Start-up fixture for Services::init: the recording host of StartupFixture
// plus a scripted cloud backend, connectivity and app lifecycle, with every
// singleton that start-up touches back to the state of a new process.
#include "lib/ads_service/ads_service.h"
#include "lib/core/env/env.h"
#include "lib/core/env/env_config.h"
#include "lib/core/env/firebase_options.h"
#include "lib/managers/ad_load_network.h"
#include "lib/managers/ad_load_slot.h"
#include "lib/managers/app_open_ad_manager.h"
#include "lib/managers/banner_ads.h"
#include "lib/managers/interstitial_ads.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/attribution_client.h"
#include "lib/managers/banner_manager.h"
#include "lib/managers/gdpr_helper.h"
#include "lib/managers/clarity_manager.h"
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/firebase/firebase_env.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/firebase/firestore_service.h"
#include "lib/managers/force_update_manager.h"
#include "lib/managers/in_app_update.h"
#include "lib/managers/notification_service.h"
#include "lib/managers/rating_manager.h"
#include "lib/platform/cloud_platform.h"
#include "lib/platform/connectivity_platform.h"
#include "lib/platform/device_platform.h"
#include "tests/support/engage_fakes.h"
#include "tests/support/startup_fixture.h"

#include <stdexcept>

namespace zenvoro::testing {

// What the scripted services were asked, in order.
using CallLog = QStringList;

// The answers are looked up at the moment of each call, so they have to be set before `runInit`.
// The backend and the app check are scripted separately: one can hang while the other succeeds.
class ScriptedCloud : public CloudPlatform {
public:
    // Not owned; while it is null the calls are counted but not listed.
    CallLog* calls = nullptr;
    enum class Answer { ok, fail, hang };
    Answer backend = Answer::ok;
    Answer appCheck = Answer::ok;
    int backendInits = 0;

    Task<void> initializeBackend() override
    {
        // Counted before the answer is chosen, so failed and hanging attempts are included.
        ++backendInits;
        if (calls)
            *calls << QStringLiteral("backend.init");
        return answer(backend, "backend initialisation failed");
    }
    Task<void> activateAppCheck() override { return answer(appCheck, "app attestation refused"); }
    Task<std::optional<QString>> appCheckToken() override
    {
        // Succeeds with no token, which is a different case from a failed request.
        return Task<std::optional<QString>>::fromValue(std::optional<QString>());
    }
    QString documentStoreBaseUrl() const override { return base; }
    bool hasOwnOptions() const override { return ownOptions; }
    QString base;
    bool ownOptions = false;

private:
    // A failure is returned as a task holding the error, not thrown, so the caller meets it where
    // it waits for the task.
    Task<void> answer(Answer a, const char* failure)
    {
        switch (a) {
        case Answer::ok:
            return Task<void>::done();
        case Answer::fail:
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error(failure)));
        case Answer::hang:
            break;
        }
        // Reached for `hang` only. Nothing completes this task, so only a time limit on the
        // caller's side can get past it.
        return _never.task();
    }
    Completer<void> _never;
};

class ScriptedConnectivity : public ConnectivityPlatform {
public:
    // Unset: the read answers at once with `kinds`; set: when completed.
    std::optional<Completer<ConnectivityKinds>> pending;
    // Changing this alters the next read only; listeners hear of nothing until a value is added to
    // `_changes`.
    ConnectivityKinds kinds{ConnectivityKind::wifi};
    bool fail = false;
    int reads = 0;

    Task<ConnectivityKinds> checkConnectivity() override
    {
        ++reads;
        // Failure is tested first, so it wins even when `pending` is set. The read is counted in
        // all cases.
        if (fail)
            return Task<ConnectivityKinds>::fromError(std::make_exception_ptr(std::runtime_error("no connectivity")));
        if (pending)
            return pending->task();
        return Task<ConnectivityKinds>::fromValue(kinds);
    }
    Stream<ConnectivityKinds> onConnectivityChanged() override { return _changes.stream(); }
    StreamController<ConnectivityKinds> _changes;
};

class ScriptedLifecycle : public LifecyclePlatform {
public:
    std::optional<AppLifecycleState> current = AppLifecycleState::Resumed;
    std::optional<AppLifecycleState> state() const override { return current; }
    Stream<AppLifecycleState> changes() override { return _changes.stream(); }
    // The state is stored before the event goes out, so a listener that calls `state()` in
    // response already sees the new value. Assigning `current` directly changes the state without
    // an event.
    void set(AppLifecycleState s)
    {
        current = s;
        _changes.add(s);
    }
    // Lets a test check that start-up subscribed, or that its subscriptions are gone after a
    // reset.
    int listeners() const { return _changes.listenerCount(); }
    StreamController<AppLifecycleState> _changes;
};

class ScriptedConsent : public ConsentPlatform {
public:
    // Answers of the consent information updates, one per request; when the
    // list is empty the update never answers.
    QList<std::optional<PlatformError>> answers;
    // Set: the first update answers through it instead.
    std::optional<Completer<std::optional<PlatformError>>> hold;
    // Makes `hold` serve one request only. Without it, a second request made while the first still
    // waits would get the same task instead of the next entry of `answers`.
    bool holdUsed = false;
    ConsentStatus status = ConsentStatus::Obtained;
    int updates = 0;
    CallLog* calls = nullptr;

    Task<std::optional<PlatformError>> requestConsentInfoUpdate(bool) override
    {
        ++updates;
        if (calls)
            *calls << QStringLiteral("consent.update");
        // With `hold` set and one entry in `answers`, the first request waits for the test, the
        // second takes the entry and the third never answers. A `hold` completed before the first
        // request is skipped.
        if (hold && !hold->isCompleted() && !holdUsed) {
            holdUsed = true;
            return hold->task();
        }
        // The check has to come before `takeFirst`, which must not be called on an empty list.
        if (answers.isEmpty())
            return _never.task();
        // Each entry is used up by one request. An empty optional means the update went through;
        // an error is delivered as a value, not as a failed task.
        return Task<std::optional<PlatformError>>::fromValue(answers.takeFirst());
    }
    bool isConsentFormAvailable() override { return false; }
    ConsentStatus consentStatus() override { return status; }
    Task<std::optional<PlatformError>> loadConsentForm() override
    {
        return Task<std::optional<PlatformError>>::fromValue(std::optional<PlatformError>());
    }
    Task<std::optional<PlatformError>> showConsentForm() override
    {
        return Task<std::optional<PlatformError>>::fromValue(std::optional<PlatformError>());
    }
    PrivacyOptionsRequirement privacyOptionsRequirementStatus() override { return PrivacyOptionsRequirement::Unknown; }
    Task<std::optional<PlatformError>> showPrivacyOptionsForm() override
    {
        return Task<std::optional<PlatformError>>::fromValue(std::optional<PlatformError>());
    }
    QVariantMap preferenceEntries() override { return {}; }

    // An entry for `answers` that makes one update report an error.
    static std::optional<PlatformError> offline()
    {
        return PlatformError{2, QStringLiteral("The Internet connection appears to be offline.")};
    }

private:
    Completer<std::optional<PlatformError>> _never;
};

class ScriptedAds : public MobileAdsPlatform {
public:
    int initializeCalls = 0;
    QStringList loads;
    CallLog* calls = nullptr;
    Task<void> initialize() override
    {
        ++initializeCalls;
        if (calls)
            *calls << QStringLiteral("ads.initialize");
        return Task<void>::done();
    }
    Task<void> setEmptyRequestConfiguration() override { return Task<void>::done(); }
    // The unit is noted but the callback is dropped, so a load neither succeeds nor fails and the
    // ad stays on its way for the whole test.
    void loadInterstitial(const QString& unitId, LoadCallback) override { loads << unitId; }
    void loadAppOpen(const QString& unitId, LoadCallback) override { loads << unitId; }
    void showFullScreenAd(const LoadedAd&, FullScreenContentCallbacks) override {}
    LoadedAd createBannerAd(const QString&, QSize, BannerAdListener) override { return {}; }
    void loadBannerAd(const LoadedAd&) override {}
    void attachBannerView(const LoadedAd&, QQuickItem*) override {}
    std::optional<QSize> adaptiveBannerSize(int) override { return std::nullopt; }
    void disposeAd(const LoadedAd&) override {}
};

class ScriptedAttribution : public AttributionPlatform {
public:
    int failStarts = 0; // the next n starts fail
    std::optional<Completer<void>> holdStart; // set: a start waits for it
    int starts = 0;
    bool created = false;
    Task<void> createInstance(const QVariantMap&) override
    {
        created = true;
        return Task<void>::done();
    }
    void setLinkDomain(const QString&) override {}
    void setDeepLinkCallback(std::function<void(const QString&, const QVariantMap&)>) override {}
    void enableTcfDataCollection(bool) override {}
    Task<void> initialize() override { return Task<void>::done(); }
    Task<void> start() override
    {
        ++starts;
        // Failures come before `holdStart`. With `failStarts` at 2, the first two starts fail and
        // bring it down to 0, and the third waits or succeeds; `starts` is then 3.
        if (failStarts > 0) {
            --failStarts;
            return Task<void>::fromError(std::make_exception_ptr(PlatformException(PlatformError{7, QStringLiteral("start refused")})));
        }
        if (holdStart)
            return holdStart->task();
        return Task<void>::done();
    }
    void setAdditionalData(const QVariantMap&) override {}
    void stopAdvertisingIdentifiers(bool) override {}
    void disableAppSetId() override {}
};

// Runs at both ends of the fixture: before a test, so nothing is left from an earlier one, and
// after it, so no singleton keeps a pointer to a fake that is about to go.
inline void resetServiceSingletons()
{
    AdsService::resetForTests();
    AppManager::resetForTests();
    AdLoadSlots::resetForTests();
    AdLoadNetwork::resetForTests();
    InterstitialAds::resetForTests();
    AppOpenAdManager::resetForTests();
    BannerAds::resetForTests();
    GdprHelper::resetForTests();
    AttributionClient::resetForTests();
    // Takes back the project and key that `configureDocumentStore` sets, so a configured backend
    // does not carry over into the next test.
    FirebaseEnv::setOverrides(std::nullopt, std::nullopt);
    FirestoreService::resetForTests();
    FirestoreCacheHelper::resetForTests();
    ConnectivityManager::resetForTests();
    NotificationService::resetForTests();
    InAppUpdate::resetForTests();
    ForceUpdateManager::resetForTests();
    BannerManager::resetForTests();
    RatingManager::resetForTests();
    ClarityManager::resetForTests();
}

// The fakes are members and the host belongs to the base, so the host is built before them and
// destroyed after them. The destructor's body runs while both are still there.
struct ServicesFixture : StartupFixture {
    ScriptedCloud cloud;
    ScriptedConnectivity connectivity;
    ScriptedLifecycle lifecycle;
    FakeStore store;
    ScriptedConsent consent;
    ScriptedAds ads;
    ScriptedAttribution attribution;
    CallLog calls;

    ServicesFixture()
    {
        // Install attribution is configured; nothing else of the build
        // configuration is.
        qputenv("ZENVORO_APPSFLYER_APP_ID", "id1234567890");
        qputenv("ZENVORO_APPSFLYER_DEV_KEY", "test-dev-key");
        // The variables are set before these resets, so configuration read from here on finds the
        // new values.
        EnvConfig::resetForTests();
        DefaultFirebaseOptions::resetForTests();
        Env::resetForTests();
        resetServiceSingletons();
        // One update that succeeds. A test in which consent is requested again has to add entries,
        // or the second request never answers.
        consent.answers = {std::nullopt};
        cloud.calls = &calls;
        consent.calls = &calls;
        ads.calls = &calls;
        // The host is given plain addresses, so the fakes have to stay in place for as long as
        // start-up code can run.
        host.provide<ConsentPlatform>(&consent);
        host.provide<MobileAdsPlatform>(&ads);
        host.provide<AttributionPlatform>(&attribution);
        host.provide<CloudPlatform>(&cloud);
        host.provide<ConnectivityPlatform>(&connectivity);
        host.provide<LifecyclePlatform>(&lifecycle);
        // The version checks of the fire-and-forget tasks answer at once.
        host.provide<StoreVersionPlatform>(&store);
    }
    ~ServicesFixture()
    {
        // Timers and listeners of start-up go before the fakes they point at.
        Services::resetForTests();
        resetServiceSingletons();
        qunsetenv("ZENVORO_APPSFLYER_APP_ID");
        qunsetenv("ZENVORO_APPSFLYER_DEV_KEY");
        // Also resets `EnvConfig` and `DefaultFirebaseOptions`, which is why the destructor does
        // not name them, and comes after the two variables above are removed so that the reset
        // covers those as well.
        configureBackendOptions(false);
        Env::resetForTests();
    }

    // Consent settled on an earlier run.
    void storeConsent()
    {
        openStore().changeConsentStatus(true);
    }
    // Not the first open: the count is above 1.
    void openedBefore()
    {
        CacheHelper& store = openStore();
        store.getAppOpenCount();
        store.incrementAppOpenCount();
    }

    // The backend's options record of a configured build.
    static void configureBackendOptions(bool on)
    {
        // The three variables are set or removed together, so a test never sees a half-configured
        // backend.
        for (const char* key : {"ZENVORO_BACKEND_API_KEY", "ZENVORO_BACKEND_APP_ID", "ZENVORO_BACKEND_PROJECT_ID"}) {
            if (on)
                qputenv(key, "test-backend");
            else
                qunsetenv(key);
        }
        EnvConfig::resetForTests();
        DefaultFirebaseOptions::resetForTests();
    }

    // A configured backend whose document store is `base`.
    void configureBackend(const QString& base)
    {
        configureBackendOptions(true);
        configureDocumentStore(base);
    }
    // Usable by itself for a test that needs a document store address while the backend's options
    // record stays unset.
    void configureDocumentStore(const QString& base)
    {
        FirebaseEnv::setOverrides(QStringLiteral("test-project"), QStringLiteral("test-key"));
        FirestoreService::setBaseUrlOverride(base);
    }

    // Runs Services::init to its end on the fake clock (up to limitMs), then
    // lets the fire-and-forget tasks start.
    bool runInit(qint64 limitMs = 20000)
    {
        auto t = Services::init();
        // Time moves in steps of 100 ms and stops at the first step that finds the task done, so
        // an init that finishes at once moves no time. The limit is rounded up to a whole step:
        // 250 gives three steps, 300 ms.
        for (qint64 waited = 0; !t.isDone() && waited < limitMs; waited += 100)
            clock.clock.advance(100);
        // Running out of time and ending with an error both give false, and the detached tasks are
        // then not flushed.
        if (!t.isDone() || t.hasError())
            return false;
        clock.clock.flush();
        return true;
    }
};

} // namespace zenvoro::testing
