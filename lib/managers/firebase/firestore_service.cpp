#include "lib/managers/firebase/firestore_service.h"
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/firebase/firebase_env.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/firebase/firestore_constants.h"
#include "lib/platform/cloud_platform.h"
#include "lib/platform/device_locale.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QLocale>
#include <stdexcept>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Firestore] ");

// One sync at a time across all instances (see the header).
quint64 g_latestTicket = 0;
Task<void> g_syncTail = Task<void>::done();

std::function<QString()> g_versionProvider;
std::function<QString()> g_localeProvider;
std::optional<QString> g_baseOverride;

// Why an exchange failed, fit for a log line: never the URL or a header.
QString describe(const HttpResponse& r)
{
    if (r.timedOut)
        return QStringLiteral("timed out");
    if (r.status == 0)
        return QStringLiteral("network error");
    return QStringLiteral("HTTP status %1").arg(r.status);
}

// A record value as the text the store receives.
QString textOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QJsonValue j = QJsonValue::fromVariant(v);
        return j.isObject() ? QString::fromUtf8(QJsonDocument(j.toObject()).toJson(QJsonDocument::Compact))
                            : QString::fromUtf8(QJsonDocument(j.toArray()).toJson(QJsonDocument::Compact));
    }
    default:
        return v.toString();
    }
}

// A timestamp of the store ("2024-05-01T10:00:00.123456789Z"), cut to whole
// milliseconds (never rounded up, so a date taken from it is never later).
std::optional<QDateTime> parseTimestamp(const QString& text)
{
    QString t = text;
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        int end = dot + 1;
        while (end < t.size() && t[end].isDigit())
            ++end;
        QString frac = t.mid(dot + 1, end - dot - 1).left(3);
        while (frac.size() < 3)
            frac += QLatin1Char('0');
        t = t.left(dot) + QLatin1Char('.') + frac + t.mid(end);
    }
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}
} // namespace

FirestoreService::FirestoreService(QObject* parent)
    : QObject(parent), _restKey(FirebaseEnv::apiKey()), _projectId(FirebaseEnv::projectId())
{
}

// --- settings -----------------------------------------------------------------

bool FirestoreService::isConfigured() { return !FirebaseEnv::projectId().isEmpty(); }

QString FirestoreService::baseUrl()
{
    if (g_baseOverride && !g_baseOverride->isEmpty())
        return *g_baseOverride;
    if (auto* cloud = zenvoro::platform<CloudPlatform>()) {
        const QString b = cloud->documentStoreBaseUrl();
        if (!b.isEmpty())
            return b;
    }
    return QString::fromLatin1(FirestoreConstants::defaultRestBase);
}

void FirestoreService::setBaseUrlOverride(const QString& base)
{
    if (base.isEmpty())
        g_baseOverride.reset();
    else
        g_baseOverride = base;
}

void FirestoreService::setCurrentVersionProvider(std::function<QString()> provider)
{
    g_versionProvider = std::move(provider);
}

void FirestoreService::setLocaleNameProvider(std::function<QString()> provider)
{
    g_localeProvider = std::move(provider);
}

QString FirestoreService::platformLocaleName()
{
    if (g_localeProvider)
        return g_localeProvider();
    if (auto* device = zenvoro::platform<DeviceInfoPlatform>())
        if (const QString name = deviceLocaleName(*device); !name.isEmpty())
            return name;
    return QLocale::system().name();
}

bool FirestoreService::checkCountryCodeIsTier3(const QString& code)
{
    return FirestoreConstants::tier3CountryCodes().contains(code);
}

