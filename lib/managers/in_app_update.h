#pragma once
// The app-store version check of start-up: the installed version as the check
// knows it, whether the store holds a newer one, and the store-update alert
// for installed versions listed in the remote value force_upgrade_versions.
// The alert has one action (Update, which opens the store) and cannot be put
// off for good: it comes back no sooner than 5 s after it last showed.
#include "runtime/clock.h"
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
    Q_PROPERTY(bool alertShown READ alertShown NOTIFY changed)
    Q_PROPERTY(QString storeVersion READ storeVersionText NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
public:
    static constexpr qint64 kAlertAgainAfterMs = 5000;

    static InAppUpdate& instance();
    static void resetForTests();

    // Asks the store's version check; its own failures are logged ("Error on
    // In App Update: "), so it always ends normally.
    Task<void> init();
    // Takes the text of force_upgrade_versions ({"versions": [...]}); the
    // installed version listed exactly turns the store-update alert on for
    // this run. Anything else (bad JSON, a non-text entry) lists nothing.
    void setUpgradeStatus(const QString& forceUpgradeVersions);
    // Whether the store holds a newer version than the installed one.
    bool checkUpdateAvailability() const;
    // The installed version as the check holds it, or "".
    QString getCurrentVersionCode() const { return _installedVersion; }
    bool upgradeAlertEnabled() const { return _forceUpgrade; }
    QString storeVersionText() const { return _storeVersion.value_or(QString()); }
    QString releaseNotes() const { return _releaseNotes; }

    // The alert over the main screen: shown while the alert is on and the
    // store has a newer version, except for 5 s after its Update button.
    bool alertShown() const { return _forceUpgrade && checkUpdateAvailability() && !_alertResting; }
    Q_INVOKABLE void alertUpdateTapped();
    // The settings row's tap: opens the store listing.
    Q_INVOKABLE void openStore();

signals:
    void changed();

private:
    InAppUpdate();
    QString _installedVersion;
    std::optional<QString> _storeVersion;
    QString _releaseNotes;
    bool _forceUpgrade = false;
    bool _alertResting = false;
    Timer _alertTimer;
};

} // namespace zenvoro
