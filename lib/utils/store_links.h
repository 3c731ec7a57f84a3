#pragma once
// The product's page in the app store: the store application's own link
// first, then the public web page of the same listing.
#include <QList>
#include <QUrl>

namespace zenvoro {

struct StoreLinks {
    static constexpr const char* appStoreId = "6450371826";
    static QUrl storeAppLink() { return QUrl(QStringLiteral("itms-apps://apps.apple.com/app/id%1").arg(QLatin1String(appStoreId))); }
    static QUrl webLink() { return QUrl(QStringLiteral("https://apps.apple.com/app/id%1").arg(QLatin1String(appStoreId))); }
    static QList<QUrl> all() { return {storeAppLink(), webLink()}; }
};

} // namespace zenvoro
