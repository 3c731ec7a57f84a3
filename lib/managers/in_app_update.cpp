/*
 * Keeps the result of the store's version check and derives the store-update alert from it. init
 * fills in the versions and release notes; setUpgradeStatus then compares the remote list with the
 * installed version, so it has an effect only after init has succeeded. The alert also needs a
 * newer store version and hides for a while after its button is tapped.
 */
#include "lib/managers/in_app_update.h"
#include "runtime/state_dump.h"
#include "lib/managers/force_update_manager.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "lib/platform/store_platform.h"
#include "lib/utils/store_links.h"
#include "runtime/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace zenvoro {

namespace {
std::unique_ptr<InAppUpdate>& holder()
{
    static std::unique_ptr<InAppUpdate> p;
    return p;
}

Task<void> openStoreListing()
{
    auto* links = platform<LinksPlatform>();
    if (!links)
        co_return;
    // Links are tried in order until one opens. A link that throws counts as not opened, and the
    // next one is tried.
    for (const QUrl& url : StoreLinks::all()) {
        try {
            if (co_await links->openUrl(url))
                co_return;
        } catch (...) {
        }
    }
    log::d(QStringLiteral("[InAppUpdate] no store link opened"));
}
} // namespace

InAppUpdate::InAppUpdate()
{
    StateDump::add(
        QStringLiteral("inAppUpdate"),
        [this] {
            return QJsonValue(QJsonObject{{QStringLiteral("installedVersion"), _installedVersion},
                                          {QStringLiteral("storeVersion"), storeVersionText()},
                                          {QStringLiteral("upgradeAlertEnabled"), _forceUpgrade},
                                          {QStringLiteral("alertShown"), alertShown()},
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
        auto* store = platform<StoreVersionPlatform>();
        // A missing platform takes the same path as a failed check: it is logged and the fields
        // keep their earlier values.
        if (!store)
            throw std::runtime_error("no store version check on this device");
        const StoreVersionInfo info = co_await store->check();
        // Trimmed because setUpgradeStatus matches the whole string; a stray space would hide a
        // listed version.
        _installedVersion = info.installedVersion.trimmed();
        _storeVersion = info.storeVersion;
        _releaseNotes = info.releaseNotes;
        emit changed();
    } catch (...) {
        log::d(QStringLiteral("Error on In App Update: ") + describeException(std::current_exception()));
    }
}

void InAppUpdate::setUpgradeStatus(const QString& forceUpgradeVersions)
{
    QStringList versions;
    const QJsonDocument doc = QJsonDocument::fromJson(forceUpgradeVersions.toUtf8());
    if (doc.isObject()) {
        const QJsonValue list = doc.object().value(QStringLiteral("versions"));
        if (list.isArray()) {
            for (const QJsonValue& v : list.toArray()) {
                // One entry of another type voids the whole list: ["1.0", 2] lists nothing, not
                // just "1.0".
                if (!v.isString()) {
                    versions.clear();
                    break;
                }
                versions << v.toString();
            }
        }
    }
    // The empty test keeps a listed "" from matching before the check has run. A later list
    // without this version does not turn the alert off again.
    if (!_installedVersion.isEmpty() && versions.contains(_installedVersion) && !_forceUpgrade) {
        _forceUpgrade = true;
        emit changed();
    }
}

bool InAppUpdate::checkUpdateAvailability() const
{
    // False while the store version is unknown, which also keeps the alert hidden.
    return _storeVersion && VersionCompare::isBelow(_installedVersion, *_storeVersion);
}

void InAppUpdate::alertUpdateTapped()
{
    // Set before the store opens, so the alert hides at once. The pause counts from the tap, not
    // from the return to the app.
    _alertResting = true;
    emit changed();
    QPointer<InAppUpdate> self(this);
    _alertTimer.start(kAlertAgainAfterMs, [self] {
        if (!self)
            return;
        self->_alertResting = false;
        emit self->changed();
    });
    openStore();
}

void InAppUpdate::openStore() { detach(openStoreListing(), QStringLiteral("[InAppUpdate] store")); }

} // namespace zenvoro
