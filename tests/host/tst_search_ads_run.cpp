// Search-ads campaign attribution in the running host: with its keys in the
// configuration, the start-up task signs its client secret (checked by the
// loopback identity service), reads every page of the organisation's
// campaigns and reports the enabled one; without keys it asks nobody.
#include "runtime/testing/loopback_http_server.h"
#include "tests/support/host_process.h"
#include "tests/support/throwaway_ec_key.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// Builds one campaign row as the campaigns endpoint would list it. Only the id, the name made from
// it (id 3 gives "c3") and the status vary. The orgId is the same 1234567 that the handler expects
// in the request header and that the host gets in its environment, so the three must change
// together.
QJsonObject campaign(qint64 id, const QString& status)
{
    return QJsonObject{
        {QLatin1String("id"), id}, {QLatin1String("orgId"), 1234567}, {QLatin1String("name"), QStringLiteral("c%1").arg(id)},
        {QLatin1String("budgetAmount"), QJsonValue()}, {QLatin1String("dailyBudgetAmount"), QJsonValue()},
        {QLatin1String("adamId"), 99}, {QLatin1String("paymentModel"), QLatin1String("PAYG")},
        {QLatin1String("locInvoiceDetails"), QJsonValue()}, {QLatin1String("budgetOrders"), QJsonArray{}},
        {QLatin1String("startTime"), QLatin1String("2025-01-01T00:00:00.000")}, {QLatin1String("endTime"), QJsonValue()},
        {QLatin1String("status"), status}, {QLatin1String("servingStatus"), QLatin1String("RUNNING")},
        {QLatin1String("creationTime"), QLatin1String("2025-01-01T00:00:00.000")}, {QLatin1String("servingStateReasons"), QJsonValue()},
        {QLatin1String("modificationTime"), QLatin1String("2025-01-02T00:00:00.000")}, {QLatin1String("deleted"), false},
        {QLatin1String("sapinLawResponse"), QLatin1String("NOT_APPLICABLE")}, {QLatin1String("countriesOrRegions"), QJsonArray{}},
        {QLatin1String("countryOrRegionServingStateReasons"), QJsonObject()}, {QLatin1String("supplySources"), QJsonArray{}},
        {QLatin1String("adChannelType"), QLatin1String("SEARCH")}, {QLatin1String("billingEvent"), QLatin1String("TAPS")},
        {QLatin1String("displayStatus"), QLatin1String("RUNNING")},
    };
}
} // namespace

