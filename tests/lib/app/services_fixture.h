#pragma once
// Start-up fixture for Services::init: the recording host of StartupFixture
// plus a scripted cloud backend, connectivity and app lifecycle, with every
// singleton that start-up touches back to the state of a new process.
#include "lib/managers/banner_manager.h"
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
#include "tests/support/startup_fixture.h"

#include <stdexcept>

namespace zenvoro::testing {

class ScriptedCloud : public CloudPlatform {
public:
    enum class Answer { ok, fail, hang };
    Answer backend = Answer::ok;
    Answer appCheck = Answer::ok;
    int backendInits = 0;

    Task<void> initializeBackend() override
    {
        ++backendInits;
        return answer(backend, "backend initialisation failed");
    }
    Task<void> activateAppCheck() override { return answer(appCheck, "app attestation refused"); }
    Task<std::optional<QString>> appCheckToken() override
    {
        return Task<std::optional<QString>>::fromValue(std::optional<QString>());
    }
    QString documentStoreBaseUrl() const override { return base; }
    QString base;

private:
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
        return _never.task();
    }
    Completer<void> _never;
};

class ScriptedConnectivity : public ConnectivityPlatform {
public:
    // Unset: the read answers at once with `kinds`; set: when completed.
    std::optional<Completer<ConnectivityKinds>> pending;
    ConnectivityKinds kinds{ConnectivityKind::wifi};
    bool fail = false;
    int reads = 0;

    Task<ConnectivityKinds> checkConnectivity() override
    {
        ++reads;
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
    void set(AppLifecycleState s)
    {
        current = s;
        _changes.add(s);
    }
    int listeners() const { return _changes.listenerCount(); }
    StreamController<AppLifecycleState> _changes;
};

inline void resetServiceSingletons()
{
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

struct ServicesFixture : StartupFixture {
    ScriptedCloud cloud;
    ScriptedConnectivity connectivity;
    ScriptedLifecycle lifecycle;

    ServicesFixture()
    {
        resetServiceSingletons();
        host.provide<CloudPlatform>(&cloud);
        host.provide<ConnectivityPlatform>(&connectivity);
        host.provide<LifecyclePlatform>(&lifecycle);
        // The version checks of the fire-and-forget tasks answer at once.
        InAppUpdate::instance().setInstalledVersionReader(
            [] { return Task<std::optional<QString>>::fromValue(std::optional<QString>(QStringLiteral("3.4.0"))); });
        InAppUpdate::instance().setStoreVersionReader(
            [] { return Task<std::optional<QString>>::fromValue(std::optional<QString>()); });
    }
    ~ServicesFixture()
    {
        // Timers and listeners of start-up go before the fakes they point at.
        Services::resetForTests();
        resetServiceSingletons();
    }

    // A configured project whose document store is `base`.
    void configureBackend(const QString& base)
    {
        FirebaseEnv::setOverrides(QStringLiteral("test-project"), QStringLiteral("test-key"));
        FirestoreService::setBaseUrlOverride(base);
    }

    // Runs Services::init to its end on the fake clock (up to limitMs), then
    // lets the fire-and-forget tasks start.
    bool runInit(qint64 limitMs = 20000)
    {
        auto t = Services::init();
        for (qint64 waited = 0; !t.isDone() && waited < limitMs; waited += 100)
            clock.clock.advance(100);
        if (!t.isDone() || t.hasError())
            return false;
        clock.clock.flush();
        return true;
    }
};

} // namespace zenvoro::testing
