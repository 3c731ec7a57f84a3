// The search-ads client: its ES256 client secret (signature and claims checked
// against a throwaway P-256 key) and the token + campaign exchange against a
// loopback server, including refused answers and a time-out.
#include "lib/apple_search_ads/apple_search_ads_authenticator.h"
#include "lib/apple_search_ads/es256_signer.h"
#include "lib/apple_search_ads/search_ads_attribution.h"
#include "lib/platform/ads_platform.h"
#include "lib/platform/host.h"
#include "runtime/fake_clock.h"
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/test_support.h"
#include "tests/support/throwaway_ec_key.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>


using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
const QString kClientId = QStringLiteral("SEARCHADS.11111111-2222-3333-4444-555555555555");
const QString kKeyId = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
const QString kOrgId = QStringLiteral("1234567");

QJsonObject campaign(qint64 id, const QString& status)
{
    return QJsonObject{
        {QLatin1String("id"), id}, {QLatin1String("orgId"), 1234567}, {QLatin1String("name"), QStringLiteral("c%1").arg(id)},
        {QLatin1String("budgetAmount"), QJsonObject{{QLatin1String("amount"), QLatin1String("100")}, {QLatin1String("currency"), QLatin1String("USD")}}},
        {QLatin1String("dailyBudgetAmount"), QJsonValue()}, {QLatin1String("adamId"), 99.0},
        {QLatin1String("paymentModel"), QLatin1String("PAYG")}, {QLatin1String("locInvoiceDetails"), QJsonValue()},
        {QLatin1String("budgetOrders"), QJsonArray{1, 2}}, {QLatin1String("startTime"), QLatin1String("2025-01-01T00:00:00.000")},
        {QLatin1String("endTime"), QJsonValue()}, {QLatin1String("status"), status},
        {QLatin1String("servingStatus"), QLatin1String("RUNNING")}, {QLatin1String("creationTime"), QLatin1String("2025-01-01T00:00:00.000")},
        {QLatin1String("servingStateReasons"), QJsonValue()}, {QLatin1String("modificationTime"), QLatin1String("2025-01-02T00:00:00.000")},
        {QLatin1String("deleted"), false}, {QLatin1String("sapinLawResponse"), QLatin1String("NOT_APPLICABLE")},
        {QLatin1String("countriesOrRegions"), QJsonArray{QLatin1String("US")}},
        {QLatin1String("countryOrRegionServingStateReasons"), QJsonObject()},
        {QLatin1String("supplySources"), QJsonArray{QLatin1String("APPSTORE_SEARCH_RESULTS")}},
        {QLatin1String("adChannelType"), QLatin1String("SEARCH")}, {QLatin1String("billingEvent"), QLatin1String("TAPS")},
        {QLatin1String("displayStatus"), QLatin1String("RUNNING")},
    };
}

QByteArray listing(const QJsonArray& campaigns)
{
    return QJsonDocument(QJsonObject{{QLatin1String("data"), campaigns},
                                     {QLatin1String("pagination"), QJsonObject{{QLatin1String("totalResults"), campaigns.size()},
                                                                               {QLatin1String("startIndex"), 0},
                                                                               {QLatin1String("itemsPerPage"), 20}}},
                                     {QLatin1String("error"), QJsonValue()}})
        .toJson();
}

class FakeSearchAds : public SearchAdsPlatform {
public:
    Task<QString> attributionToken() override { co_return QStringLiteral("t"); }
    Task<QVariantMap> attributionDetails(const QString&) override
    {
        co_return QVariantMap{{QStringLiteral("conversionType"), QStringLiteral("Redownload")}};
    }
    QUrl identityServiceBase() override { return base; }
    QUrl campaignApiBase() override { return base; }
    QUrl base;
};

struct ExchangeFixture {
    FakeClockScope clock;
    ThrowawayKey key;
    Host host;
    FakeSearchAds searchAds;
    LoopbackHttpServer server;
    QByteArray campaignsBody = listing({campaign(1, QStringLiteral("PAUSED")), campaign(2, QStringLiteral("ENABLED"))});
    int tokenStatus = 200;
    int campaignStatus = 200;
    bool hangCampaigns = false;
    QList<QJsonArray> pages;  // set: the listing is served in these pages
    QByteArray expiredToken;  // set: this access token is refused as expired
    int tokensIssued = 0;
    bool started = false;
    std::unique_ptr<AppleSearchAdsAuthenticator> client;