class TestSearchAdsRun : public QObject {
    Q_OBJECT
private slots:
    // Runs the one test body twice, so the silent case goes through the same server and the same
    // checks as the configured one.
    void startupTaskReportsAnEnabledCampaignOnALaterPage_data()
    {
        QTest::addColumn<bool>("keys");
        QTest::newRow("keys configured") << true;
        QTest::newRow("no keys") << false;
    }
    void startupTaskReportsAnEnabledCampaignOnALaterPage()
    {
        QFETCH(bool, keys);
        ZENVORO_HOST_CASE(host);
        // One key serves both sides: its pieces go to the host through the environment, and the
        // token handler verifies the host's signature with it.
        ThrowawayKey key;
        // Counts accepted token requests. The handler captures it, the key and the pages by
        // reference, so all three are declared before the server and outlive it.
        int verified = 0;
        // Two pages: the enabled campaign is on the second.
        const QList<QJsonArray> pages{QJsonArray{campaign(1, QStringLiteral("PAUSED")), campaign(2, QStringLiteral("PAUSED"))},
                                      QJsonArray{campaign(3, QStringLiteral("ENABLED"))}};
        LoopbackHttpServer server;
        server.setHandler([&](const HttpRequestRecord& r) {
            if (r.path == QLatin1String("/auth/oauth2/token")) {
                // The client secret is a signed token of three dot-separated base64url parts. The
                // signature covers the first two with their dot, exactly as sent, so they are
                // joined again undecoded and only the third is decoded.
                const QStringList parts =
                    QUrlQuery(QString::fromUtf8(r.body)).queryItemValue(QStringLiteral("client_secret")).split(QLatin1Char('.'));
                // The size test comes first so that a malformed or absent secret gets the 401
                // instead of an index past the end of the list.
                if (parts.size() != 3 || !key.verify((parts[0] + QLatin1Char('.') + parts[1]).toLatin1(),
                                                     QByteArray::fromBase64(parts[2].toLatin1(), QByteArray::Base64UrlEncoding)))
                    return HttpAnswer::json(R"({"error":"invalid_client"})", 401);
                ++verified;
                return HttpAnswer::json(R"({"access_token":"tok-run","token_type":"Bearer","expires_in":3600})");
            }
            // A campaigns request without the right organisation header falls through to the 404
            // below.
            if (r.path == QLatin1String("/api/v5/campaigns") && r.headers.value("x-ap-context") == "orgId=1234567") {
                // A missing offset converts to 0 and gets the first page; any other number gets
                // the second.
                const int page = QUrlQuery(r.url).queryItemValue(QStringLiteral("offset")).toInt() == 0 ? 0 : 1;
                // The paging numbers fit the rows: page 0 starts at 0 with two campaigns, page 1
                // starts at 2 with one, and 2 + 1 reaches the total of 3.
                const QJsonObject o{{QStringLiteral("data"), pages[page]},
                                    {QStringLiteral("pagination"), QJsonObject{{QStringLiteral("totalResults"), 3},
                                                                               {QStringLiteral("startIndex"), page * 2},
                                                                               {QStringLiteral("itemsPerPage"), 2}}}};
                return HttpAnswer::json(QJsonDocument(o).toJson());
            }
            return HttpAnswer::json("{}", 404);
        });
        QVERIFY(server.start());
        // Stays empty in the run without keys.
        QStringList env;
        if (keys) {
            const QStringList pieces = key.bodyPieces();
            // Guards the three indexes below, as a failed compare returns from the test.
            QCOMPARE(pieces.size(), 3);
            env = {QStringLiteral("ZENVORO_SEARCH_ADS_CLIENT_ID=SEARCHADS.11111111-2222-3333-4444-555555555555"),
                   QStringLiteral("ZENVORO_SEARCH_ADS_KEY_ID=aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"),
                   QStringLiteral("ZENVORO_SEARCH_ADS_ORG_ID=1234567"),
                   QStringLiteral("ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_1=") + pieces[0],
                   QStringLiteral("ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_2=") + pieces[1],
                   QStringLiteral("ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_3=") + pieces[2]};
        }
        // Both services point at this server in both runs, so a request made without keys would be
        // counted too.
        const QString base = server.baseUrl().toString();
        // With keys the run ends a while after the report; without, the
        // task has long had its chance 6 s in.
        QStringList args{QStringLiteral("--set"), QStringLiteral("searchads_auth_base=") + base, QStringLiteral("--set"),
                         QStringLiteral("searchads_api_base=") + base};
        if (keys)
            args << QStringLiteral("--exit-on") << QStringLiteral("name=asa_attribution") << QStringLiteral("--exit-linger")
                 << QStringLiteral("500") << QStringLiteral("--exit-after") << QStringLiteral("60000");
        else
            args << QStringLiteral("--exit-after") << QStringLiteral("6000");
        const HostRun run = host.run(args, 90000, env, true);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(verified, keys ? 1 : 0);
        // One token request and two campaign pages make three, so a single token has to serve both
        // pages.
        QCOMPARE(server.requests().size(), keys ? 3 : 0);
        // The only enabled campaign is on the second page, so a host that stopped after the first
        // would have none to report.
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("asa_attribution")).size(), keys ? 1 : 0);
        if (keys) {
            // Neither the key nor the token reaches the output.
            QVERIFY(!run.output.contains(key.bodyPieces()[1].toLatin1()));
            QVERIFY(!run.output.contains("tok-run"));
        }
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSearchAdsRun)
#include "tst_search_ads_run.moc"
