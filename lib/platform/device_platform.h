#pragma once
// Device, app package, lifecycle and haptics.
#include "runtime/stream.h"
#include "runtime/task.h"
#include <QString>
#include <optional>

namespace zenvoro {

struct PackageInfo {
    QString version;     // short version, e.g. "3.4.0"
    QString buildNumber; // e.g. "112"
};

struct DeviceInfo {
    QString machine;            // model identifier, e.g. "iPhone14,5"
    bool isPhysicalDevice = true;
    std::optional<QString> identifierForVendor;
    QString systemVersion;
};

class DeviceInfoPlatform {
public:
    virtual ~DeviceInfoPlatform() = default;
    virtual Task<PackageInfo> packageInfo() = 0;
    virtual Task<DeviceInfo> deviceInfo() = 0;
    // Preferred languages of the device, first is the most preferred ("tr-TR").
    virtual QStringList preferredLanguages() = 0;
    // Region code of the device locale ("TR"), empty when unknown.
    virtual QString regionCode() = 0;
    virtual QString ianaTimeZone() = 0;
    // Platform brightness: true for dark.
    virtual bool platformDark() = 0;
    // Each change of the platform brightness (true for dark). A platform that
    // cannot report changes answers an empty stream.
    virtual Stream<bool> platformBrightnessChanges() { return {}; }
};

enum class AppLifecycleState { Resumed, Inactive, Paused, Detached, Hidden };

class LifecyclePlatform {
public:
    virtual ~LifecyclePlatform() = default;
    // Absent until the first change is known.
    virtual std::optional<AppLifecycleState> state() const = 0;
    virtual Stream<AppLifecycleState> changes() = 0;
};

class HapticsPlatform {
public:
    virtual ~HapticsPlatform() = default;
    virtual Task<bool> hasVibrator() = 0;
    // A pattern of (pause, vibrate) lengths in ms with intensities 0..255.
    virtual Task<void> vibrate(qint64 pauseMs, qint64 durationMs, int intensity) = 0;
    virtual void mediumImpact() = 0;
    virtual void selectionClick() = 0;
};

} // namespace zenvoro