bool FirestoreService::isValidDocumentId(const QString& id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    if (id.contains(QLatin1Char('/')))
        return false;
    if (id.size() >= 4 && id.startsWith(QLatin1String("__")) && id.endsWith(QLatin1String("__")))
        return false;
    if (id.toUtf8().size() > 1500)
        return false;
    for (QChar c : id)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

void FirestoreService::resetForTests()
{
    g_latestTicket = 0;
    g_syncTail = Task<void>::done();
    g_versionProvider = nullptr;
    g_localeProvider = nullptr;
    g_baseOverride.reset();
}

// --- syncs --------------------------------------------------------------------

Task<void> FirestoreService::init() { return _sync(true); }
Task<void> FirestoreService::reloadForLanguage() { return _sync(false); }

Task<void> FirestoreService::startupSync()
{
    FirestoreService service;
    co_await service.init();
}

Task<void> FirestoreService::languageSync()
{
    FirestoreService service;
    co_await service.reloadForLanguage();
}

Task<bool> FirestoreService::sendRecord(QVariantMap record)
{
    FirestoreService service;
    co_return co_await service.sendIstiwaEventRecord(std::move(record));
}

Task<void> FirestoreService::_sync(bool rethrow)
{
    co_await bindTo(this);
    const quint64 ticket = ++g_latestTicket;
    const Task<void> previous = g_syncTail;
    Completer<void> mine;
    g_syncTail = mine.task();
    // Lets the next sync go however this one ends (even when cancelled).
    struct Release {
        Completer<void> done;
        ~Release() { done.complete(); }
    } release{mine};

    try {
        co_await previous;
    } catch (...) {
        // The earlier sync's failure is its caller's business.
    }
    if (ticket != g_latestTicket) {
        log::d(kTag + QStringLiteral("sync skipped: a newer one follows"));
        co_return;
    }
    if (rethrow) {
        setDevicesValues();
        co_await setSecondaryValues();
        co_return;
    }
    try {
        setDevicesValues();
        co_await setSecondaryValues();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("reload failed: ") + describeException(std::current_exception()));
    }
}

void FirestoreService::setDevicesValues()
{
    try {
        version = g_versionProvider ? g_versionProvider() : QString();
        const QStringList parts = platformLocaleName().split(QLatin1Char('_'));
        if (parts.size() < 2 || parts.at(1).isEmpty()) {
            log::d(kTag + QStringLiteral("locale without a region; device values stay partly default"));
            return;
        }
        country = parts.at(1);
        const std::optional<QString> override = CacheHelper::instance().languageOverride();
        language = (override && !override->isEmpty()) ? *override : parts.at(0);
        if (checkCountryCodeIsTier3(country))
            isTier3 = true;

        const QMap<QString, QString> now{{QStringLiteral("platform"), platform},
                                         {QStringLiteral("version"), version},
                                         {QStringLiteral("country"), country},
                                         {QStringLiteral("language"), language}};
        if (now != FirestoreCacheHelper::cachedDeviceValues()) {
            // A new version, region or language asks for every document again.
            const QDateTime floor = FirestoreConstants::floorDate();
            FirestoreCacheHelper::setCachedDate(floor);
            FirestoreCacheHelper::writeCachedDate(floor);
            FirestoreCacheHelper::setCachedDeviceValues(now);
            FirestoreCacheHelper::writeCachedDeviceValues(now);
        }
    } catch (...) {
        log::d(kTag + QStringLiteral("device values: ") + describeException(std::current_exception()));
    }
}

Task<void> FirestoreService::setSecondaryValues()
{
    co_await bindTo(this);
    const QList<QVariantMap> documents = co_await getDocuments();
    setFirestoreRemotes(documents);
}

QUrl FirestoreService::_url(const QString& documentsPath) const
{
    QUrl url(baseUrl());
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += QStringLiteral("/v1/projects/") + QString::fromLatin1(QUrl::toPercentEncoding(_projectId)) +
            QStringLiteral("/databases/(default)/documents") + documentsPath;
    url.setPath(path, QUrl::TolerantMode);
    if (!_restKey.isEmpty())
        url.setQuery(QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(_restKey)), QUrl::TolerantMode);
    return url;
}

