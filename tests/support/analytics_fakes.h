/*
 * Gives tests platform objects that answer from public fields and write what they receive into
 * public lists and counters. A test sets a field or failure flag, runs the code under test, then
 * reads the lists. Failures come in two forms: an exception thrown out of the call itself, or a
 * task that carries the error. The fixture registers the fakes by address on its host, makes that
 * host current, and only then resets the store and singletons. Its destructor undoes this while
 * the fakes still exist.
 */
#pragma once
// Recording stand-ins for the analytics, replay, performance, device,
// lifecycle and haptics platforms, installed on a Host of their own, with a
// fresh store on a fake clock and fresh analytics singletons.
#include "lib/managers/clarity_manager.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"
#include "runtime/frame.h"

#include <QTemporaryDir>
#include <stdexcept>

namespace zenvoro::testing {

// Both logging calls produce this record, so a test can check values through params and the
// sender's ordering through order.
struct LoggedEvent {
    QString name;
    QVariantMap params;
    QStringList order; // the parameters' names as the sender listed them (a map's: sorted)
};

// The two failure flags differ in what they leave behind: throwNow fires before anything is
// recorded, while failLater records the call first and then answers an error.
class FakeAnalytics : public AnalyticsPlatform {
public:
    QList<LoggedEvent> events;
    QList<QPair<QString, QString>> userProperties;
    QList<QVariantMap> defaults;
    QStringList screenViews;
    // Setting this to nullopt gives a successful answer without an id, which is a different case
    // from instanceIdFails, where the task itself fails.
    std::optional<QString> instanceId = QStringLiteral("instance-1");
    bool throwNow = false;  // the call itself throws
    bool failLater = false; // the call answers a failed task
    bool instanceIdFails = false;

    Task<void> logEvent(const QString& name, const QVariantMap& params) override
    {
        if (throwNow)
            throw std::runtime_error("analytics down");
        // QVariantMap keeps its keys sorted, so parameters inserted as b, a are recorded with
        // order a, b.
        events.append({name, params, params.keys()});
        return result();
    }
    Task<void> logEventInOrder(const QString& name, const OrderedParams& params) override
    {
        if (throwNow)
            throw std::runtime_error("analytics down");
        LoggedEvent e{name, {}, {}};
        // QVariantMap would lose the sender's sequence, so the keys are also appended one by one:
        // b, a stays b, a in order. A repeated key keeps its last value in params but appears
        // twice in order.
        for (const auto& [key, value] : params) {
            e.params.insert(key, value);
            e.order << key;
        }
        events.append(e);
        return result();
    }
    Task<void> setUserProperty(const QString& name, const QString& value) override
    {
        if (throwNow)
            throw std::runtime_error("analytics down");
        userProperties.append({name, value});
        return result();
    }
    // Does not look at throwNow; only failLater can make this call fail, and the parameters are
    // recorded even then. logScreenView behaves the same way.
    Task<void> setDefaultEventParameters(const QVariantMap& params) override
    {
        defaults.append(params);
        return result();
    }
    Task<void> logScreenView(const QString& screenName) override
    {
        screenViews.append(screenName);
        return result();
    }
    Task<std::optional<QString>> appInstanceId() override
    {
        if (instanceIdFails)
            return Task<std::optional<QString>>::fromError(std::make_exception_ptr(std::runtime_error("no id")));
        return Task<std::optional<QString>>::fromValue(instanceId);
    }
    QStringList eventNames() const
    {
        QStringList n;
        for (const auto& e : events)
            n << e.name;
        return n;
    }

private:
    // Shared ending of the recording calls, reached after the append, so a rejected event still
    // shows up in the lists.
    Task<void> result() const
    {
        if (failLater)
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("rejected")));
        return Task<void>::done();
    }
};

// sendCustomEvent returns nothing, so throwing is its only way to fail, and a failed event is not
// recorded. The flag leaves initialize and setCustomUserId unaffected.
class FakeReplay : public SessionReplayPlatform {
public:
    QStringList events;
    QStringList userIds;
    QStringList initialized;
    bool throwNow = false;
    Task<bool> initialize(const QString& projectId) override
    {
        initialized << projectId;
        return Task<bool>::fromValue(true);
    }
    void sendCustomEvent(const QString& name) override
    {
        if (throwNow)
            throw std::runtime_error("replay down");
        events << name;
    }
    void setCustomUserId(const QString& userId) override { userIds << userId; }
};

struct Trace {
    QString name;
    qint64 durationMs;
    QMap<QString, QString> attributes;
};

class FakePerformance : public PerformancePlatform {
public:
    QList<Trace> traces;
    bool throwNow = false;
    // Accepts the switch without storing it, so traces are recorded whatever value was passed.
    Task<void> setCollectionEnabled(bool) override { return Task<void>::done(); }
    Task<void> recordTrace(const QString& name, qint64 durationMs, const QMap<QString, QString>& attributes) override
    {
        if (throwNow)
            throw std::runtime_error("perf down");
        traces.append({name, durationMs, attributes});
        return Task<void>::done();
    }
};

