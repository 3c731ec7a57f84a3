/*
 * Gives each test its own copy of the process-wide state that shell code reaches through static
 * accessors. The ShellFixture constructor resets that state, opens the store in a temporary
 * directory and makes its own Host the current one; the destructor resets it again and detaches
 * the Host. Code under test finds RecordingAnalytics through the Host, and the test reads the
 * record directly from the fixture. Because the state is shared by the whole process, only one
 * fixture can be in use at a time.
 */
#pragma once
// A fresh shell for a test: fake clock, a store in a temporary directory, a
// host whose analytics and crash reporting record every call, and fresh
// AppManager, NavigationService and LinkLauncher instances.
#include "lib/managers/app_manager.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/host.h"
#include "lib/routing/link_launcher.h"
#include "lib/routing/navigation_service.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"
#include "runtime/frame.h"

#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <QVariantMap>

namespace zenvoro::testing {

// One object serves both platforms, so a test finds events and reported errors in the same place.
class RecordingAnalytics : public AnalyticsPlatform, public CrashReportingPlatform {
public:
    Task<void> logEvent(const QString& name, const QVariantMap& params) override
    {
        events.append({name, params});
        return Task<void>::done();
    }
    Task<void> setUserProperty(const QString&, const QString&) override { return Task<void>::done(); }
    Task<void> setDefaultEventParameters(const QVariantMap&) override { return Task<void>::done(); }
    Task<void> logScreenView(const QString& screenName) override
    {
        screenViews.append(screenName);
        return Task<void>::done();
    }
    Task<void> setCollectionEnabled(bool) override { return Task<void>::done(); }
    Task<bool> didCrashOnPreviousExecution() override { return Task<bool>::fromValue(false); }
    Task<void> log(const QString&) override { return Task<void>::done(); }
    Task<void> recordError(const QString& error, const QString&, bool, bool fatal) override
    {
        // Keeps only the message and the fatal flag; the stack trace and the third argument are
        // dropped.
        errors.append({error, fatal});
        return Task<void>::done();
    }

    QStringList names() const
    {
        QStringList out;
        for (const auto& e : events)
            out << e.first;
        return out;
    }
    int count(const QString& name) const { return int(names().count(name)); }
    QVariantMap last(const QString& name) const
    {
        // Searches from the newest event back. An event that was never logged and one logged
        // without parameters both give an empty map; count() tells them apart.
        for (int i = int(events.size()) - 1; i >= 0; --i)
            if (events[i].first == name)
                return events[i].second;
        return {};
    }

    QList<QPair<QString, QVariantMap>> events;
    QStringList screenViews;
    QList<QPair<QString, bool>> errors;
};

struct ShellFixture {
    // Declared first and so destroyed last: the directory is removed only after the destructor has
    // reset CacheHelper.
    QTemporaryDir dir;
    FakeClockScope clock;
    Host host;
    RecordingAnalytics analytics;

    ShellFixture()
    {
        CacheHelper::resetForTests();
        // Has to come before initializeHive(), so that the store opens in the temporary directory.
        CacheHelper::setDataDirectory(dir.path());
        CacheHelper::instance().initializeHive();
        host.provide<AnalyticsPlatform>(&analytics);
        host.provide<CrashReportingPlatform>(&analytics);
        // Installed before the managers below are reset, so instances created from here on find
        // this host.
        Host::setCurrent(&host);
        AppManager::resetForTests();
        NavigationService::resetForTests();
        LinkLauncher::resetForTests();
        FrameScheduler::instance().reset();
    }
    ~ShellFixture()
    {
        FrameScheduler::instance().reset();
        AppManager::resetForTests();
        NavigationService::resetForTests();
        LinkLauncher::resetForTests();
        // The current host is a bare pointer to a member of this fixture and would dangle once the
        // fixture is gone. It is cleared after the singletons are reset, so they still have a host
        // while they go.
        Host::setCurrent(nullptr);
        CacheHelper::resetForTests();
    }
    // Ends a frame: post-frame callbacks run.
    void frame() { FrameScheduler::instance().frameEnded(); }
};

} // namespace zenvoro::testing
