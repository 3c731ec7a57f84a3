/*
 * Builds a record of the install, its push token and its device, and posts it as JSON. init() and
 * token refreshes lead into registerToken(), which passes its gates in order: payload, signature
 * and age against the values in CacheHelper, endpoint, attestation token, then the post. A gate
 * that is not passed ends the attempt with no retry; the next trigger starts over. The stored
 * signature, time and token change only after a 200 answer, so a failed attempt does not count as
 * sent.
 */
#include "lib/managers/push_token_registrar.h"
#include "lib/core/env/env.h"
#include "lib/managers/language_manager.h"
#include "lib/platform/cloud_platform.h"
#include "lib/platform/device_locale.h"
#include "lib/platform/host.h"
#include "lib/platform/push_platform.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[PushToken] ");
const QString kInstallIdKey = QStringLiteral("installId");

std::unique_ptr<PushTokenRegistrar>& holder()
{
    static std::unique_ptr<PushTokenRegistrar> p;
    return p;
}

// An empty string gives false, and so does a letter outside the plain range, such as "ü".
bool isAsciiLetters(const QString& s, QChar from, QChar to)
{
    for (QChar c : s)
        if (c < from || c > to)
            return false;
    return !s.isEmpty();
}

// A missing value stays in the record as JSON null rather than dropping its key.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
} // namespace

PushTokenRegistrar& PushTokenRegistrar::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new PushTokenRegistrar);
    return *p;
}

void PushTokenRegistrar::resetForTests() { holder().reset(); }

QString PushTokenRegistrar::customerUserId()
{
    CacheHelper& store = CacheHelper::instance();
    const QVariant kept = store.read(kInstallIdKey);
    // A kept value counts only if it is a string that parses as a UUID; anything else is replaced
    // by a new id.
    if (kept.typeId() == QMetaType::QString && !QUuid::fromString(kept.toString()).isNull())
        return kept.toString();
    // An id made while the store is closed could differ on each call, so the result is empty and
    // buildPayload() gives up.
    if (!store.isOpen())
        return {};
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store.write(kInstallIdKey, made);
    return made;
}

QString PushTokenRegistrar::deviceLocaleName()
{
    auto* d = platform<DeviceInfoPlatform>();
    return d ? zenvoro::deviceLocaleName(*d) : QString();
}

QString PushTokenRegistrar::activeLocale(const QString& deviceLocale)
{
    if (const auto chosen = CacheHelper::instance().languageOverride(); chosen && !chosen->isEmpty())
        return *chosen;
    // The encoding goes first: "tr_TR.UTF-8" becomes "tr_TR", then "tr". "C.UTF-8" becomes "c",
    // fails the length test below and falls through to the interface language.
    QString lang = deviceLocale.section(QLatin1Char('.'), 0, 0);
    lang = lang.split(QRegularExpression(QStringLiteral("[_-]"))).value(0).trimmed().toLower();
    if (lang.size() >= 2 && lang.size() <= 3 && isAsciiLetters(lang, QLatin1Char('a'), QLatin1Char('z')))
        return lang;
    return LanguageManager::languageCodeOf(LanguageManager::instance().currentLocale());
}

std::optional<QString> PushTokenRegistrar::deviceCountryCode(const QString& deviceLocale)
{
    // The locale's modifier ("@latin") and encoding (".UTF-8") are not part of it.
    const QString name = deviceLocale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[_-]")));
    if (parts.size() < 2)
        return std::nullopt;
    // Stops at 1 so that the language part is never taken for a country. Going from the end,
    // "en_US_POSIX" skips "POSIX" and gives US, while "zh_Hans" and "es-419" have no two-letter
    // part and give null.
    for (qsizetype i = parts.size() - 1; i >= 1; --i) {
        const QString p = parts[i].trimmed().toUpper();
        if (p.size() == 2 && isAsciiLetters(p, QLatin1Char('A'), QLatin1Char('Z')))
            return p;
    }
    return std::nullopt;
}

QUrl PushTokenRegistrar::endpoint()
{
    const QString base = Env::pushFunctionsBaseUrl().trimmed();
    if (base.isEmpty())
        return {};
    QUrl url(base);
    const bool loopback = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && !(url.scheme() == QLatin1String("http") && loopback)))
        return {};
    QString path = url.path();
    // Avoids a double slash: a base path of "/fn/" gives "/fn/registerPushToken", and an empty one
    // gives "/registerPushToken".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/registerPushToken"));
    return url;
}

