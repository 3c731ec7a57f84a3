/*
 * Sets the scene for running the app's start-up inside a test process. StartupFixture resets the
 * start-up singletons, then installs a Host that offers four platform services which record calls
 * or return scripted values. It neither runs start-up nor opens the store: a test calls the
 * start-up code itself, or openStore() when it needs only the store. Failures and delays are
 * switched on through the services' fields, which are read at each call, so a test can change them
 * midway.
 */
#pragma once
// Start-up test fixture: a Host with recording platform services on a fake
// clock, a fresh local store in a temporary data dir, and every start-up
// singleton back to the state of a new process.
#include "lib/app/catcher/catcher.h"
#include "lib/app/catcher/rating_crash_signal_handler.h"
#include "lib/app/services.h"
#include "lib/main.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/app_info_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"
#include "runtime/frame.h"

#include <QTemporaryDir>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zenvoro::testing {

struct RecordedTrace {
    QString name;
    qint64 durationMs;
    QMap<QString, QString> attributes;
};

class RecordingPerformance : public PerformancePlatform {
public:
    Task<void> setCollectionEnabled(bool) override { return Task<void>::done(); }
    Task<void> recordTrace(const QString& name, qint64 durationMs, const QMap<QString, QString>& attributes) override
    {
        traces.push_back({name, durationMs, attributes});
        // Runs after the trace is stored, so the callback can already look it up with find().
        if (onTrace)
            onTrace(name);
        return Task<void>::done();
    }
    // Returns the first trace of that name, or null if there is none. The pointer leads into the
    // vector, and a later recordTrace() may move the elements, so it shouldn't be kept across
    // further start-up work.
    const RecordedTrace* find(const QString& name) const
    {
        for (const auto& t : traces)
            if (t.name == name)
                return &t;
        return nullptr;
    }
    QStringList names() const
    {
        QStringList n;
        for (const auto& t : traces)
            n << t.name;
        return n;
    }
    std::vector<RecordedTrace> traces;
    std::function<void(const QString&)> onTrace;
};

class RecordingAnalytics : public AnalyticsPlatform {
public:
    Task<void> logEvent(const QString& name, const QVariantMap& params) override
    {
        events.push_back({name, params});
        return Task<void>::done();
    }
    Task<void> setUserProperty(const QString&, const QString&) override { return Task<void>::done(); }
    Task<void> setDefaultEventParameters(const QVariantMap&) override { return Task<void>::done(); }
    Task<void> logScreenView(const QString&) override { return Task<void>::done(); }
    int count(const QString& name) const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& e : events)
            n += e.first == name;
        return n;
    }
    std::vector<std::pair<QString, QVariantMap>> events;
};

struct RecordedCrash {
    QString error;
    QString stackTrace;
    bool frameworkError;
    bool fatal;
};

class FakeCrashReporting : public CrashReportingPlatform {
public:
    // While set, log() and recordError() fail and record nothing, so `logs` and `crashes` hold
    // only what was delivered. The other two calls still succeed.
    bool unreachable = false;
    bool collectionEnabled = false;
    std::vector<RecordedCrash> crashes;
    QStringList logs;

    Task<void> setCollectionEnabled(bool on) override
    {
        collectionEnabled = on;
        return Task<void>::done();
    }
    Task<bool> didCrashOnPreviousExecution() override { return Task<bool>::fromValue(false); }
    Task<void> log(const QString& line) override
    {
        if (unreachable)
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("crash reporting unreachable")));
        logs << line;
        return Task<void>::done();
    }
    Task<void> recordError(const QString& error, const QString& stackTrace, bool frameworkError, bool fatal) override
    {
        if (unreachable)
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("crash reporting unreachable")));
        crashes.push_back({error, stackTrace, frameworkError, fatal});
        return Task<void>::done();
    }
};

class FakeDeviceInfo : public DeviceInfoPlatform {
public:
    PackageInfo package{QStringLiteral("3.4.0"), QStringLiteral("112")};
    // Read at each deviceInfo() call. Setting it to nullopt gives a device without a vendor id
    // from the next read on.
    std::optional<QString> vendorId = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    int packageReads = 0;
    int deviceReads = 0;
    int failPackageReads = 0;             // the next n reads fail
    std::optional<Completer<PackageInfo>> hold; // set: the read waits for it

    Task<PackageInfo> packageInfo() override
    {
        // Counted before the outcome is known, so failed and held reads are included. With
        // failPackageReads at 2 the first two reads fail and the third succeeds, leaving
        // packageReads at 3.
        ++packageReads;
        if (failPackageReads > 0) {
            --failPackageReads;
            return Task<PackageInfo>::fromError(std::make_exception_ptr(std::runtime_error("package info unavailable")));
        }
        // Tested after the failures, so a scripted failure wins over a hold. A held read ends with
        // whatever the test completes `hold` with, not with `package`.
        if (hold)
            return hold->task();
        return Task<PackageInfo>::fromValue(package);
    }
    Task<DeviceInfo> deviceInfo() override
    {
        ++deviceReads;
        DeviceInfo d;
        d.machine = QStringLiteral("iPhone14,5");
        d.systemVersion = QStringLiteral("17.5");
        d.identifierForVendor = vendorId;
        return Task<DeviceInfo>::fromValue(d);
    }
    QStringList preferredLanguages() override { return {QStringLiteral("en-US")}; }
    QString regionCode() override { return QStringLiteral("US"); }
    QString ianaTimeZone() override { return QStringLiteral("UTC"); }
    bool platformDark() override { return false; }
};

// Used at both ends of the fixture, so a test neither inherits start-up state from the one before
// nor leaves any behind. A new start-up singleton that keeps state between calls needs its reset
// added here.
inline void resetStartupState()
{
    Catcher::uninstallForTests();
    Services::resetForTests();
    resetMainForTests();
    AppInfoManager::resetForTests();
    RatingCrashSignalHandler::resetForTests();
    CacheHelper::resetForTests();
    FrameScheduler::instance().reset();
}

struct StartupFixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    Host host;
    RecordingPerformance perf;
    RecordingAnalytics analytics;
    FakeCrashReporting crash;
    FakeDeviceInfo device;

    StartupFixture()
    {
        resetStartupState();
        // Only names the directory for start-up to use; no store is opened at this point.
        host.dataDir = dir.path();
        host.provide<PerformancePlatform>(&perf);
        host.provide<AnalyticsPlatform>(&analytics);
        host.provide<CrashReportingPlatform>(&crash);
        host.provide<DeviceInfoPlatform>(&device);
        // Comes last, so the host already offers all four services when it becomes the current
        // one.
        Host::setCurrent(&host);
    }
    ~StartupFixture()
    {
        // Runs while the host and its services still exist, as members are destroyed only after
        // this body. The pointer to the host is cleared next, before the host itself goes.
        resetStartupState();
        Host::setCurrent(nullptr);
    }
    // Opens the store in the fixture's data dir (for tests that skip start-up).
    CacheHelper& openStore()
    {
        // The directory must be set first, since initializeHive() opens the store there.
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        // Relies on the store opening without waiting: the task has to be finished on return, as
        // nothing here runs the clock. The check disappears in builds that turn Q_ASSERT off.
        Q_ASSERT(t.isDone());
        return CacheHelper::instance();
    }
};

} // namespace zenvoro::testing