Task<HttpHeaders> FirestoreService::_intercept(Stopwatch* probe)
{
    co_await bindTo(this);
    HttpHeaders headers;
    if (auto* cloud = zenvoro::platform<CloudPlatform>()) {
        try {
            const std::optional<QString> token = co_await timeout(cloud->appCheckToken(), kTokenTimeoutMs);
            if (token && !token->isEmpty())
                headers.append({QByteArray(FirestoreConstants::appCheckHeader), token->toUtf8()});
            else
                log::d(kTag + QStringLiteral("no attestation token; request goes without it"));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const TimeoutError&) {
            log::d(kTag + QStringLiteral("attestation token timed out; request goes without it"));
        } catch (...) {
            log::d(kTag + QStringLiteral("attestation token failed; request goes without it"));
        }
    }
    // The round trip starts once the token is in hand.
    if (probe && !probe->isRunning())
        probe->start();
    co_return headers;
}

Task<QList<QVariantMap>> FirestoreService::getDocuments()
{
    co_await bindTo(this);
    _updatedDates.clear();
    if (_projectId.isEmpty()) {
        log::d(kTag + QStringLiteral("no project configured; remote values stay as they are"));
        co_return QList<QVariantMap>();
    }
    const QJsonObject value{{QStringLiteral("timestampValue"),
                             FirestoreCacheHelper::cachedDate().toUTC().toString(Qt::ISODateWithMs)}};
    const QJsonObject fieldFilter{{QStringLiteral("field"), QJsonObject{{QStringLiteral("fieldPath"), QStringLiteral("updatedDate")}}},
                                  {QStringLiteral("op"), QStringLiteral("GREATER_THAN_OR_EQUAL")},
                                  {QStringLiteral("value"), value}};
    const QJsonArray from{QJsonObject{{QStringLiteral("collectionId"), QString::fromLatin1(FirestoreConstants::collection)}}};
    const QJsonObject query{{QStringLiteral("structuredQuery"),
                             QJsonObject{{QStringLiteral("from"), from},
                                         {QStringLiteral("where"), QJsonObject{{QStringLiteral("fieldFilter"), fieldFilter}}}}}};

    Stopwatch probe; // travels with the request as its round-trip probe
    const HttpHeaders headers = co_await _intercept(&probe);
    const HttpResponse r = co_await _httpClient.post(_url(QStringLiteral(":runQuery")),
                                                     QJsonDocument(query).toJson(QJsonDocument::Compact), headers,
                                                     kRequestTimeoutMs);
    if (!r.ok()) {
        log::d(kTag + QStringLiteral("API Error: ") + describe(r));
        co_return QList<QVariantMap>();
    }
    const bool wasRunning = probe.isRunning();
    probe.stop();
    if (wasRunning)
        ConnectivityManager::reportStartupRtt(probe.elapsedMs());

    try {
        const std::optional<QJsonArray> list = json::parseArray(r.body);
        if (!list)
            throw std::runtime_error("answer is not a list");
        QList<QVariantMap> out;
        QHash<QString, QDateTime> updatedDates;
        for (const QJsonValue& el : *list) {
            if (!el.isObject())
                throw std::runtime_error("answer element is not an object");
            const QJsonObject o = el.toObject();
            if (!o.contains(QStringLiteral("document")))
                continue;
            if (!o.value(QStringLiteral("document")).isObject())
                throw std::runtime_error("malformed document");
            const QJsonObject doc = o.value(QStringLiteral("document")).toObject();
            out.append(_parseDocument(doc));
            const QJsonObject updated = json::obj(json::obj(doc, QStringLiteral("fields")), QStringLiteral("updatedDate"));
            if (auto ts = parseTimestamp(json::str(updated, QStringLiteral("timestampValue"))))
                updatedDates.insert(out.last().value(QStringLiteral("id")).toString(), *ts);
        }
        _updatedDates = updatedDates;
        co_return out;
    } catch (const std::exception& e) {
        log::d(kTag + QStringLiteral("API Error: ") + QString::fromUtf8(e.what()));
        co_return QList<QVariantMap>();
    }
}

