#pragma once
// Client of the document store's REST interface: fetches the remote values
// changed since the last sync, picks the variant that fits this device, and
// writes the sun-shadow participation records.
//
// Syncs run one at a time, across all instances: a sync that starts while
// another runs waits for it, and a waiting sync that a newer one overtook is
// dropped, so the newest request is the one whose answer stays.
#include "lib/managers/firebase/firestore_documents.h"
#include "runtime/http.h"
#include "runtime/task.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zenvoro {

class Stopwatch;

// Its device values (platform, version, country, language, isTier3) and the
// reading of documents come from FirestoreDocuments.
class FirestoreService : public QObject, public FirestoreDocuments {
    Q_OBJECT
public:
    static constexpr qint64 kRequestTimeoutMs = 15000;
    static constexpr qint64 kTokenTimeoutMs = 5000;

    explicit FirestoreService(QObject* parent = nullptr);

    // Device values, then the fetch of changed values. Failures reach the caller.
    Task<void> init();
    // The same after a language change; every failure is logged, none thrown.
    Task<void> reloadForLanguage();
    // Writes one record as document istiwa_event_records/<deviceId>.
    Task<bool> sendIstiwaEventRecord(QVariantMap record);

    // A fresh service kept alive for the whole call (callers that stop
    // waiting early let it finish in the background).
    static Task<void> startupSync();
    static Task<void> languageSync();
    static Task<bool> sendRecord(QVariantMap record);

    // Whether a project id is configured; without one nothing is fetched.
    static bool isConfigured();
    // Base of the REST interface: a test override, the host's, or the real one.
    static QString baseUrl();
    static void setBaseUrlOverride(const QString& base);
    // The installed version as the store-version check holds it ("" while none).
    static void setCurrentVersionProvider(std::function<QString()> provider);
    // The platform's locale name, such as "en_US".
    static void setLocaleNameProvider(std::function<QString()> provider);
    static QString platformLocaleName();

    static bool checkCountryCodeIsTier3(const QString& code);
    // Accepts a document id for a path segment: not empty, no "/", not "."
    // or "..", not reserved (__x__), at most 1500 bytes, no control chars.
    static bool isValidDocumentId(const QString& id);

    // Inner steps (public for tests).
    void setDevicesValues();
    Task<void> setSecondaryValues();
    Task<QList<QVariantMap>> getDocuments();
    void setFirestoreRemotes(const QList<QVariantMap>& documents);

    // Tests: forget queued syncs and providers.
    static void resetForTests();

private:
    Task<void> _sync(bool rethrow);
    Task<HttpHeaders> _intercept(Stopwatch* probe);
    QUrl _url(const QString& documentsPath) const;

    HttpClient _httpClient{QStringLiteral("[Firestore] ")};
    QString _restKey;
    QString _projectId;
    // The updatedDate of each document of the last query, by document id.
    QHash<QString, QDateTime> _updatedDates;
};

} // namespace zenvoro
