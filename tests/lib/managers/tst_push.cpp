// Push messages in every app state, the opt-in tracking and the token
// registration against a loopback server.
#include "lib/managers/notification_service.h"
#include "lib/managers/push_optin_manager.h"
#include "lib/managers/push_token_registrar.h"
#include "lib/utils/cache_helper.h"
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/test_support.h"
#include "tests/support/analytics_fakes.h"
#include "tests/support/engage_fakes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

class CountingTarget : public PushRouteTarget {
public:
    // Counts routings separately from the push_open events, since a repeated tap is routed again
    // but not counted again.
    int arOpens = 0;
    void openArFromPushNotification() override { ++arOpens; }
};

PushMessage msg(const QString& id, QMap<QString, QString> data)
{
    return PushMessage{id, std::move(data)};
}

struct PushFixture : AnalyticsFixture {
    FakePush push;
    FakeAttestation cloud;
    LoopbackHttpServer server;
    // Answer code of the server, read at every request, so a test can change it halfway.
    int status = 200;
    // The fixture keeps its own reference, so the target outlives the test body and its count can
    // be read at any time.
    std::shared_ptr<CountingTarget> target = std::make_shared<CountingTarget>();

    PushFixture()
    {
        host.provide<PushMessagingPlatform>(&push);
        host.provide<CloudPlatform>(&cloud);
        // Clears the singletons before the target and the endpoint are set below; a later reset
        // could take both away again.
        resetAll();
        server.setHandler([this](const HttpRequestRecord&) { return HttpAnswer::json("{}", status); });
        // Started before baseUrl() is read, so that the endpoint is built from a server that is
        // already listening.
        server.start();
        NotificationService::instance().setRouteTarget(target);
        PushTokenRegistrar::instance().setEndpointForTests(QUrl(server.baseUrl().toString() + QStringLiteral("/registerPushToken")));
    }
    // The destructor body runs before the members are destroyed, so the singletons are reset while
    // the fakes and the server still exist.
    ~PushFixture() { resetAll(); }
    static void resetAll()
    {
        NotificationService::resetForTests();
        PushOptinManager::resetForTests();
        PushTokenRegistrar::resetForTests();
    }
    // Call this only after a request has arrived, since last() needs a non-empty list.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(server.requests().last().body).object(); }
    // True means that the attempt ended, not that anything was sent. Skipped and failed attempts
    // end normally too, so the tests check sent() as well.
    bool registerNow(const QString& reason, bool force = false, std::optional<QString> previous = std::nullopt)
    {
        return waitFor(PushTokenRegistrar::instance().registerToken(reason, force, previous));
    }
    int sent() const { return int(server.requests().size()); }
    // The property can be set several times in one run, so the last value wins. An empty string
    // means that it was not set at all.
    QString optin() const
    {
        QString v;
        for (const auto& [name, value] : analytics.userProperties)
            if (name == QLatin1String("push_optin"))
                v = value;
        return v;
    }
};

} // namespace

class TestPush : public QObject {
    Q_OBJECT
private slots:
    // --- messages -----------------------------------------------------------