void FirestoreService::setFirestoreRemotes(const QList<QVariantMap>& documents)
{
    // The next sync asks from the newest update among the documents stored
    // here: a key the app ignores, or one it passes over, says nothing of
    // what it holds. A date ahead of this device's clock (a slip on the
    // store's side) would hide every real change made before that date, so
    // the device's time caps it.
    std::optional<QDateTime> newest;
    for (const QVariantMap& doc : documents) {
        const QString id = doc.value(QStringLiteral("id")).toString();
        try {
            QVariant value;
            if (FirestoreConstants::firestoreIntVariables().contains(id)) {
                const auto v = _resolveValue(doc, Kind::Whole);
                value = v ? *v : QVariant(qint64(-1));
            } else if (FirestoreConstants::firestoreBoolVariables().contains(id)) {
                const auto v = _resolveValue(doc, Kind::Bool);
                value = v ? *v : QVariant(false);
            } else if (FirestoreConstants::firestoreStringVariables().contains(id)) {
                const auto v = _resolveValue(doc, Kind::Text);
                value = v ? *v : QVariant(QString());
            } else {
                continue;
            }
            if (!id.isEmpty() && value.isValid()) {
                FirestoreCacheHelper::updateValue(id, value);
                const QDateTime updated = _updatedDates.value(id);
                if (updated.isValid() && (!newest || updated > *newest))
                    newest = updated;
            }
        } catch (const std::exception& e) {
            log::d(kTag + QStringLiteral("document %1 passed over: %2").arg(id, QString::fromUtf8(e.what())));
        }
    }
    if (newest)
        newest = std::min(*newest, Clock::instance().now());
    FirestoreCacheHelper::updateDatabaseMap(newest);
}

// --- records --------------------------------------------------------------------

Task<bool> FirestoreService::sendIstiwaEventRecord(QVariantMap record)
{
    co_await bindTo(this);
    try {
        if (_projectId.isEmpty()) {
            log::d(kTag + QStringLiteral("sendIstiwaEventRecord error: no project configured"));
            co_return false;
        }
        const QVariant idValue = record.value(QStringLiteral("deviceId"));
        const QString deviceId = (idValue.isValid() && !idValue.isNull()) ? textOf(idValue) : QString();
        // A device without an identifier still has its participation
        // recorded, as a new document of the collection. An identifier that
        // is there must name exactly one document.
        const bool named = !deviceId.isEmpty();
        if (named && (deviceId.trimmed().isEmpty() || !isValidDocumentId(deviceId))) {
            log::d(kTag + QStringLiteral("sendIstiwaEventRecord error: device id not usable as a document id"));
            co_return false;
        }
        QJsonObject fields;
        QStringList sent;
        for (auto it = record.cbegin(); it != record.cend(); ++it) {
            if (!it.value().isValid() || it.value().isNull())
                continue;
            fields.insert(it.key(), QJsonObject{{QStringLiteral("stringValue"), textOf(it.value())}});
            sent.append(it.key());
        }
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("fields"), fields}}).toJson(QJsonDocument::Compact);
        QString path = QStringLiteral("/") + QString::fromLatin1(FirestoreConstants::recordCollection);
        if (named)
            path += QStringLiteral("/") + QString::fromLatin1(QUrl::toPercentEncoding(deviceId));
        QUrl url = _url(path);
        if (named) {
            // Only the fields this record has are written: a later visit that
            // did not verify must not erase an earlier verification or photo.
            QUrlQuery query(url);
            for (const QString& field : sent)
                query.addQueryItem(QStringLiteral("updateMask.fieldPaths"), QString::fromLatin1(QUrl::toPercentEncoding(field)));
            url.setQuery(query);
        }
        const HttpHeaders headers = co_await _intercept(nullptr);
        const HttpResponse r = co_await _httpClient.send(named ? "PATCH" : "POST", url, body, headers, kRequestTimeoutMs);
        if (!r.ok()) {
            log::d(kTag + QStringLiteral("sendIstiwaEventRecord error: ") + describe(r));
            co_return false;
        }
        co_return true;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("sendIstiwaEventRecord error: ") + describeException(std::current_exception()));
        co_return false;
    }
}

} // namespace zenvoro
