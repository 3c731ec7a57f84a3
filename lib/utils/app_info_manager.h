#pragma once
// The installed app's version and build number and the device identifier,
// from the platform's package and device information. The package
// information is read at most once per process; the device identifier is
// asked for on every call. Platform failures reach the caller as errors.
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace zenvoro {

class AppInfoManager {
public:
    static AppInfoManager& instance();
    // Tests: a fresh instance.
    static void resetForTests();

    // Reads the package information unless it has been read already.
    Task<void> init();
    // The platform's short version string ("3.4.0").
    Task<QString> version();
    Task<QString> buildNumber();
    // The platform's vendor identifier in lower case, or nothing.
    Task<std::optional<QString>> getDeviceId();

    bool isPackageInfoRead() const { return _isRead; }
    // The version once read; empty before.
    QString readVersion() const { return _version; }

private:
    AppInfoManager() = default;
    static AppInfoManager* _instance;

    bool _isRead = false;
    QString _version;
    QString _buildNumber;
    // A read in flight, shared by callers that arrive while it runs.
    std::optional<Task<void>> _reading;

    Task<void> _read();
};

} // namespace zenvoro