// The signature is the JSON text itself, not a hash. previousToken is left out because it
// accompanies only some attempts: after a refresh from A to B is accepted with previousToken A,
// the next app_open record has none, yet must compare equal or it would be sent again.
QString PushTokenRegistrar::signature(const QJsonObject& payload)
{
    QJsonObject o = payload;
    o.remove(QStringLiteral("previousToken"));
    // QJsonObject keeps its keys sorted, which is the signature's order.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

Task<std::optional<QJsonObject>> PushTokenRegistrar::buildPayload(std::optional<QString> previousToken)
{
    co_await bindTo(this);
    const QString userId = customerUserId();
    if (userId.isEmpty())
        co_return std::nullopt;
    auto* push = platform<PushMessagingPlatform>();
    if (!push)
        co_return std::nullopt;
    const std::optional<QString> token = co_await push->token();
    if (!token || token->isEmpty())
        co_return std::nullopt;
    const PushAuthorization auth = co_await push->authorization();

    QString version;
    std::optional<QString> timeZone, model;
    if (auto* d = platform<DeviceInfoPlatform>()) {
        version = (co_await d->packageInfo()).version;
        // Time zone and model each have their own try block, so a failure leaves just that field
        // null. A throw from packageInfo() above is not caught here and ends the whole attempt in
        // registerToken().
        try {
            const QString tz = d->ianaTimeZone().trimmed();
            // Only names of the "Europe/Istanbul" form are kept; a bare "UTC" is reported as null.
            if (tz.contains(QLatin1Char('/')))
                timeZone = tz;
        } catch (...) {
        }
        try {
            const QString m = (co_await d->deviceInfo()).machine.trimmed();
            if (!m.isEmpty())
                model = m;
        } catch (...) {
        }
    }
    const QString localeName = deviceLocaleName();
    QJsonObject o;
    o.insert(QStringLiteral("customerUserId"), userId);
    o.insert(QStringLiteral("token"), *token);
    if (previousToken && !previousToken->isEmpty() && *previousToken != *token)
        o.insert(QStringLiteral("previousToken"), *previousToken);
    o.insert(QStringLiteral("platform"), QStringLiteral("ios"));
    o.insert(QStringLiteral("appVersion"), version);
    o.insert(QStringLiteral("locale"), activeLocale(localeName));
    o.insert(QStringLiteral("country"), orNull(deviceCountryCode(localeName)));
    o.insert(QStringLiteral("timezone"), orNull(timeZone));
    // Part of the signature, so a changed authorisation alone is enough to make the next attempt
    // send.
    o.insert(QStringLiteral("pushOptIn"), auth == PushAuthorization::authorized);
    o.insert(QStringLiteral("deviceModel"), orNull(model));
    co_return o;
}

Task<void> PushTokenRegistrar::init()
{
    co_await bindTo(this);
    if (!_listeningForRefresh) {
        if (auto* push = platform<PushMessagingPlatform>()) {
            _listeningForRefresh = true;
            QPointer<PushTokenRegistrar> self(this);
            // The token passed in is not used, since buildPayload() asks the platform for the
            // current one. The last accepted token goes along as previousToken, and buildPayload()
            // drops it if it is the same.
            _refresh = push->tokenRefreshes().listen([self](const QString&) {
                if (!self)
                    return;
                detach(self->registerToken(QStringLiteral("token_refresh"), true, CacheHelper::instance().pushTokenLastSent()),
                       kTag + QStringLiteral("token_refresh"));
            });
        }
    }
    co_await registerToken(QStringLiteral("app_open"));
}

// The strings are taken by value because callers detach this coroutine with temporaries, which
// would be gone when it resumes after a co_await.
Task<void> PushTokenRegistrar::registerToken(QString reason, bool force, std::optional<QString> previousToken)
{
    co_await bindTo(this);
    try {
        const std::optional<QJsonObject> payload = co_await buildPayload(previousToken);
        if (!payload) {
            log::d(kTag + reason + QStringLiteral(": no user id or push token yet"));
            co_return;
        }
        const QString sig = signature(*payload);
        CacheHelper& store = CacheHelper::instance();
        const QDateTime now = Clock::instance().now();
        std::optional<QDateTime> sentAt = store.pushTokenLastSentAt();
        if (sentAt && *sentAt > now)
            sentAt.reset(); // stored in the future (the clock went back): counts as absent
        // One true condition is enough. The test for a missing sentAt must stay before the age
        // test, which dereferences it. At an age of 86399 s nothing is sent; at 86400 s it is.
        const bool shouldSend = force || store.pushTokenLastSignature() != sig || !sentAt
                                || sentAt->secsTo(now) >= kResendAfterSecs;
        if (!shouldSend)
            co_return;
        const QUrl url = _endpointOverride ? *_endpointOverride : endpoint();
        if (!url.isValid() || url.isEmpty()) {
            log::d(kTag + reason + QStringLiteral(": no registration endpoint configured"));
            co_return;
        }
        std::optional<QString> attestation;
        if (auto* cloud = platform<CloudPlatform>()) {
            // A throw is treated like a missing token, so it ends in the specific message below
            // rather than in the general failure handler.
            try {
                attestation = co_await cloud->appCheckToken();
            } catch (...) {
                attestation.reset();
            }
        }
        if (!attestation || attestation->isEmpty()) {
            log::d(kTag + reason + QStringLiteral(": no attestation token; waiting for the next trigger"));
            co_return;
        }
        const HttpHeaders headers{{QByteArrayLiteral("X-Firebase-AppCheck"), attestation->toUtf8()},
                                  {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
        // Counts posts started, whether or not they are accepted.
        ++_sent;
        const HttpResponse r = co_await _client.post(url, QJsonDocument(*payload).toJson(QJsonDocument::Compact), headers, kTimeoutMs);
        // Any other status, even another 2xx, leaves the stored values alone.
        if (r.status != 200) {
            log::d(kTag + reason + QStringLiteral(": not accepted (status %1%2)")
                                       .arg(r.status)
                                       .arg(r.timedOut ? QStringLiteral(", timed out") : QString()));
            co_return;
        }
        // This is the signature of what was posted, so a change made during the request still
        // shows as a difference next time. The clock is read again because the post may have taken
        // seconds, and the stored token becomes previousToken at the next refresh.
        store.setPushTokenLastSignature(sig);
        store.setPushTokenLastSentAt(Clock::instance().now());
        store.setPushTokenLastSent(payload->value(QStringLiteral("token")).toString());
        log::d(kTag + reason + QStringLiteral(": registered"));
    } catch (...) {
        log::d(kTag + reason + QStringLiteral(": failed: ") + describeException(std::current_exception()));
    }
}

} // namespace zenvoro