    ExchangeFixture()
    {
        host.provide<SearchAdsPlatform>(&searchAds);
        Host::setCurrent(&host);
        server.setHandler([this](const HttpRequestRecord& r) {
            if (r.path == QLatin1String("/auth/oauth2/token")) {
                if (tokenStatus != 200)
                    return HttpAnswer::json(R"({"error":"invalid_client"})", tokenStatus);
                // The identity service accepts only a client secret signed
                // with the organisation's key.
                const QStringList parts = QUrlQuery(QString::fromUtf8(r.body)).queryItemValue(QStringLiteral("client_secret")).split(QLatin1Char('.'));
                if (parts.size() != 3 ||
                    !key.verify((parts[0] + QLatin1Char('.') + parts[1]).toLatin1(),
                                QByteArray::fromBase64(parts[2].toLatin1(), QByteArray::Base64UrlEncoding)))
                    return HttpAnswer::json(R"({"error":"invalid_client"})", 401);
                ++tokensIssued;
                return HttpAnswer::json(QStringLiteral(R"({"access_token":"tok-%1","token_type":"Bearer","expires_in":3600})")
                                            .arg(tokensIssued == 1 ? QStringLiteral("123") : QString::number(tokensIssued))
                                            .toUtf8());
            }
            if (r.path == QLatin1String("/api/v5/campaigns")) {
                if (hangCampaigns)
                    return HttpAnswer::hanging();
                if (expiredToken.size() && r.headers.value("authorization") == "Bearer " + expiredToken)
                    return HttpAnswer::json(R"({"error":"token expired"})", 401);
                if (!pages.isEmpty()) {
                    const int offset = QUrlQuery(r.url).queryItemValue(QStringLiteral("offset")).toInt();
                    int total = 0;
                    for (const QJsonArray& p : pages)
                        total += p.size();
                    int start = 0;
                    for (const QJsonArray& p : pages) {
                        if (start == offset) {
                            QJsonObject o = QJsonDocument::fromJson(listing(p)).object();
                            o.insert(QStringLiteral("pagination"), QJsonObject{{QStringLiteral("totalResults"), total},
                                                                               {QStringLiteral("startIndex"), offset},
                                                                               {QStringLiteral("itemsPerPage"), 2}});
                            return HttpAnswer::json(QJsonDocument(o).toJson());
                        }
                        start += p.size();
                    }
                    return HttpAnswer::json("{}", 400);
                }
                return HttpAnswer::json(campaignStatus == 200 ? campaignsBody : QByteArray(R"({"error":"x"})"), campaignStatus);
            }
            return HttpAnswer::json("{}", 404);
        });
        started = server.start();
        const QStringList pieces = key.bodyPieces();
        client = std::make_unique<AppleSearchAdsAuthenticator>(
            kClientId, kClientId, kOrgId, kKeyId, AppleSearchAdsAuthenticator::joinPrivateKey(pieces[0], pieces[1], pieces[2]),
            false, server.baseUrl(), server.baseUrl());
    }
    ~ExchangeFixture()
    {
        client.reset();
        server.stop();
        Host::setCurrent(nullptr);
    }
};

QJsonObject decodePart(const QString& part)
{
    return QJsonDocument::fromJson(QByteArray::fromBase64(part.toLatin1(), QByteArray::Base64UrlEncoding)).object();
}
} // namespace

