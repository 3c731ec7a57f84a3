#pragma once
// Names and fixed tables of the remote values: the typed key lists that the
// sync stores, the tier-3 country group and the built-in defaults.
#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

namespace zenvoro {

class FirestoreConstants {
public:
    FirestoreConstants(); // holds the built-in defaults

    // Built-in defaults: bool, whole number (qint64) or text per key.
    const QVariantMap& defaults() const { return _defaults; }

    static const QStringList& firestoreIntVariables();
    static const QStringList& firestoreBoolVariables();
    static const QStringList& firestoreStringVariables();
    static const QStringList& tier3CountryCodes();

    static constexpr const char* collection = "remote_data_secondary";
    static constexpr const char* recordCollection = "istiwa_event_records";
    static constexpr const char* rttProbeKey = "__zv_rtt_probe";
    static constexpr const char* appCheckHeader = "X-Firebase-AppCheck";
    static constexpr const char* defaultRestBase = "https://firestore.googleapis.com";

    // The oldest sync date: 2023-01-01 00:00 in the clock's local time.
    static QDateTime floorDate();

private:
    QVariantMap _defaults;
};

} // namespace zenvoro
