#include "lib/managers/in_app_update.h"
#include "lib/app/state_dump.h"
#include "lib/managers/force_update_manager.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zenvoro {

namespace {
std::unique_ptr<InAppUpdate>& holder()
{
    static std::unique_ptr<InAppUpdate> p;
    return p;
}

Task<std::optional<QString>> packageVersion()
{
    auto* d = platform<DeviceInfoPlatform>();
    if (!d)
        co_return std::nullopt;
    const PackageInfo info = co_await d->packageInfo();
    co_return info.version;
}

// No store is reachable from this build; the store check answers nothing.
Task<std::optional<QString>> noStoreVersion() { return Task<std::optional<QString>>::fromValue(std::nullopt); }
} // namespace

InAppUpdate::InAppUpdate() : _readInstalled(&packageVersion), _readStore(&noStoreVersion)
{
    StateDump::add(
        QStringLiteral("inAppUpdate"),
        [this] {
            return QJsonValue(QJsonObject{{QStringLiteral("installedVersion"), _installedVersion},
                                          {QStringLiteral("upgradeAlertEnabled"), _upgradeAlertEnabled},
                                          {QStringLiteral("updateAvailable"), checkUpdateAvailability()}});
        },
        this);
}

InAppUpdate& InAppUpdate::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new InAppUpdate);
    return *p;
}

void InAppUpdate::resetForTests() { holder().reset(); }

Task<void> InAppUpdate::init()
{
    co_await bindTo(this);
    try {
        _installedVersion = (co_await _readInstalled()).value_or(QString());
        emit changed();
        _storeVersion = co_await _readStore();
        emit changed();
    } catch (...) {
        log::d(QStringLiteral("[InAppUpdate] version check failed: ") + describeException(std::current_exception()));
    }
}

void InAppUpdate::setUpgradeStatus(const QString& forceUpgradeVersions)
{
    QStringList versions;
    const QJsonDocument doc = QJsonDocument::fromJson(forceUpgradeVersions.toUtf8());
    if (doc.isObject()) {
        const QJsonValue list = doc.object().value(QStringLiteral("versions"));
        if (list.isArray())
            for (const QJsonValue& v : list.toArray())
                if (v.isString())
                    versions << v.toString();
    }
    if (!_installedVersion.isEmpty() && versions.contains(_installedVersion) && !_upgradeAlertEnabled) {
        _upgradeAlertEnabled = true;
        emit changed();
    }
}

bool InAppUpdate::checkUpdateAvailability() const
{
    return _storeVersion && VersionCompare::isBelow(_installedVersion, *_storeVersion);
}

} // namespace zenvoro
