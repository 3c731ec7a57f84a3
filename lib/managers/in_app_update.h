#pragma once
// The app-store version check of start-up: the installed version as the check
// knows it, whether the store holds a newer one, and the store-update alert
// flag for versions listed in the remote value force_upgrade_versions.
#include "runtime/task.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zenvoro {

class InAppUpdate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool upgradeAlertEnabled READ upgradeAlertEnabled NOTIFY changed)
    Q_PROPERTY(bool updateAvailable READ checkUpdateAvailability NOTIFY changed)
public:
    static InAppUpdate& instance();
    static void resetForTests();

    // Learns the installed version and asks the store for its version; its own
    // failures are logged, so it always ends normally.
    Task<void> init();
    // Takes the text of force_upgrade_versions ({"versions": [...]}); an
    // installed version on the list turns the store-update alert on for this run.
    void setUpgradeStatus(const QString& forceUpgradeVersions);
    // Whether the store holds a newer version than the installed one.
    bool checkUpdateAvailability() const;
    // The installed version as the check holds it, or "".
    QString getCurrentVersionCode() const { return _installedVersion; }
    bool upgradeAlertEnabled() const { return _upgradeAlertEnabled; }

    // Where the versions come from (package info and the store by default).
    using VersionReader = std::function<Task<std::optional<QString>>()>;
    void setInstalledVersionReader(VersionReader r) { _readInstalled = std::move(r); }
    void setStoreVersionReader(VersionReader r) { _readStore = std::move(r); }

signals:
    void changed();

private:
    InAppUpdate();
    QString _installedVersion;
    std::optional<QString> _storeVersion;
    bool _upgradeAlertEnabled = false;
    VersionReader _readInstalled;
    VersionReader _readStore;
};

} // namespace zenvoro
