#pragma once
// A device whose preferred languages a test sets; it can also fail to answer.
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"

#include <QStringList>
#include <stdexcept>

namespace zenvoro::testing {

class FakeDeviceInfo : public DeviceInfoPlatform {
public:
    QStringList languages;
    bool failLanguages = false;

    Task<PackageInfo> packageInfo() override { return Task<PackageInfo>::fromValue(PackageInfo{"1.0.0", "1"}); }
    Task<DeviceInfo> deviceInfo() override { return Task<DeviceInfo>::fromValue(DeviceInfo{}); }
    QStringList preferredLanguages() override
    {
        if (failLanguages)
            throw std::runtime_error("locale unavailable");
        return languages;
    }
    QString regionCode() override { return {}; }
    QString ianaTimeZone() override { return QStringLiteral("Europe/Istanbul"); }
    bool platformDark() override { return false; }
};

// Installs a Host holding the fake device (or none) as the current host for
// its lifetime.
class FakeDeviceHost {
public:
    explicit FakeDeviceHost(bool withDevice = true)
    {
        if (withDevice)
            host.provide<DeviceInfoPlatform>(&device);
        Host::setCurrent(&host);
    }
    ~FakeDeviceHost() { Host::setCurrent(nullptr); }
    Host host;
    FakeDeviceInfo device;
};

} // namespace zenvoro::testing
