/*
 * Builds a complete compass environment for one test and takes it down again. CompassFixture owns
 * the platform fakes, registers them in a Host and makes that Host current, so code that looks up
 * a platform there reaches the fakes. The test then drives the stream controllers, writes the
 * answer fields and advances the clock, and reads counters and logged events. Since the current
 * Host, the cache and the compass managers are process-wide, two fixtures must not be alive at
 * once.
 */
#pragma once
// Test doubles for the compass suites: a host whose location, compass,
// haptics and analytics are scripted by the test, a fresh store and a fake
// clock, and fresh process-wide compass state.
#include "tests/support/collaborator_fakes.h"
#include "lib/managers/compass_anomaly_reporter.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/compass_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/platform/location_platform.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"

#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <stdexcept>

namespace zenvoro::testing {

struct LoggedEvent {
    QString name;
    QVariantMap params;
};

class FakeAnalytics : public AnalyticsPlatform {
public:
    Task<void> logEvent(const QString& name, const QVariantMap& params) override
    {
        events.append({name, params});
        return Task<void>::done();
    }
    Task<void> setUserProperty(const QString& name, const QString& value) override
    {
        properties.append({name, value});
        return Task<void>::done();
    }
    // Defaults are dropped, not merged into later events, so events hold just the parameters
    // passed with each call.
    Task<void> setDefaultEventParameters(const QVariantMap&) override { return Task<void>::done(); }
    Task<void> logScreenView(const QString&) override { return Task<void>::done(); }

    QList<LoggedEvent> named(const QString& name) const
    {
        QList<LoggedEvent> out;
        for (const auto& e : events)
            if (e.name == name)
                out.append(e);
        return out;
    }
    int count(const QString& name) const { return int(named(name).size()); }
    // Narrows the "compass_anomaly" events to those whose "type" parameter equals the given text.
    // Returns copies in logging order, or an empty list when none match.
    QList<LoggedEvent> anomalies(const QString& type) const
    {
        QList<LoggedEvent> out;
        for (const auto& e : named(QStringLiteral("compass_anomaly")))
            if (e.params.value(QStringLiteral("type")).toString() == type)
                out.append(e);
        return out;
    }

    QList<LoggedEvent> events;
    QList<QPair<QString, QString>> properties;
};

class FakeLocation : public LocationPlatform {
public:
    Task<bool> isLocationServiceEnabled() override { return Task<bool>::fromValue(serviceOn); }
    Stream<LocationServiceStatus> serviceStatusStream() override { return status.stream(); }
    Task<LocationPermission> checkPermission() override
    {
        ++checkCalls;
        return Task<LocationPermission>::fromValue(permission);
    }
    Task<LocationPermission> requestPermission() override
    {
        ++requestCalls;
        // Stored as the current permission, so a later checkPermission() agrees with what the
        // request answered.
        permission = requestAnswer;
        return Task<LocationPermission>::fromValue(permission);
    }
    // A held fix comes first, then current, and with neither the task fails with "no fix". The
    // call is counted in all three cases. While hold is set, current is ignored even if it has a
    // value.
    Task<Position> getCurrentPosition() override
    {
        ++currentCalls;
        if (hold)
            return hold->task();
        if (!current)
            return Task<Position>::fromError(std::make_exception_ptr(std::runtime_error("no fix")));
        return Task<Position>::fromValue(*current);
    }
    Task<std::optional<Position>> getLastKnownPosition() override
    {
        return Task<std::optional<Position>>::fromValue(lastKnown);
    }
    Stream<Position> positionStream(const LocationSettings& s) override
    {
        // Keeps only the settings of the latest opening; streamOpens tells whether the stream was
        // opened again. Every opening draws on the same controller.
        lastSettings = s;
        ++streamOpens;
        return positions.stream();
    }

