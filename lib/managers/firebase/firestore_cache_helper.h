#pragma once
// The synced remote values and the sync bookkeeping, process-wide: the map
// that the readers see, the sync date, the device values of the last sync,
// and their copies in the local store's remote-value box.
#include "lib/collaborators/remote_value_listener.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zenvoro {

class FirestoreCacheHelper {
public:
    // Who to tell when certain values arrive, handed over by the app root:
    // the AR flag at once, the banner card and the in-app event 10 s after
    // the value arrived (once per key); the rebuilds should do nothing
    // without a current screen.
    static void setListener(RemoteValueListener* listener);
    static RemoteValueListener* listener();
    static constexpr qint64 kRefreshDelayMs = 10000;

    // Loads the synced map, the sync date and the device values from the store.
    static void init();

    static QVariantMap defaultValues();
    static const QVariantMap& values();
    static QDateTime cachedDate();
    static void setCachedDate(const QDateTime& date); // in memory only
    static const QMap<QString, QString>& cachedDeviceValues();
    static void setCachedDeviceValues(const QMap<QString, QString>& values); // in memory only
    static int updatedCount();

    // Puts one synced value and runs the hooks of its key.
    static void updateValue(const QString& key, const QVariant& value);
    // Closes a sync: stores the map and, when the sync stored documents, the
    // newest update time among them as the next sync date.
    static void updateDatabaseMap(const std::optional<QDateTime>& newestUpdatedDate = std::nullopt);

    static void writeCachedDate(const QDateTime& date);
    static void writeCachedDeviceValues(const QMap<QString, QString>& values);
    // The stored sync date; the floor when none, an earlier one or an
    // unreadable one is stored (an unreadable one is rewritten as the floor).
    static QDateTime readCachedDate();
    static QMap<QString, QString> readCachedDeviceValues();
    // The stored synced map, keeping only bool, whole number and text values.
    static QVariantMap getDatabaseMap();

    static QMap<QString, QString> defaultDeviceValues();
    // Tests: back to the state at process start; pending rebuilds are dropped.
    static void resetForTests();
};

} // namespace zenvoro
