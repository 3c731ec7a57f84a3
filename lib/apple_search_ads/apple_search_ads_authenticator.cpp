#include "lib/apple_search_ads/apple_search_ads_authenticator.h"

#include "lib/apple_search_ads/es256_signer.h"
#include "lib/platform/ads_platform.h"
#include "lib/platform/host.h"
#include "runtime/http.h"
#include "runtime/json.h"
#include "runtime/log.h"

#include <QUrlQuery>
#include <stdexcept>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[ASA] ");

QUrl originOf(const QUrl& base)
{
    QUrl u;
    u.setScheme(base.scheme());
    u.setHost(base.host());
    u.setPort(base.port());
    return u;
}

QByteArray hostHeader(const QUrl& base)
{
    QByteArray h = base.host().toUtf8();
    if (base.port() != -1)
        h += ':' + QByteArray::number(base.port());
    return h;
}

QUrl withPath(const QUrl& base, const QString& path)
{
    QUrl u = originOf(base);
    u.setPath(path);
    return u;
}

QString bodyText(const HttpResponse& r)
{
    for (const auto& [name, value] : r.headers) {
        if (name.toLower() != "content-type")
            continue;
        const QByteArray v = value.toLower();
        const int at = v.indexOf("charset=");
        if (at >= 0) {
            const QByteArray cs = v.mid(at + 8).split(';').first().trimmed().replace("\"", "");
            if (cs == "iso-8859-1" || cs == "latin1" || cs == "us-ascii")
                return QString::fromLatin1(r.body);
        }
    }
    return QString::fromUtf8(r.body);
}

// A short, secret-free excerpt of an error answer for the log.
QString excerpt(const QByteArray& body)
{
    if (const auto o = json::parseObject(body)) {
        const QString code = json::str(*o, QStringLiteral("error"));
        if (!code.isEmpty())
            return code;
    }
    return QString::fromUtf8(body.left(200)).simplified();
}

[[noreturn]] void throwNetwork(const HttpResponse& r, const char* what)
{
    throw std::runtime_error(std::string(what) + (r.timedOut ? ": timed out" : ": ") +
                             (r.timedOut ? std::string() : r.error.toStdString()));
}
} // namespace

QString AppleSearchAdsAuthenticator::joinPrivateKey(const QString& body1, const QString& body2, const QString& body3)
{
    if (body1.isEmpty() || body2.isEmpty() || body3.isEmpty())
        return {};
    return QStringLiteral("-----BEGIN EC PRIVATE KEY-----\n") + body1 + QLatin1Char('\n') + body2 + QLatin1Char('\n') +
           body3 + QStringLiteral("\n-----END EC PRIVATE KEY-----");
}

AppleSearchAdsAuthenticator::AppleSearchAdsAuthenticator(QString clientId, QString issuer, QString orgId, QString keyId,
                                                         QString privateKey, bool debug, QUrl identityBase,
                                                         QUrl campaignApiBase, QObject* parent)
    : QObject(parent),
      _clientId(std::move(clientId)),
      _issuer(std::move(issuer)),
      _orgId(std::move(orgId)),
      _keyId(std::move(keyId)),
      _privateKey(std::move(privateKey)),
      _debug(debug),
      _identityBase(std::move(identityBase)),
      _campaignApiBase(std::move(campaignApiBase))
{
}

QUrl AppleSearchAdsAuthenticator::identityBase() const
{
    if (!_identityBase.isEmpty())
        return _identityBase;
    auto* p = platform<SearchAdsPlatform>();
    return p ? p->identityServiceBase() : QUrl();
}

QUrl AppleSearchAdsAuthenticator::campaignApiBase() const
{
    if (!_campaignApiBase.isEmpty())
        return _campaignApiBase;
    auto* p = platform<SearchAdsPlatform>();
    return p ? p->campaignApiBase() : QUrl();
}

QString AppleSearchAdsAuthenticator::generateClientSecret() const
{
    const qint64 now = Clock::instance().nowUtc().toSecsSinceEpoch();
    const QUrl aud = originOf(identityBase());
    QJsonObject claims{
        {QLatin1String("sub"), _clientId},
        {QLatin1String("aud"), aud.toString()},
        {QLatin1String("iat"), now},
        {QLatin1String("exp"), now + kClientSecretLifetimeS},
        {QLatin1String("iss"), _issuer},
    };
    QJsonObject header{
        {QLatin1String("alg"), QLatin1String("ES256")},
        {QLatin1String("kid"), _keyId},
        {QLatin1String("typ"), QLatin1String("JWT")},
    };
    return Es256Signer::compactToken(header, claims, _privateKey.toUtf8());
}

