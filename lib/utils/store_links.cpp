/*
 * Builds store-page links for the store app and the browser. Both read the id afresh, and a blank
 * setting falls back to the built-in one.
 */
#include "lib/utils/store_links.h"
#include "lib/core/env/env_config.h"

namespace zenvoro {

QString StoreLinks::appStoreId()
{
    const QString configured = EnvConfig::value(QStringLiteral("ZENVORO_APP_STORE_ID")).trimmed();
    return configured.isEmpty() ? QString::fromLatin1(defaultAppStoreId) : configured;
}

QUrl StoreLinks::storeAppLink() { return QUrl(QStringLiteral("itms-apps://apps.apple.com/app/id") + appStoreId()); }

QUrl StoreLinks::webLink() { return QUrl(QStringLiteral("https://apps.apple.com/app/id") + appStoreId()); }

} // namespace zenvoro
