#pragma once
// The product's page in the app store: the store application's own link
// first, then the public web page of the same listing.
#include <QList>
#include <QString>
#include <QUrl>

namespace zenvoro {

struct StoreLinks {
    // The listing's store id is the deployment's (ZENVORO_APP_STORE_ID in
    // config/local.env or the environment); unset, the product's own listing.
    static constexpr const char* defaultAppStoreId = "6450371826";
    static QString appStoreId();
    static QUrl storeAppLink();
    static QUrl webLink();
    static QList<QUrl> all() { return {storeAppLink(), webLink()}; }
};

} // namespace zenvoro
