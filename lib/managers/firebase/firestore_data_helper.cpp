#include "lib/managers/firebase/firestore_data_helper.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/firebase/firestore_constants.h"
#include "lib/platform/cloud_platform.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

#include <QVariant>
#include <limits>
#include <optional>

namespace zenvoro {

namespace {
enum class Kind { Bool, Whole, Text };

bool isKind(const QVariant& v, Kind k)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (k) {
    case Kind::Bool:
        return v.typeId() == QMetaType::Bool;
    case Kind::Whole:
        return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
    case Kind::Text:
        return v.typeId() == QMetaType::QString;
    }
    return false;
}

const QVariantMap& defaults()
{
    static const FirestoreConstants constants;
    return constants.defaults();
}

std::optional<QVariant> lookup(const QString& key, Kind k, const char* getter)
{
    // A simulated backend's values stand for a sync that always happened.
    if (auto* cloud = platform<CloudPlatform>()) {
        const QVariant served = cloud->simulatedRemoteValues().value(key);
        if (isKind(served, k))
            return served;
    }
    const QVariant synced = FirestoreCacheHelper::values().value(key);
    if (isKind(synced, k))
        return synced;
    const QVariant def = defaults().value(key);
    if (isKind(def, k))
        return def;
    log::d(QStringLiteral("[RemoteValues] %1: no value for %2").arg(QLatin1String(getter), key));
    return std::nullopt;
}
} // namespace

bool FirestoreDataHelper::getBool(const QString& key)
{
    const auto v = lookup(key, Kind::Bool, "getBool");
    return v ? v->toBool() : false;
}

int FirestoreDataHelper::getInt(const QString& key)
{
    const auto v = lookup(key, Kind::Whole, "getInt");
    if (!v)
        return 0;
    const qint64 n = v->toLongLong();
    return int(qBound(qint64(std::numeric_limits<int>::min()), n, qint64(std::numeric_limits<int>::max())));
}

QString FirestoreDataHelper::getString(const QString& key)
{
    const auto v = lookup(key, Kind::Text, "getString");
    return v ? v->toString() : QString();
}

} // namespace zenvoro
