#pragma once
// The search-ads API client: signs a client secret as an ES256 web token,
// exchanges it for an access token at the identity service (client
// credentials), lists the organisation's campaigns and keeps the enabled
// ones. Keys, the client secret and tokens are never logged.
#include "lib/apple_search_ads/campaign_data.h"
#include "runtime/task.h"

#include <QObject>
#include <QUrl>
#include <optional>

namespace zenvoro {

class AppleSearchAdsAuthenticator : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kClientSecretLifetimeS = 15552000; // 180 days
    static constexpr qint64 kRequestTimeoutMs = 15000;
    // Pages of the campaign listing read at most (a guard against a listing
    // whose totals never add up).
    static constexpr int kMaxPages = 50;

    // The PEM text of an EC private key from its three base64 body pieces;
    // empty when any piece is empty.
    static QString joinPrivateKey(const QString& body1, const QString& body2, const QString& body3);

    // identityBase / campaignApiBase: scheme, host and port of the two
    // services; when empty they are taken from the search-ads platform.
    AppleSearchAdsAuthenticator(QString clientId, QString issuer, QString orgId, QString keyId, QString privateKey,
                                bool debug = false, QUrl identityBase = {}, QUrl campaignApiBase = {},
                                QObject* parent = nullptr);

    // The enabled campaigns with the listing's pagination, or nothing. A
    // failure of the network call reaches the caller as an error.
    Task<std::optional<CampaignData>> getEnabledCampaign();
    Task<std::optional<CampaignData>> fetchData();
    Task<std::optional<QString>> authenticate();
    // The signed client secret; throws when the key is unusable.
    QString generateClientSecret() const;
    // The install's conversion type from the platform's search-ads
    // attribution, or nothing; platform errors propagate.
    Task<std::optional<QString>> getConversionType();

    const std::optional<QString>& accessToken() const { return _accessToken; }
    QUrl identityBase() const;
    QUrl campaignApiBase() const;

private:
    QString _clientId;
    QString _issuer;
    QString _orgId;
    QString _keyId;
    QString _privateKey;
    bool _debug = false;
    QUrl _identityBase;
    QUrl _campaignApiBase;
    std::optional<QString> _accessToken;
};

} // namespace zenvoro
