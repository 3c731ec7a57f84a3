/*
 * Answers typed lookups by key from a constant map, and hands each key that the map lacks, or
 * holds under another type, on to FirestoreDataHelper. The helper object itself holds no data.
 */
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/firebase/firestore_data_helper.h"

#include <QVariantMap>

namespace zenvoro {

namespace {
// Values fixed for a build; they win over anything synced or built in.
const QVariantMap& pinned()
{
    static const QVariantMap m{
        {QStringLiteral("app_open"), true},
        {QStringLiteral("banner_ad_unit_main"), QStringLiteral("ca-app-pub-3940256099942544/2934735716")},
        {QStringLiteral("first_open_interstitial_step"), 1},
        {QStringLiteral("yandex_country_list"), QString()},
    };
    return m;
}
} // namespace

RemoteConfigHelper& RemoteConfigHelper::instance()
{
    static RemoteConfigHelper r;
    return r;
}

bool RemoteConfigHelper::getBool(const QString& key) const
{
    // A missing key gives an invalid QVariant, whose type matches none of the three getters. The
    // exact type test also means that getString on app_open, pinned as a bool, skips the pin
    // instead of turning it into text.
    const QVariant p = pinned().value(key);
    if (p.typeId() == QMetaType::Bool)
        return p.toBool();
    return FirestoreDataHelper::getBool(key);
}

int RemoteConfigHelper::getInt(const QString& key) const
{
    const QVariant p = pinned().value(key);
    if (p.typeId() == QMetaType::Int)
        return p.toInt();
    return FirestoreDataHelper::getInt(key);
}

QString RemoteConfigHelper::getString(const QString& key) const
{
    const QVariant p = pinned().value(key);
    if (p.typeId() == QMetaType::QString)
        return p.toString();
    return FirestoreDataHelper::getString(key);
}

} // namespace zenvoro