    void notificationType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("showOffer");
        QTest::addColumn<QString>("derived");
        // An explicit type is taken as it is; showOffer matters only when there is no type, and
        // then only the exact text "1" makes a promo.
        QTest::newRow("type wins") << "istiwa_reminder" << "1" << "istiwa_reminder";
        QTest::newRow("offer") << "" << "1" << "promo";
        QTest::newRow("offer must be 1") << "" << "true" << "general";
        QTest::newRow("nothing") << "" << "" << "general";
    }
    void notificationType()
    {
        QFETCH(QString, type);
        QFETCH(QString, showOffer);
        QFETCH(QString, derived);
        QMap<QString, QString> data;
        // An empty cell leaves the key out of the message, so these rows test absent keys and not
        // empty values.
        if (!type.isEmpty())
            data.insert(QStringLiteral("type"), type);
        if (!showOffer.isEmpty())
            data.insert(QStringLiteral("showOffer"), showOffer);
        QCOMPARE(NotificationService::notificationType(msg({}, data)), derived);
    }

    void coldStartCountsOnceAndRoutesTheReminder()
    {
        PushFixture f;
        // The message that launched the app is waiting before init() runs, which is what makes the
        // opening "cold" instead of "warm".
        f.push.initial = msg(QStringLiteral("m1"), {{QStringLiteral("type"), QStringLiteral("istiwa_reminder")},
                                                     {QStringLiteral("push_campaign"), QStringLiteral("qday")}});
        QVERIFY(waitFor(NotificationService::instance().init()));
        QCOMPARE(f.analytics.eventNames().count(QStringLiteral("push_open")), 1);
        const auto open = f.analytics.events[f.analytics.eventNames().indexOf(QStringLiteral("push_open"))].params;
        QCOMPARE(open.value(QStringLiteral("open_type")).toString(), QStringLiteral("cold"));
        QCOMPARE(open.value(QStringLiteral("notification_type")).toString(), QStringLiteral("istiwa_reminder"));
        QCOMPARE(open.value(QStringLiteral("push_campaign")).toString(), QStringLiteral("qday"));
        QCOMPARE(open.value(QStringLiteral("open_recency")).toString(), QStringLiteral("unknown"));
        QCOMPARE(f.target->arOpens, 1);
        QCOMPARE(f.push.presentation, std::optional(false)); // nothing shown by the system in front

        // The platform reports the same message again as a tap: not counted, routed again.
        f.push.opened.add(f.push.initial.value_or(msg(QStringLiteral("m1"), {{QStringLiteral("type"), QStringLiteral("istiwa_reminder")}})));
        // Counting and routing part ways here: m1 is the id counted last, so push_open stays at 1,
        // while the reminder still opens its screen and arOpens goes from 1 to 2.
        QCOMPARE(f.analytics.eventNames().count(QStringLiteral("push_open")), 1);
        QCOMPARE(f.target->arOpens, 2);
    }

    void warmTapsAndForegroundMessages()
    {
        PushFixture f;
        QVERIFY(waitFor(NotificationService::instance().init()));
        // Without a launch message init() routes nothing, so the counts below come from the taps
        // alone.
        QCOMPARE(f.target->arOpens, 0);
        const PushMessage reminder = msg(QStringLiteral("w1"), {{QStringLiteral("type"), QStringLiteral("istiwa_reminder")},
                                                                 {QStringLiteral("push_campaign"), QString()}});
        f.push.opened.add(reminder);
        f.push.opened.add(reminder); // the same id twice: one count, two routings
        QCOMPARE(f.analytics.eventNames().count(QStringLiteral("push_open")), 1);
        QCOMPARE(f.target->arOpens, 2);
        // The second tap added no event, so the last one in the list is still the opening from the
        // first tap.
        const auto open = f.analytics.events.last().params;
        QCOMPARE(open.value(QStringLiteral("open_type")).toString(), QStringLiteral("warm"));
        QVERIFY(!open.contains(QStringLiteral("push_campaign"))); // empty campaign left out

        // Without an id every report counts; other types are not routed.
        const PushMessage noId = msg({}, {{QStringLiteral("showOffer"), QStringLiteral("1")}});
        f.push.opened.add(noId);
        f.push.opened.add(noId);
        // An absent id cannot match the remembered one, so both taps count and 1 becomes 3. Their
        // derived type is promo, which leaves arOpens at 2.
        QCOMPARE(f.analytics.eventNames().count(QStringLiteral("push_open")), 3);
        QCOMPARE(f.target->arOpens, 2);

        // In the foreground: reported, never opened.
        f.push.foreground.add(msg(QStringLiteral("f1"), {{QStringLiteral("type"), QStringLiteral("istiwa_reminder")}}));
        // Arrival in front has its own event name and leaves arOpens at 2, although the type is
        // the one that a tap would route.
        QCOMPARE(f.analytics.eventNames().count(QStringLiteral("push_receive_fg")), 1);
        QCOMPARE(f.analytics.events.last().params.value(QStringLiteral("notification_type")).toString(), QStringLiteral("istiwa_reminder"));
        QCOMPARE(f.target->arOpens, 2);
    }

    void alternatingIdsAreEachCounted()
    {
        PushFixture f;
        QVERIFY(waitFor(NotificationService::instance().init()));
        // m1 is counted, m2 replaces it as the remembered id, and so the second m1 looks new
        // again. The guard covers only repeats that follow each other directly.
        for (const char* id : {"m1", "m2", "m1"})
            f.push.opened.add(msg(QString::fromLatin1(id), {}));
        QCOMPARE(f.analytics.eventNames().count(QStringLiteral("push_open")), 3); // only the last id is kept
    }

    void aFailingStepDoesNotEndTheSetUp_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("cold-start message") << "initial";
        QTest::newRow("presentation options") << "presentation";
        QTest::newRow("notification settings") << "settings";
    }
    void aFailingStepDoesNotEndTheSetUp()
    {
        QFETCH(QString, failing);
        PushFixture f;
        // One step fails per row; the other two flags are set to false by the same comparison.
        f.push.initialFails = failing == QLatin1String("initial");
        f.push.presentationFails = failing == QLatin1String("presentation");
        f.push.settingsFail = failing == QLatin1String("settings");
        // With authorisation given, an opt-in of "true" shows that the tracking step really ran
        // after the failure.
        f.push.auth = PushAuthorization::authorized;
        auto t = NotificationService::instance().init();
        QVERIFY(waitFor(t));
        // The failure stays inside init(): the task ends without an error and the service still
        // counts as initialised.
        QVERIFY(!t.hasError());
        QVERIFY(NotificationService::instance().isInitialized());
        // Listeners, opt-in tracking and registration all still ran.
        f.push.opened.add(msg(QStringLiteral("x"), {{QStringLiteral("type"), QStringLiteral("istiwa_reminder")}}));
        QCOMPARE(f.target->arOpens, 1);
        // Unreadable settings give no authorisation to derive the property from, so it is not
        // compared in that row.
        if (failing != QLatin1String("settings"))
            QCOMPARE(f.optin(), QStringLiteral("true"));
        // The request may arrive after init() has finished, hence the wait of up to three seconds.
        // Failing settings expect no request at all, the other two rows exactly one.
        QVERIFY(QTest::qWaitFor([&] { return f.sent() == (failing == QLatin1String("settings") ? 0 : 1); }, 3000));
    }

    // --- opt-in -------------------------------------------------------------

    void optinFollowsAuthorisation_data()
    {
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("property");
        QTest::newRow("authorized") << int(PushAuthorization::authorized) << "true";
        // Provisional is not an opt-in here, although a direct notification request treats the
        // same status as a grant.
        QTest::newRow("provisional") << int(PushAuthorization::provisional) << "false";
        QTest::newRow("denied") << int(PushAuthorization::denied) << "false";
        QTest::newRow("not determined") << int(PushAuthorization::notDetermined) << "false";
    }
    void optinFollowsAuthorisation()
    {
        QFETCH(int, auth);
        QFETCH(QString, property);
        PushFixture f;
        f.push.auth = PushAuthorization(auth);
        QVERIFY(waitFor(PushOptinManager::instance().init()));
        QCOMPARE(f.optin(), property);
    }

    void resumeSyncsOptinAndRegisters()
    {
        PushFixture f;
        f.push.auth = PushAuthorization::denied;
        QVERIFY(waitFor(PushOptinManager::instance().init()));
        // This first record is sent while notifications are denied, which gives the later one
        // something to differ from.
        QVERIFY(f.registerNow(QStringLiteral("app_open")));
        QCOMPARE(f.sent(), 1);
        // The user allows notifications in the system settings and comes back.
        f.push.auth = PushAuthorization::authorized;
        // Goes through the background first, as a real trip to the system settings does, and then
        // returns to the front.
        f.lifecycle.controller.add(AppLifecycleState::Paused);
        f.lifecycle.controller.add(AppLifecycleState::Resumed);
        // No time passes and nothing is forced, so the opt-in going from false to true is what
        // makes a second send due. A lifecycle event hands back no task to wait on, so the request
        // count is polled.
        QVERIFY(QTest::qWaitFor([&] { return f.sent() == 2; }, 3000));
        QCOMPARE(f.optin(), QStringLiteral("true"));
        QCOMPARE(f.lastBody().value(QStringLiteral("pushOptIn")).toBool(), true);
    }

    // --- registration ---------------------------------------------------------

    void firstSendCarriesTheRecordAndTheAttestation()
    {
        PushFixture f;
        f.push.auth = PushAuthorization::provisional;
        LogCapture log;
        QVERIFY(f.registerNow(QStringLiteral("app_open")));
        QCOMPARE(f.sent(), 1);
        const HttpRequestRecord& r = f.server.requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/registerPushToken"));
        QCOMPARE(r.headers.value("x-firebase-appcheck"), QByteArray("attest-secret-9"));
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = f.lastBody();
        QCOMPARE(body.value(QStringLiteral("token")).toString(), QStringLiteral("push-token-1"));
        // Nothing has been sent before, so there is no earlier token to report.
        QVERIFY(!body.contains(QStringLiteral("previousToken")));
        QCOMPARE(body.value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
        QCOMPARE(body.value(QStringLiteral("appVersion")).toString(), QStringLiteral("3.4.0"));
        QCOMPARE(body.value(QStringLiteral("locale")).toString(), QStringLiteral("en"));
        // The device's region (TR), not the region of its language tag (en-US).
        QCOMPARE(body.value(QStringLiteral("country")).toString(), QStringLiteral("TR"));
        QCOMPARE(body.value(QStringLiteral("timezone")).toString(), QStringLiteral("Europe/Istanbul"));
        QCOMPARE(body.value(QStringLiteral("pushOptIn")).toBool(), false); // provisional is not opted in
        QCOMPARE(body.value(QStringLiteral("deviceModel")).toString(), QStringLiteral("iPhone14,5"));
        // A random install id, stable across calls, never the vendor id.
        const QString user = body.value(QStringLiteral("customerUserId")).toString();
        // QUuid::fromString returns a null id for text it cannot parse, so this proves a
        // well-formed UUID.
        QVERIFY(!QUuid::fromString(user).isNull());
        QCOMPARE(PushTokenRegistrar::customerUserId(), user);
        QVERIFY(user != QStringLiteral("vendor"));
        // Stored: signature, time and token.
        CacheHelper& store = CacheHelper::instance();
        // The stored signature must equal one computed from the body as sent. Later attempts are
        // compared with it, and a difference between the two would cause needless sends.
        QCOMPARE(store.pushTokenLastSignature(), std::optional(PushTokenRegistrar::signature(body)));
        QCOMPARE(store.pushTokenLastSent(), std::optional(QStringLiteral("push-token-1")));
        QVERIFY(store.pushTokenLastSentAt());
        // No token reaches a log line.
        for (const QString& line : log.lines) {
            // Every captured line is searched for both tokens, and a failing line is printed to
            // show where it leaked.
            QVERIFY2(!line.contains(QStringLiteral("push-token-1")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("attest-secret-9")), qPrintable(line));
        }
    }

    void resendRule()
    {
        PushFixture f;
        QVERIFY(f.registerNow(QStringLiteral("app_open")));
        QVERIFY(f.registerNow(QStringLiteral("app_open")));
        QCOMPARE(f.sent(), 1); // nothing changed within a day
        // One second short of a day, 86,399 seconds after the send, the record still counts as
        // fresh. The next second makes it exactly 24 hours, which already counts as passed.
        f.clock.clock.advance((24 * 3600 - 1) * 1000LL);
        QVERIFY(f.registerNow(QStringLiteral("resume")));
        QCOMPARE(f.sent(), 1);
        f.clock.clock.advance(1000);
        QVERIFY(f.registerNow(QStringLiteral("resume")));
        QCOMPARE(f.sent(), 2); // 24 h passed
        // The previous send restarted the day and the record is unchanged, so only the force flag
        // can explain this request.
        QVERIFY(f.registerNow(QStringLiteral("permission_granted"), true));
        QCOMPARE(f.sent(), 3); // forced
        // The override turns the locale from "en" into "tr". With no force and no time passed,
        // that change alone triggers the send.
        CacheHelper::instance().write(QStringLiteral("languageOverride"), QStringLiteral("tr"));
        QVERIFY(f.registerNow(QStringLiteral("language_changed")));
        QCOMPARE(f.sent(), 4); // the signature changed
        QCOMPARE(f.lastBody().value(QStringLiteral("locale")).toString(), QStringLiteral("tr"));
    }

    void resendAcrossDaylightSavingAndClockChanges()
    {
        PushFixture f;
        // Sent at 01:30 local on the night clocks go back (Europe/Berlin, 27 Oct 2024).
        const QTimeZone berlin("Europe/Berlin");
        f.clock.clock.setTimeZone(berlin);
        // At 01:30 the clocks have not yet gone back, so this moment still has the summer offset
        // of +02:00.
        f.clock.clock.setNow(QDateTime(QDate(2024, 10, 27), QTime(1, 30), berlin));
        QVERIFY(f.registerNow(QStringLiteral("app_open")));
        // The offset is stored with the time, which keeps the exact moment known after the zone or
        // its offset changes.
        QVERIFY(CacheHelper::instance().read(QStringLiteral("pushTokenLastSentAt")).toString().endsWith(QStringLiteral("+02:00")));
        // 23 h later by the wall clock of the local day is 24 h in UTC: sends.
        f.clock.clock.advance(24 * 3600 * 1000LL);
        // The local clock now reads 00:30 at +01:00 on 28 October. Comparing wall times would give
        // 23 hours and skip the send, but the two moments are 24 hours apart.
        QVERIFY(f.registerNow(QStringLiteral("resume")));
        QCOMPARE(f.sent(), 2);
        // A change of time zone alone does not make a day pass.
        f.clock.clock.setTimeZone(QTimeZone("Asia/Tokyo"));
        f.clock.clock.advance(3600 * 1000LL);
        // The wall clock has jumped ahead to 09:30 in Tokyo, yet only one real hour has passed
        // since the last send.
        QVERIFY(f.registerNow(QStringLiteral("resume")));
        QCOMPARE(f.sent(), 2);
        // A time stored in the future (the clock was set back) counts as absent.
        f.clock.clock.setNow(f.clock.clock.now().addDays(-3));
        QVERIFY(f.registerNow(QStringLiteral("resume")));
        QCOMPARE(f.sent(), 3);
    }

    void tokenRotation()
    {
        PushFixture f;
        QVERIFY(waitFor(PushTokenRegistrar::instance().init()));
        QCOMPARE(f.sent(), 1);
        // The same token again: forced, no previousToken.
        f.push.refresh.add(QStringLiteral("push-token-1"));
        // Neither the token nor the time has changed, so a refresh event sends even when the
        // ordinary rule would skip.
        QVERIFY(QTest::qWaitFor([&] { return f.sent() == 2; }, 3000));
        QVERIFY(!f.lastBody().contains(QStringLiteral("previousToken")));
        // A new token: previousToken carries the stored one; the signature leaves it out.
        f.push.currentToken = QStringLiteral("push-token-2");
        f.push.refresh.add(QStringLiteral("push-token-2"));
        QVERIFY(QTest::qWaitFor([&] { return f.sent() == 3; }, 3000));
        const QJsonObject body = f.lastBody();
        QCOMPARE(body.value(QStringLiteral("previousToken")).toString(), QStringLiteral("push-token-1"));
        // With previousToken in the signature, the next ordinary record, which lacks that field,
        // would look changed and be sent again for nothing.
        QVERIFY(!PushTokenRegistrar::signature(body).contains(QStringLiteral("previousToken")));
        // The token is stored only after the server has accepted it, so the request can be visible
        // here a moment before the store is updated.
        QVERIFY(QTest::qWaitFor([] { return CacheHelper::instance().pushTokenLastSent() == QStringLiteral("push-token-2"); }, 3000));
    }

    void failuresStoreNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("server error") << "500";
        // 201 lies in the HTTP success range but still counts as a failure here.
        QTest::newRow("created is not accepted") << "201";
        QTest::newRow("attestation fails") << "attest_fail";
        QTest::newRow("no attestation token") << "attest_none";
        QTest::newRow("no push token") << "no_token";
        QTest::newRow("empty push token") << "empty_token";
    }
    void failuresStoreNothing()
    {
        QFETCH(QString, failure);
        PushFixture f;
        if (failure == QLatin1String("500") || failure == QLatin1String("201"))
            f.status = failure.toInt();
        if (failure == QLatin1String("attest_fail"))
            f.cloud.mode = FakeAttestation::Mode::Fail;
        if (failure == QLatin1String("attest_none"))
            f.cloud.mode = FakeAttestation::Mode::None;
        if (failure == QLatin1String("no_token"))
            f.push.currentToken.reset();
        // A present but empty token, unlike the absent one above; both must stop the attempt
        // before it reaches the server.
        if (failure == QLatin1String("empty_token"))
            f.push.currentToken = QString();
        // Called directly instead of through registerNow() because the task itself is needed to
        // check that it carries no error.
        auto t = PushTokenRegistrar::instance().registerToken(QStringLiteral("app_open"));
        QVERIFY(waitFor(t));
        QVERIFY(!t.hasError());
        // The two status codes are answers to a request that did arrive. The other four faults end
        // the attempt earlier, so the server sees nothing.
        const bool reachesServer = failure == QLatin1String("500") || failure == QLatin1String("201");
        QCOMPARE(f.sent(), reachesServer ? 1 : 0);
        // An empty store is what makes the retry possible: a saved signature and time would make
        // the next attempt look like an unchanged repeat and skip it.
        QVERIFY(!CacheHelper::instance().pushTokenLastSignature());
        QVERIFY(!CacheHelper::instance().pushTokenLastSentAt());
        // The next trigger tries again once the fault is gone.
        f.status = 200;
        f.cloud.mode = FakeAttestation::Mode::Value;
        f.push.currentToken = QStringLiteral("push-token-1");
        QVERIFY(f.registerNow(QStringLiteral("resume")));
        // The retry adds one request to the total: 1 becomes 2 for the server faults, and 0
        // becomes 1 for the rest.
        QCOMPARE(f.sent(), reachesServer ? 2 : 1);
        QVERIFY(CacheHelper::instance().pushTokenLastSignature());
    }

    void unreachableServerEndsTheAttempt()
    {
        PushFixture f;
        // The endpoint was set in the fixture and now points at a port where nobody answers, so
        // the connection itself fails. That must end the task without an error and without storing
        // a signature.
        f.server.stop();
        auto t = PushTokenRegistrar::instance().registerToken(QStringLiteral("app_open"));
        QVERIFY(waitFor(t));
        QVERIFY(!t.hasError());
        QVERIFY(!CacheHelper::instance().pushTokenLastSignature());
    }

    void localeAndCountry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("country"); // "" for null
        QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << "en" << "US";
        // The script part is passed over: from zh_Hans_CN come "zh" and "CN", and "Hans" is not
        // taken for a country.
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN" << "zh" << "CN";
        QTest::newRow("zh_Hans_MY") << "zh_Hans_MY" << "zh" << "MY";
        QTest::newRow("sr-Latn-RS") << "sr-Latn-RS" << "sr" << "RS";
        // The country is read from before the @, so the modifier "latin" does not end up in it.
        QTest::newRow("sr_RS@latin") << "sr_RS@latin" << "sr" << "RS";
        // 419 is a numeric region and not a two-letter country, so the country is null.
        QTest::newRow("es_419") << "es_419" << "es" << "";
        QTest::newRow("en") << "en" << "en" << "";
        QTest::newRow("C falls back") << "C" << "en" << "";
    }
    void localeAndCountry()
    {
        QFETCH(QString, name);
        QFETCH(QString, locale);
        QFETCH(QString, country);
        PushFixture f;
        QCOMPARE(PushTokenRegistrar::activeLocale(name), locale);
        // Turns a null country into an empty string so that it can be compared with the empty
        // cells in the table.
        QCOMPARE(PushTokenRegistrar::deviceCountryCode(name).value_or(QString()), country);
    }

    void signatureIsSortedAndCompact()
    {
        QJsonObject o{{QStringLiteral("token"), QStringLiteral("t")},
                      {QStringLiteral("previousToken"), QStringLiteral("p")},
                      {QStringLiteral("country"), QJsonValue::Null},
                      {QStringLiteral("appVersion"), QStringLiteral("1")}};
        // The keys come out in alphabetical order and without spaces, so equal records give equal
        // text. previousToken is dropped, while the null country stays, so gaining or losing a
        // country changes the signature.
        QCOMPARE(PushTokenRegistrar::signature(o), QStringLiteral("{\"appVersion\":\"1\",\"country\":null,\"token\":\"t\"}"));
    }
};

// Runs without a GUI but with a QCoreApplication, whose event loop the loopback server and the
// waits depend on.
QTEST_GUILESS_MAIN(TestPush)
#include "tst_push.moc"
