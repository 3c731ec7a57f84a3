#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/firebase/firestore_constants.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QObject>
#include <QPointer>
#include <limits>
#include <memory>

namespace zenvoro {

namespace {
struct State {
    QVariantMap values;
    std::optional<QDateTime> cachedDate; // the floor until set
    QMap<QString, QString> cachedDeviceValues;
    int updatedCount = 0;
    RemoteValueListener* listener = nullptr;
    std::unique_ptr<QObject> timerOwner = std::make_unique<QObject>();
};

State& st()
{
    static State s;
    return s;
}

const QString kTag = QStringLiteral("[RemoteValues] ");

// A synced value is a bool, a whole number (kept as qint64) or a text.
std::optional<QVariant> normalised(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QVariant(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QVariant(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return QVariant(v.toLongLong());
        return std::nullopt;
    case QMetaType::QString:
        return v;
    default:
        return std::nullopt;
    }
}

// The listener is read when the delay ends: the one in place then is told.
void later(void (RemoteValueListener::*refresh)())
{
    Clock::instance().singleShot(st().timerOwner.get(), FirestoreCacheHelper::kRefreshDelayMs, [refresh] {
        if (RemoteValueListener* l = st().listener)
            (l->*refresh)();
    });
}
} // namespace

void FirestoreCacheHelper::setListener(RemoteValueListener* listener) { st().listener = listener; }
RemoteValueListener* FirestoreCacheHelper::listener() { return st().listener; }

void FirestoreCacheHelper::init()
{
    st().cachedDate = readCachedDate();
    st().cachedDeviceValues = readCachedDeviceValues();
    st().values = getDatabaseMap();
}

QVariantMap FirestoreCacheHelper::defaultValues() { return FirestoreConstants().defaults(); }
const QVariantMap& FirestoreCacheHelper::values() { return st().values; }

QDateTime FirestoreCacheHelper::cachedDate()
{
    return st().cachedDate ? *st().cachedDate : FirestoreConstants::floorDate();
}
void FirestoreCacheHelper::setCachedDate(const QDateTime& date) { st().cachedDate = date; }

const QMap<QString, QString>& FirestoreCacheHelper::cachedDeviceValues()
{
    if (st().cachedDeviceValues.isEmpty())
        st().cachedDeviceValues = defaultDeviceValues();
    return st().cachedDeviceValues;
}
void FirestoreCacheHelper::setCachedDeviceValues(const QMap<QString, QString>& values)
{
    st().cachedDeviceValues = values;
}

int FirestoreCacheHelper::updatedCount() { return st().updatedCount; }

QMap<QString, QString> FirestoreCacheHelper::defaultDeviceValues()
{
    return {{QStringLiteral("platform"), QStringLiteral("ios")},
            {QStringLiteral("version"), QStringLiteral("default")},
            {QStringLiteral("country"), QStringLiteral("default")},
            {QStringLiteral("language"), QStringLiteral("default")}};
}

void FirestoreCacheHelper::updateValue(const QString& key, const QVariant& value)
{
    st().values.insert(key, value);
    if (key == QLatin1String("banner_card"))
        later(&RemoteValueListener::refreshBannerCard);
    if (key == QLatin1String("ar_qibla_enabled") && st().listener)
        st().listener->arQiblaChanged();
    if (key == QLatin1String("in_app_event_meta") || key == QLatin1String("in_app_event_content"))
        later(&RemoteValueListener::refreshInAppEvent);
    ++st().updatedCount;
}

void FirestoreCacheHelper::updateDatabaseMap(const std::optional<QDateTime>& newestUpdatedDate)
{
    CacheHelper::instance().setFirestoreRemoteMap(st().values);
    // The next sync asks from the newest update time that the store itself
    // reported for a stored value (capped by the caller at this device's
    // time), not from the clock alone: a clock running ahead, or a document
    // changed while the answer was on its way, would otherwise be skipped
    // for good. The in-memory date stays, so a second sync in this run asks
    // from the same date as the first.
    if (newestUpdatedDate && newestUpdatedDate->isValid())
        writeCachedDate(*newestUpdatedDate);
    log::d(kTag + QStringLiteral("Total updated value count: %1").arg(st().updatedCount));
    st().updatedCount = 0;
}

void FirestoreCacheHelper::writeCachedDate(const QDateTime& date)
{
    CacheHelper::instance().setFirestoreCachedDate(date);
}

void FirestoreCacheHelper::writeCachedDeviceValues(const QMap<QString, QString>& values)
{
    CacheHelper::instance().setFirestoreCachedDeviceValues(values);
}

QDateTime FirestoreCacheHelper::readCachedDate()
{
    const QDateTime floor = FirestoreConstants::floorDate();
    bool malformed = false;
    const std::optional<QDateTime> stored = CacheHelper::instance().getFirestoreCachedDate(&malformed);
    if (malformed) {
        // An unreadable date must not break every later start: ask for
        // everything once and store a readable date again.
        log::d(kTag + QStringLiteral("stored sync date unreadable; starting from the floor date"));
        writeCachedDate(floor);
        return floor;
    }
    if (!stored || !stored->isValid() || *stored < floor)
        return floor;
    return *stored;
}

QMap<QString, QString> FirestoreCacheHelper::readCachedDeviceValues()
{
    return CacheHelper::instance().getFirestoreCachedDeviceValues();
}

QVariantMap FirestoreCacheHelper::getDatabaseMap()
{
    const QVariantMap stored = CacheHelper::instance().getFirestoreRemoteMap();
    QVariantMap out;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (auto v = normalised(it.value()))
            out.insert(it.key(), *v);
    return out;
}

void FirestoreCacheHelper::resetForTests()
{
    State& s = st();
    s.values.clear();
    s.cachedDate.reset();
    s.cachedDeviceValues.clear();
    s.updatedCount = 0;
    s.listener = nullptr;
    s.timerOwner = std::make_unique<QObject>(); // drops pending rebuilds
}

} // namespace zenvoro
