#pragma once
// A host for theme tests: a fresh store, a device whose brightness a test sets
// and changes, and the host's end of the compass channel recording what the
// app library sends.
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/channel.h"
#include "runtime/fake_clock.h"

#include <QList>
#include <QPair>
#include <QTemporaryDir>

namespace zenvoro::testing {

class FakeDevice : public DeviceInfoPlatform {
public:
    bool dark = false;
    StreamController<bool> brightness;

    Task<PackageInfo> packageInfo() override { return Task<PackageInfo>::fromValue(PackageInfo{"1.0.0", "1"}); }
    Task<DeviceInfo> deviceInfo() override { return Task<DeviceInfo>::fromValue(DeviceInfo{}); }
    QStringList preferredLanguages() override { return {QStringLiteral("en-US")}; }
    QString regionCode() override { return QStringLiteral("US"); }
    QString ianaTimeZone() override { return QStringLiteral("UTC"); }
    bool platformDark() override { return dark; }
    Stream<bool> platformBrightnessChanges() override { return brightness.stream(); }

    void setDark(bool d)
    {
        dark = d;
        brightness.add(d);
    }
};

struct ThemeHostFixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    FakeDevice device;
    BinaryMessenger appSide, hostSide;
    Host host;
    // (method, argument) of every call on the compass channel, in order.
    QList<QPair<QString, QString>> calls;
    // What the host answers; an error answer when false.
    bool hostAnswers = true;

    explicit ThemeHostFixture(bool withHandler = true)
    {
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        Q_ASSERT(t.isDone());
        BinaryMessenger::pair(appSide, hostSide);
        host.messenger = &appSide;
        host.provide<DeviceInfoPlatform>(&device);
        Host::setCurrent(&host);
        if (withHandler)
            MethodChannel(&hostSide, QStringLiteral("com.vellumar.zenvoro/compass"))
                .setMethodCallHandler([this](const MethodCall& call) -> Task<MethodResult> {
                    calls.append({call.method, call.arguments.toString()});
                    return Task<MethodResult>::fromValue(hostAnswers ? MethodResult::success()
                                                                     : MethodResult::error(QStringLiteral("boom")));
                });
    }
    ~ThemeHostFixture()
    {
        Host::setCurrent(nullptr);
        CacheHelper::resetForTests();
    }

    QStringList callsOf(const QString& method) const
    {
        QStringList out;
        for (const auto& c : calls)
            if (c.first == method)
                out.append(c.second);
        return out;
    }
};

} // namespace zenvoro::testing