    bool serviceOn = true;
    LocationPermission permission = LocationPermission::whileInUse;
    LocationPermission requestAnswer = LocationPermission::whileInUse;
    std::optional<Position> current;
    std::optional<Position> lastKnown;
    std::optional<Completer<Position>> hold; // a fix that arrives when the test says
    LocationSettings lastSettings;
    int checkCalls = 0;
    int requestCalls = 0;
    int currentCalls = 0;
    int streamOpens = 0;
    StreamController<LocationServiceStatus> status;
    StreamController<Position> positions;
};

class FakeCompass : public CompassPlatform {
public:
    bool hasCompass() const override { return available; }
    Stream<CompassEvent> compassEvents() override { return compass.stream(); }
    Stream<MagnetometerEvent> magnetometerEvents(qint64 samplingPeriodUs) override
    {
        lastSamplingUs = samplingPeriodUs;
        return field.stream();
    }
    // A sample of the given magnitude along z.
    void sample(double magnitudeUt) { field.add(MagnetometerEvent{0, 0, magnitudeUt}); }

    StreamController<CompassEvent> compass;
    StreamController<MagnetometerEvent> field;
    qint64 lastSamplingUs = 0;
    bool available = true;
};

class FakeHaptics : public HapticsPlatform {
public:
    Task<bool> hasVibrator() override { return Task<bool>::fromValue(true); }
    Task<void> vibrate(qint64, qint64, int) override
    {
        // Counts calls only; the durations and the strength are ignored.
        ++vibrations;
        return Task<void>::done();
    }
    void mediumImpact() override {}
    void selectionClick() override {}
    int vibrations = 0;
};

class FakeLifecycle : public LifecyclePlatform {
public:
    std::optional<AppLifecycleState> state() const override { return current; }
    Stream<AppLifecycleState> changes() override { return controller.stream(); }
    // Not linked to the stream: sending a state through controller leaves this unchanged, so a
    // test that needs both to agree sets both.
    std::optional<AppLifecycleState> current;
    StreamController<AppLifecycleState> controller;
};

struct CompassFixture {
    // Declared first and so destroyed last. QTemporaryDir deletes the folder in its destructor,
    // after the fixture's destructor body has reset the cache that uses it.
    QTemporaryDir dir;
    FakeClockScope clock;
    Host host;
    FakeAnalytics analytics;
    FakeLocation location;
    FakeCompass compass;
    FakeHaptics haptics;
    FakeLifecycle lifecycle;
    // What the magnetic interference watch reaches: a navigator over a page
    // (its pushes recorded), the translation table and no full-screen ad.
    FakeNavigator navigator;
    FakeTranslator translator;
    FakeFullScreenAdState fullScreenAd;

    CompassFixture()
    {
        // Clears what an earlier test left before pointing the cache at this fixture's folder. The
        // folder has to be set before initializeHive(), so that storage opens there.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        CacheHelper::instance().initializeHive();
        host.provide<AnalyticsPlatform>(&analytics);
        host.provide<LocationPlatform>(&location);
        host.provide<CompassPlatform>(&compass);
        host.provide<HapticsPlatform>(&haptics);
        host.provide<LifecyclePlatform>(&lifecycle);
        Host::setCurrent(&host);
        CompassAnomalyReporter::resetForTests();
        MagnetismController::resetForTests();
        // Hands pointers to this fixture's members to a process-wide object, which is why the
        // destructor must reset it while they still exist.
        MagnetismController::instance().setCollaborators({&fullScreenAd, &navigator, &translator});
    }
    ~CompassFixture()
    {
        // Undoes the setup in reverse order. The body runs before any member is destroyed, so the
        // managers are reset while the Host and the fakes are still valid.
        MagnetismController::resetForTests();
        CompassAnomalyReporter::resetForTests();
        Host::setCurrent(nullptr);
        CacheHelper::resetForTests();
    }
    void advance(qint64 ms) { clock.clock.advance(ms); }
};

} // namespace zenvoro::testing