class TestAppleSearchAds : public QObject {
    Q_OBJECT
private slots:
    void clientSecretIsAVerifiableEs256Token()
    {
        FakeClockScope clock;
        clock.clock.setNow(QDateTime::fromSecsSinceEpoch(1750000000, QTimeZone::utc()));
        ThrowawayKey key;
        const QStringList pieces = key.bodyPieces();
        QCOMPARE(pieces.size(), 3); // a P-256 key body is 64 + 64 + 36 characters
        QCOMPARE(pieces[0].size(), 64);
        QCOMPARE(pieces[2].size(), 36);
        const QString pem = AppleSearchAdsAuthenticator::joinPrivateKey(pieces[0], pieces[1], pieces[2]);
        AppleSearchAdsAuthenticator client(kClientId, kClientId, kOrgId, kKeyId, pem, false,
                                           QUrl(QStringLiteral("https://id.example.test/some/path")), {});
        const QString jwt = client.generateClientSecret();
        const QStringList parts = jwt.split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 3);
        QVERIFY(!jwt.contains(QLatin1Char('=')));

        const QJsonObject header = decodePart(parts[0]);
        QCOMPARE(header.value(QLatin1String("alg")).toString(), QStringLiteral("ES256"));
        QCOMPARE(header.value(QLatin1String("kid")).toString(), kKeyId);
        QCOMPARE(header.value(QLatin1String("typ")).toString(), QStringLiteral("JWT"));

        const QJsonObject claims = decodePart(parts[1]);
        QCOMPARE(claims.value(QLatin1String("iss")).toString(), kClientId);
        QCOMPARE(claims.value(QLatin1String("sub")).toString(), kClientId);
        QCOMPARE(claims.value(QLatin1String("aud")).toString(), QStringLiteral("https://id.example.test"));
        QCOMPARE(qint64(claims.value(QLatin1String("iat")).toDouble()), qint64(1750000000));
        QCOMPARE(qint64(claims.value(QLatin1String("exp")).toDouble()) - qint64(claims.value(QLatin1String("iat")).toDouble()),
                 qint64(15552000));