Task<std::optional<QString>> AppleSearchAdsAuthenticator::authenticate()
{
    co_await bindTo(this);
    const QUrl base = identityBase();
    if (!base.isValid() || base.host().isEmpty()) {
        log::d(kTag + QStringLiteral("identity service not configured"));
        co_return std::nullopt;
    }
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("client_credentials"));
    form.addQueryItem(QStringLiteral("client_id"), _clientId);
    form.addQueryItem(QStringLiteral("client_secret"), generateClientSecret());
    form.addQueryItem(QStringLiteral("scope"), QStringLiteral("searchadsorg"));
    // Form values must escape '+', '&' and '=' too.
    const QByteArray body = form.toString(QUrl::FullyEncoded).replace(QLatin1Char('+'), QStringLiteral("%2B")).toUtf8();

    const QUrl url = withPath(base, QStringLiteral("/auth/oauth2/token"));
    const HttpHeaders headers{{QByteArray("Host"), hostHeader(base)},
                              {QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")}};
    const HttpClient http(kTag);
    const HttpResponse r = co_await http.post(url, body, headers, kRequestTimeoutMs);
    if (r.status == 0)
        throwNetwork(r, "search-ads token request failed");
    if (r.status != 200) {
        log::d(kTag + QStringLiteral("Failed to authenticate: %1 %2").arg(r.status).arg(excerpt(r.body)));
        co_return std::nullopt;
    }
    const auto o = json::parseObject(r.body);
    const QString token = o ? json::str(*o, QStringLiteral("access_token")) : QString();
    if (token.isEmpty()) {
        log::d(kTag + QStringLiteral("Failed to authenticate: no access token in the answer"));
        co_return std::nullopt;
    }
    _accessToken = token;
    co_return token;
}

Task<std::optional<QString>> AppleSearchAdsAuthenticator::getConversionType()
{
    co_await bindTo(this);
    auto* p = platform<SearchAdsPlatform>();
    if (!p)
        co_return std::nullopt;
    const QString token = co_await p->attributionToken();
    const QVariantMap details = co_await p->attributionDetails(token);
    if (details.isEmpty())
        co_return std::nullopt;
    const QVariant v = details.value(QStringLiteral("conversionType"));
    if (v.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return v.toString();
}

Task<std::optional<CampaignData>> AppleSearchAdsAuthenticator::fetchData()
{
    co_await bindTo(this);
    std::optional<QString> token = co_await authenticate();
    if (!token)
        co_return std::nullopt;
    const QUrl base = campaignApiBase();
    if (!base.isValid() || base.host().isEmpty()) {
        log::d(kTag + QStringLiteral("campaign API not configured"));
        co_return std::nullopt;
    }
    // Every page of the listing is read: an enabled campaign may be on any.
    std::optional<CampaignData> all;
    bool renewed = false;
    std::optional<HttpResponse> refused;
    for (int page = 0; page < kMaxPages; ++page) {
        QUrl url = withPath(base, QStringLiteral("/api/v5/campaigns"));
        if (all) {
            QUrlQuery q;
            q.addQueryItem(QStringLiteral("offset"), QString::number(all->data.size()));
            q.addQueryItem(QStringLiteral("limit"), QString::number(std::max<qint64>(1, all->pagination.itemsPerPage)));
            url.setQuery(q);
        }
        const HttpHeaders headers{{QByteArray("Authorization"), "Bearer " + token->toUtf8()},
                                  {QByteArray("Content-Type"), QByteArray("application/json")},
                                  {QByteArray("X-AP-Context"), "orgId=" + _orgId.toUtf8()}};
        const HttpClient http(kTag);
        const HttpResponse r = co_await http.get(url, headers, kRequestTimeoutMs);
        if (r.status == 0)
            throwNetwork(r, "search-ads campaign request failed");
        if (r.status == 401 && !renewed) {
            // The access token expired: get a new one once and ask again.
            renewed = true;
            _accessToken.reset();
            token = co_await authenticate();
            if (!token)
                co_return std::nullopt;
            --page;
            continue;
        }
        if (r.status != 200) {
            refused = r;
            break;
        }
        const auto o = json::parseObject(bodyText(r).toUtf8());
        std::optional<CampaignData> pageData = o ? CampaignData::fromJson(*o) : std::nullopt;
        if (!pageData)
            throw std::runtime_error("search-ads campaign listing cannot be parsed");
        const bool empty = pageData->data.isEmpty();
        if (!all) {
            all = std::move(pageData);
        } else {
            all->data << pageData->data;
            all->pagination.totalResults = pageData->pagination.totalResults;
        }
        if (empty || all->data.size() >= all->pagination.totalResults)
            break;
    }
    const std::optional<QString> conversionType = co_await getConversionType();
    if (refused) {
        log::d(kTag + QStringLiteral("Error: %1 %2").arg(refused->status).arg(excerpt(refused->body)));
        co_return std::nullopt;
    }
    if (!all)
        co_return std::nullopt;
    for (CampaignModel& c : all->data)
        c.conversionType = conversionType;
    co_return all;
}

Task<std::optional<CampaignData>> AppleSearchAdsAuthenticator::getEnabledCampaign()
{
    co_await bindTo(this);
    const std::optional<CampaignData> all = co_await fetchData();
    if (!all)
        co_return std::nullopt;
    CampaignData enabled;
    enabled.pagination = all->pagination;
    for (const CampaignModel& c : all->data)
        if (c.status == QLatin1String("ENABLED"))
            enabled.data << c;
    if (enabled.data.isEmpty())
        co_return std::nullopt;
    co_return enabled;
}

} // namespace zenvoro