class FakeDevice : public DeviceInfoPlatform {
public:
    PackageInfo package{QStringLiteral("3.4.0"), QStringLiteral("112")};
    DeviceInfo device{QStringLiteral("iPhone14,5"), true, QStringLiteral("vendor"), QStringLiteral("17.2")};
    // Fails deviceInfo alone; packageInfo and the locale answers keep working, so a test can cover
    // partly available device data.
    bool deviceInfoFails = false;
    QString region = QStringLiteral("TR");
    Task<PackageInfo> packageInfo() override { return Task<PackageInfo>::fromValue(package); }
    Task<DeviceInfo> deviceInfo() override
    {
        if (deviceInfoFails)
            return Task<DeviceInfo>::fromError(std::make_exception_ptr(std::runtime_error("no device info")));
        return Task<DeviceInfo>::fromValue(device);
    }
    QStringList preferredLanguages() override { return {QStringLiteral("en-US")}; }
    QString regionCode() override { return region; }
    QString ianaTimeZone() override { return QStringLiteral("Europe/Istanbul"); }
    bool platformDark() override { return false; }
};

// The state query and the change stream are independent: adding to controller does not update
// current. A test that simulates a transition sets current and then adds the same state, so that
// both views agree.
class FakeLifecycle : public LifecyclePlatform {
public:
    std::optional<AppLifecycleState> current;
    StreamController<AppLifecycleState> controller;
    std::optional<AppLifecycleState> state() const override { return current; }
    Stream<AppLifecycleState> changes() override { return controller.stream(); }
};

struct Pulse {
    qint64 pauseMs;
    qint64 durationMs;
    int intensity;
};

// hasFails and has = false are separate cases: the first answers an error, the second a valid
// "no". Neither stops vibrate from recording, which depends on vibrateFails alone.
class FakeHaptics : public HapticsPlatform {
public:
    bool has = true;
    bool hasFails = false;
    bool vibrateFails = false;
    int hasAsked = 0;
    QList<Pulse> pulses;
    int mediumImpacts = 0;
    int clicks = 0;
    Task<bool> hasVibrator() override
    {
        // Counted before the failure check, so failed queries are included and a test can tell
        // whether the answer was cached or asked for again.
        ++hasAsked;
        if (hasFails)
            return Task<bool>::fromError(std::make_exception_ptr(std::runtime_error("no answer")));
        return Task<bool>::fromValue(has);
    }
    Task<void> vibrate(qint64 pauseMs, qint64 durationMs, int intensity) override
    {
        if (vibrateFails)
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("vibrator busy")));
        pulses.append({pauseMs, durationMs, intensity});
        return Task<void>::done();
    }
    void mediumImpact() override { ++mediumImpacts; }
    void selectionClick() override { ++clicks; }
};

// A host with every fake, a fresh store and a fake clock; the analytics
// singletons start fresh and are dropped at the end.
struct AnalyticsFixture {
    // Members are destroyed in reverse order, so the directory declared first outlives the clock,
    // the host and the fakes.
    QTemporaryDir dir;
    FakeClockScope clock;
    Host host;
    FakeAnalytics analytics;
    FakeReplay replay;
    FakePerformance performance;
    FakeDevice device;
    FakeLifecycle lifecycle;
    FakeHaptics haptics;
    Host* previousHost;

    AnalyticsFixture()
    {
        // Fixes the starting time at 10:00 with an offset of 3 * 3600 seconds, which is 07:00 UTC,
        // so time-based results do not depend on the machine's clock or zone.
        clock.clock.setNow(QDateTime(QDate(2025, 3, 5), QTime(10, 0), QTimeZone(3 * 3600)));
        host.provide<AnalyticsPlatform>(&analytics);
        host.provide<SessionReplayPlatform>(&replay);
        host.provide<PerformancePlatform>(&performance);
        host.provide<DeviceInfoPlatform>(&device);
        host.provide<LifecyclePlatform>(&lifecycle);
        host.provide<HapticsPlatform>(&haptics);
        // Must be read before setCurrent replaces it; the destructor puts this host back.
        previousHost = Host::current();
        Host::setCurrent(&host);
        // The old store is dropped before the directory is set, and the directory is set before
        // initializeHive, so the new store opens in this fixture's temporary folder.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        (void)CacheHelper::instance().initializeHive();
        ClarityManager::resetForTests();
        ClarityManager::setProjectId(QStringLiteral("abcde12345"));
        FrameScheduler::instance().reset();
    }
    ~AnalyticsFixture()
    {
        // The singletons are reset while this host is still current and its fakes are alive, since
        // members are destroyed only after this body ends. Restoring the previous host comes last.
        ClarityManager::resetForTests();
        ClarityManager::setProjectId(QString());
        FrameScheduler::instance().reset();
        CacheHelper::resetForTests();
        Host::setCurrent(previousHost);
    }

    // Turns replay on with the given remote flags answered by `flags`.
    bool enableReplay()
    {
        // Answers true for enabled_clarity alone and false for any other key.
        ClarityManager::instance().setFlagReader([](const QString& k) { return k == QLatin1String("enabled_clarity"); });
        auto t = ClarityManager::instance().prepareConfig();
        // True only if the task has already finished and its result holds a value. A task still
        // pending gives false without its result being read, as the clock is not advanced here.
        return t.isDone() && t.result().has_value();
    }
};

} // namespace zenvoro::testing