        const QByteArray signature = QByteArray::fromBase64(parts[2].toLatin1(), QByteArray::Base64UrlEncoding);
        QVERIFY(key.verify((parts[0] + QLatin1Char('.') + parts[1]).toLatin1(), signature));
        // A token changed after signing does not verify.
        QVERIFY(!key.verify((parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('x')).toLatin1(), signature));
        ThrowawayKey other;
        QVERIFY(!other.verify((parts[0] + QLatin1Char('.') + parts[1]).toLatin1(), signature));
    }

    void unusableKeysAreRefusedWithoutLeakingThem_data()
    {
        QTest::addColumn<QByteArray>("pem");
        QTest::newRow("garbage") << QByteArray("-----BEGIN EC PRIVATE KEY-----\nnot-a-key\n-----END EC PRIVATE KEY-----");
        EVP_PKEY* rsa = EVP_RSA_gen(1024);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, rsa, nullptr, nullptr, 0, nullptr, nullptr);
        char* d = nullptr;
        const long n = BIO_get_mem_data(bio, &d);
        QTest::newRow("rsa key") << QByteArray(d, int(n));
        BIO_free(bio);
        EVP_PKEY_free(rsa);
    }
    void unusableKeysAreRefusedWithoutLeakingThem()
    {
        QFETCH(QByteArray, pem);
        try {
            Es256Signer::sign(pem, "data");
            QFAIL("signing with an unusable key succeeded");
        } catch (const std::runtime_error& e) {
            QVERIFY(!QByteArray(e.what()).contains("PRIVATE KEY"));
            QVERIFY(!QByteArray(e.what()).contains(pem.mid(40, 20)));
        }
    }

    void joinNeedsAllThreePieces()
    {
        QVERIFY(AppleSearchAdsAuthenticator::joinPrivateKey(QStringLiteral("a"), QString(), QStringLiteral("c")).isEmpty());
        QCOMPARE(AppleSearchAdsAuthenticator::joinPrivateKey(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")),
                 QStringLiteral("-----BEGIN EC PRIVATE KEY-----\na\nb\nc\n-----END EC PRIVATE KEY-----"));
    }

    void tokenAndCampaignRoundTrip()
    {
        ExchangeFixture f;
        QVERIFY(f.started);
        LogCapture logs;
        auto t = f.client->getEnabledCampaign();
        QVERIFY(waitFor(t));
        QVERIFY(!t.hasError());
        const auto result = t.result();
        QVERIFY(result.has_value());
        QCOMPARE(result->data.size(), 1);
        QCOMPARE(result->data[0].id, qint64(2));
        QCOMPARE(result->data[0].adamId, qint64(99));
        QCOMPARE(result->data[0].conversionType, std::optional<QString>(QStringLiteral("Redownload")));
        QCOMPARE(result->pagination.totalResults, qint64(2));

        const auto& reqs = f.server.requests();
        QCOMPARE(reqs.size(), 2);
        QCOMPARE(reqs[0].method, QByteArray("POST"));
        QCOMPARE(reqs[0].path, QStringLiteral("/auth/oauth2/token"));
        QCOMPARE(reqs[0].headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        const QUrlQuery form(QString::fromUtf8(reqs[0].body));
        QCOMPARE(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("client_credentials"));
        QCOMPARE(form.queryItemValue(QStringLiteral("client_id")), kClientId);
        QCOMPARE(form.queryItemValue(QStringLiteral("scope")), QStringLiteral("searchadsorg"));
        const QString secret = form.queryItemValue(QStringLiteral("client_secret"));
        QCOMPARE(secret.count(QLatin1Char('.')), 2);

        QCOMPARE(reqs[1].method, QByteArray("GET"));
        QCOMPARE(reqs[1].path, QStringLiteral("/api/v5/campaigns"));
        QCOMPARE(reqs[1].headers.value("authorization"), QByteArray("Bearer tok-123"));
        QCOMPARE(reqs[1].headers.value("x-ap-context"), QByteArray("orgId=1234567"));

        // Nothing secret reaches the log.
        for (const QString& line : logs.lines) {
            QVERIFY2(!line.contains(QStringLiteral("tok-123")), qPrintable(line));
            QVERIFY2(!line.contains(secret.left(30)), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("PRIVATE")), qPrintable(line));
        }
    }

    // Every page of the listing is read; the enabled campaign is on the last.
    void everyPageIsRead()
    {
        ExchangeFixture f;
        QVERIFY(f.started);
        f.pages = {QJsonArray{campaign(1, QStringLiteral("PAUSED")), campaign(2, QStringLiteral("PAUSED"))},
                   QJsonArray{campaign(3, QStringLiteral("PAUSED")), campaign(4, QStringLiteral("PAUSED"))},
                   QJsonArray{campaign(5, QStringLiteral("ENABLED"))}};
        auto t = f.client->getEnabledCampaign();
        QVERIFY(waitFor(t));
        QVERIFY(!t.hasError());
        QVERIFY(t.result().has_value());
        QCOMPARE(t.result()->data.size(), 1);
        QCOMPARE(t.result()->data[0].id, qint64(5));
        QStringList offsets;
        for (const auto& r : f.server.requests())
            if (r.path == QLatin1String("/api/v5/campaigns"))
                offsets << QUrlQuery(r.url).queryItemValue(QStringLiteral("offset"));
        QCOMPARE(offsets, (QStringList{QString(), QStringLiteral("2"), QStringLiteral("4")}));
    }

    // An access token refused as expired is renewed once and the page asked again.
    void expiredTokenIsRenewedOnce_data()
    {
        QTest::addColumn<bool>("renewalAlsoExpired");
        QTest::newRow("renewed") << false;
        QTest::newRow("still refused") << true;
    }
    void expiredTokenIsRenewedOnce()
    {
        QFETCH(bool, renewalAlsoExpired);
        ExchangeFixture f;
        QVERIFY(f.started);
        f.expiredToken = "tok-123";
        if (renewalAlsoExpired)
            f.campaignStatus = 401;
        auto t = f.client->getEnabledCampaign();
        QVERIFY(waitFor(t));
        QVERIFY(!t.hasError());
        QCOMPARE(t.result().has_value(), !renewalAlsoExpired);
        QCOMPARE(f.tokensIssued, 2);
        QCOMPARE(f.server.requests().size(), 4);
    }

    void noEnabledCampaignAnswersNothing()
    {
        ExchangeFixture f;
        QVERIFY(f.started);
        f.campaignsBody = listing({campaign(1, QStringLiteral("PAUSED")), campaign(3, QStringLiteral("enabled"))});
        auto t = f.client->getEnabledCampaign();
        QVERIFY(waitFor(t));
        QVERIFY(!t.hasError());
        QVERIFY(!t.result().has_value());
    }

    void refusedAnswers_data()
    {
        QTest::addColumn<int>("tokenStatus");
        QTest::addColumn<int>("campaignStatus");
        QTest::addColumn<int>("expectedRequests");
        QTest::newRow("token refused") << 401 << 200 << 1;
        QTest::newRow("listing refused") << 200 << 403 << 2;
        QTest::newRow("listing server error") << 200 << 500 << 2;
    }
    void refusedAnswers()
    {
        QFETCH(int, tokenStatus);
        QFETCH(int, campaignStatus);
        QFETCH(int, expectedRequests);
        ExchangeFixture f;
        QVERIFY(f.started);
        f.tokenStatus = tokenStatus;
        f.campaignStatus = campaignStatus;
        LogCapture logs;
        auto t = f.client->getEnabledCampaign();
        QVERIFY(waitFor(t));
        QVERIFY(!t.hasError());
        QVERIFY(!t.result().has_value());
        QCOMPARE(f.server.requests().size(), expectedRequests);
        QVERIFY(logs.noted(tokenStatus != 200 ? QStringLiteral("Failed to authenticate: 401") : QStringLiteral("Error: ")));
    }

    void strictListingFailsWhole()
    {
        ExchangeFixture f;
        QVERIFY(f.started);
        QJsonObject broken = campaign(2, QStringLiteral("ENABLED"));
        broken.remove(QLatin1String("deleted"));
        f.campaignsBody = listing({campaign(1, QStringLiteral("ENABLED")), broken});
        auto t = f.client->getEnabledCampaign();
        QVERIFY(waitFor(t));
        QVERIFY(t.hasError()); // reaches the start-up task, which logs it; no event
    }

    void startupTaskNeedsEveryCredentialAndReportsEnabledCampaigns()
    {
        ExchangeFixture f;
        QVERIFY(f.started);
        f.searchAds.base = f.server.baseUrl();
        const QStringList pieces = f.key.bodyPieces();
        SearchAdsCredentials full{kClientId, kKeyId, kOrgId, pieces[0], pieces[1], pieces[2]};

        SearchAdsCredentials missing = full;
        missing.privateKeyBody2.clear();
        auto none = SearchAdsAttribution::logAppleAds(missing);
        QVERIFY(waitFor(none));
        QVERIFY(!none.result());
        missing = full;
        missing.orgId.clear();
        auto none2 = SearchAdsAttribution::logAppleAds(missing);
        QVERIFY(waitFor(none2));
        QVERIFY(!none2.result());
        QCOMPARE(f.server.requests().size(), 0);

        auto sent = SearchAdsAttribution::logAppleAds(full);
        QVERIFY(waitFor(sent));
        QVERIFY(sent.result());

        // A listing that cannot be parsed is logged, not thrown.
        f.campaignsBody = "{";
        LogCapture logs;
        auto failed = SearchAdsAttribution::logAppleAds(full);
        QVERIFY(waitFor(failed));
        QVERIFY(!failed.hasError());
        QVERIFY(!failed.result());
        QVERIFY(logs.contains(QStringLiteral("Exception on _logAppleAds: ")));
    }

    void listingThatNeverAnswersTimesOut()
    {
        ExchangeFixture f;
        QVERIFY(f.started);
        f.hangCampaigns = true;
        auto t = f.client->getEnabledCampaign();
        QVERIFY(QTest::qWaitFor([&] { return f.server.requests().size() == 2; }, 5000));
        QVERIFY(!t.isDone());
        f.clock.clock.advance(AppleSearchAdsAuthenticator::kRequestTimeoutMs - 1);
        QTest::qWait(20);
        QVERIFY(!t.isDone());
        f.clock.clock.advance(1);
        QVERIFY(waitFor(t));
        QVERIFY(t.hasError());
    }
};

QTEST_GUILESS_MAIN(TestAppleSearchAds)
#include "tst_apple_search_ads_authenticator.moc"
