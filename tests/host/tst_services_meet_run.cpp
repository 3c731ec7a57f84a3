// Where two services meet in the running app: permissions, start-up reads,
// prompts waiting on each other, the device's region, connectivity, a sync
// before the main screen and a reminder push at a cold start. Each check runs
// the built host as a person would, over two starts on one data dir where
// the fault lies in what the second start remembers.
#include "runtime/testing/loopback_http_server.h"
#include "tests/lib/managers/firebase/firestore_fixture.h"
#include "tests/support/host_process.h"
#include "lib/utils/cache_helper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <algorithm>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// What every run here shares; a test's own settings go first and win.
QStringList common(const QString& tag)
{
    return {QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-sm-%1-%2").arg(tag).arg(QCoreApplication::applicationPid()),
            QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("prompt_delay=150"),
            QStringLiteral("--set"), QStringLiteral("calibration_choice=later")};
}

QJsonObject shell(const HostRun& run) { return run.state.value(QStringLiteral("shell")).toObject(); }

// Lines of one kind of system prompt.
int prompts(const HostRun& run, const QString& kind)
{
    int n = 0;
    for (const QJsonObject& p : run.ofType(QStringLiteral("permission_prompt")))
        n += p.value(QStringLiteral("kind")).toString() == kind;
    return n;
}

const char* kStoreReadTooEarly = "used before the store was opened";

// Position of the first line of that type whose fields hold these values; -1 when absent.
int firstLine(const HostRun& run, const QString& type, const QList<QPair<QString, QString>>& fields)
{
    for (int i = 0; i < run.events.size(); ++i) {
        const QJsonObject& e = run.events[i];
        bool all = e.value(QStringLiteral("type")).toString() == type;
        for (const auto& [key, value] : fields)
            all = all && e.value(key).toString() == value;
        if (all)
            return i;
    }
    return -1;
}

// Position of the first line of that type with that name or prompt kind; -1 when absent.
int lineOf(const HostRun& run, const QString& type, const QString& nameOrKind)
{
    const int byName = firstLine(run, type, {{QStringLiteral("name"), nameOrKind}});
    const int byKind = firstLine(run, type, {{QStringLiteral("kind"), nameOrKind}});
    return byName < 0 ? byKind : byKind < 0 ? byName : std::min(byName, byKind);
}

int screenLine(const HostRun& run, const QString& route)
{
    return firstLine(run, QStringLiteral("screen_view"), {{QStringLiteral("screen_name"), route}});
}

// A first start with these settings (and the shared ones), ended by the
// first events line that matches `exitOn` (or after `exitAfterMs`).
HostRun firstStartUntil(const QString& dir, const QString& tag, const QStringList& settings,
                        const QString& exitOn = QStringLiteral("screen_name=/home"), int exitAfterMs = 50000)
{
    return runHost(builtBinary(), dir,
                   sets(settings) + common(tag) +
                       QStringList{QStringLiteral("--exit-on"), exitOn, QStringLiteral("--exit-after"), QString::number(exitAfterMs)});
}

} // namespace

class TestServicesMeetRun : public QObject {
    Q_OBJECT
private slots:
    // One notification permission, asked once, and a tracking prompt where
    // consent needs no form; what the person decided and set holds on the
    // next start, and nothing reads the store before it is open.
    void decisionsAndSettingsHoldOverTwoStarts()
    {
        ZENVORO_HOST_CASE(host);
        const QStringList args = sets({QStringLiteral("tracking=ask"), QStringLiteral("consent=not_required"),
                                       QStringLiteral("notification_choice=allow")}) +
                                 common(QStringLiteral("a"));
        // Past the main screen's look at the notification permission, 5 s
        // after it shows.
        const QStringList pastTheLook{"--exit-on", "screen_name=/home", "--exit-linger", "6000", "--exit-after", "60000"};
        const HostRun first = host.run(args + pastTheLook, 90000);
        QVERIFY2(first.ok(), first.failure().constData());
        QVERIFY2(!first.output.contains(kStoreReadTooEarly), first.output.constData());
        QVERIFY(shell(first).value(QStringLiteral("isHomeMounted")).toBool());
        // The notification page asked; the main screen found the answer and
        // did not ask again. Consent needed no form, so tracking was asked.
        QCOMPARE(prompts(first, QStringLiteral("notifications")), 1);
        QCOMPARE(first.ofType(QStringLiteral("event"), QStringLiteral("att_dialogue_view")).size(), 1);
        QCOMPARE(prompts(first, QStringLiteral("tracking")), 1);

        // The person turns vibration off and leaves a new-feature mark used,
        // as the settings page stores them.
        {
            CacheHelper::setDataDirectory(host.filePath(QStringLiteral("data")));
            auto opened = CacheHelper::instance().initializeHive();
            QVERIFY(opened.isDone());
            CacheHelper::instance().changeVibration(false);
            CacheHelper::instance().setNewFeatureIndex(-1);
            CacheHelper::resetForTests();
        }

        const HostRun second = host.run(args + pastTheLook, 90000);
        QVERIFY2(second.ok(), second.failure().constData());
        QVERIFY2(!second.output.contains(kStoreReadTooEarly), second.output.constData());
        QVERIFY(shell(second).value(QStringLiteral("isHomeMounted")).toBool());
        QCOMPARE(second.ofType(QStringLiteral("permission_prompt")).size(), 0);
        QCOMPARE(second.ofType(QStringLiteral("event"), QStringLiteral("att_dialogue_view")).size(), 0);
        QCOMPARE(shell(second).value(QStringLiteral("vibrationOn")).toBool(true), false);
        QCOMPARE(shell(second).value(QStringLiteral("newFeatureIndex")).toInt(), -1);
    }

    // A first open with the onboarding interstitial switched on shows it
    // right after the notification page, then goes on to calibration and the
    // main screen, however the ad ends; switched off, it goes on at once.
    void firstOpenInterstitialAfterTheNotificationPage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("outcome"); // the SDK call that ends the ad, or empty: none shown
        QTest::newRow("shown and dismissed") << 1 << "fill" << "dismiss";
        QTest::newRow("fails to show") << 1 << "fill+show_fail" << "show_failed";
        QTest::newRow("switched off") << 0 << "fill" << "";
    }
    void firstOpenInterstitialAfterTheNotificationPage()
    {
        QFETCH(int, status);
        QFETCH(QString, script);
        QFETCH(QString, outcome);
        ZENVORO_HOST_CASE(host);
        const HostRun run = firstStartUntil(host.path(), QStringLiteral("f%1-%2").arg(status).arg(script.size()),
                                             {QStringLiteral("remote_values={\"first_open_splash_interstitial_status\":%1}").arg(status),
                                              QStringLiteral("ads_interstitial=") + script, QStringLiteral("tracking=denied"),
                                              QStringLiteral("notification_choice=not_now")});
        QVERIFY2(run.ok(), run.failure().constData());
        const int notificationPage = screenLine(run, QStringLiteral("/notification_permission"));
        const int calibration = screenLine(run, QStringLiteral("/calibrate"));
        const int home = screenLine(run, QStringLiteral("/home"));
        QVERIFY2(notificationPage >= 0 && calibration > notificationPage && home > calibration, run.output.constData());
        const int view = lineOf(run, QStringLiteral("event"), QStringLiteral("interstitial_view"));
        if (outcome.isEmpty()) {
            // Nothing full-screen between the notification page and calibration.
            const int shown = firstLine(run, QStringLiteral("ads"),
                                        {{QStringLiteral("call"), QStringLiteral("show")}, {QStringLiteral("kind"), QStringLiteral("interstitial")}});
            QVERIFY2(shown < 0 || shown > calibration, qPrintable(QStringLiteral("interstitial shown at %1").arg(shown)));
            QVERIFY(view < 0 || view > calibration);
            return;
        }
        const int ended = firstLine(run, QStringLiteral("ads"), {{QStringLiteral("call"), outcome}});
        QVERIFY2(ended > notificationPage && ended < calibration,
                 qPrintable(QStringLiteral("page %1, ad ended %2, calibration %3").arg(notificationPage).arg(ended).arg(calibration)));
        if (outcome == QLatin1String("dismiss")) {
            QVERIFY(view > notificationPage && view < ended);
            QVERIFY(lineOf(run, QStringLiteral("event"), QStringLiteral("interstitial_dismiss")) < calibration);
        } else {
            QVERIFY(view < 0 || view > calibration);
        }
    }

    // The host's backend acts in every run: how it answers start-up shows in
    // the start-up's backend step and in the tasks that need it, and the
    // first run reaches the main screen whatever it does.
    void backendAnswersAreSeenAndTheMainScreenFollows_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<qint64>("atLeastMs"); // the backend step's duration
        QTest::addColumn<bool>("ready");      // the tasks that need the backend ran
        QTest::newRow("ok") << "ok" << qint64(0) << true;
        QTest::newRow("delay") << "delay:2500" << qint64(2500) << true;
        QTest::newRow("fail") << "fail" << qint64(0) << false;
        QTest::newRow("hang") << "hang" << qint64(10000) << false;
    }
    void backendAnswersAreSeenAndTheMainScreenFollows()
    {
        QFETCH(QString, backend);
        QFETCH(qint64, atLeastMs);
        QFETCH(bool, ready);
        ZENVORO_HOST_CASE(host);
        const HostRun run = firstStartUntil(host.path(), QStringLiteral("g") + QString::fromLatin1(QTest::currentDataTag()),
                                             {QStringLiteral("backend=") + backend, QStringLiteral("tracking=denied")});
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY2(shell(run).value(QStringLiteral("isHomeMounted")).toBool(), run.output.constData());
        const QList<QJsonObject> step = run.ofType(QStringLiteral("trace"), QStringLiteral("init_firebase"));
        QCOMPARE(step.size(), 1);
        QVERIFY2(step[0].value(QStringLiteral("duration_ms")).toInteger() >= atLeastMs,
                 qPrintable(QStringLiteral("init_firebase took %1 ms").arg(step[0].value(QStringLiteral("duration_ms")).toInteger())));
        QCOMPARE(run.ofType(QStringLiteral("trace"), QStringLiteral("init_performance")).size(), ready ? 1 : 0);
        QCOMPARE(run.ofType(QStringLiteral("trace"), QStringLiteral("init_firestore_secondary")).size(), ready ? 1 : 0);
        QCOMPARE(run.output.contains("cloud backend set-up failed"), !ready);
    }

    // Events whose parameters have a defined order reach the analytics
    // platform in that order.
    void orderedParametersReachTheAnalyticsPlatformInOrder()
    {
        ZENVORO_HOST_CASE(host);
        // A promo push while the app is in front, the event's automatic offer
        // on the main screen, then a tap on a reminder push that opens AR.
        const HostRun run = firstStartUntil(host.path(), QStringLiteral("h"),
                                            {QStringLiteral("engage_fixture=demo"), QStringLiteral("tracking=denied"),
                                             QStringLiteral("notification_choice=not_now"),
                                             QStringLiteral("push_script=foreground@8000:type=promo;id=o2;push_campaign=summer,"
                                                            "warm@16000:type=istiwa_reminder;id=o3;push_campaign=spring")},
                                            QStringLiteral("name=ar_session_start"));
        QVERIFY2(run.ok(), run.failure().constData());
        const struct {
            const char* event;
            QStringList order;
        } table[] = {
            {"push_receive_fg", {"notification_type", "push_campaign", "open_recency"}},
            {"push_open", {"notification_type", "open_type", "push_campaign", "open_recency"}},
            {"iae_impression", {"event_id", "state", "revision", "event_key", "source"}},
            {"ar_entry_tapped", {"stream_id", "ar_tier"}},
            {"ar_session_start", {"stream_id", "ar_tier"}},
        };
        for (const auto& row : table) {
            const QList<QJsonObject> lines = run.ofType(QStringLiteral("event"), QString::fromLatin1(row.event));
            QVERIFY2(!lines.isEmpty(), row.event);
            QStringList order;
            for (const QJsonValue& k : lines.first().value(QStringLiteral("order")).toArray())
                order << k.toString();
            QVERIFY2(order == row.order, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.event), order.join(','))));
        }
    }

    // The in-app event's automatic offer waits while the main screen's
    // notification request is under way.
    void eventModalWaitsForTheNotificationPrompt()
    {
        ZENVORO_HOST_CASE(host);
        // The main screen's request is the only prompt; it stays up 3 s.
        const HostRun run = firstStartUntil(host.path(), QStringLiteral("b"),
                                            {QStringLiteral("engage_fixture=demo"), QStringLiteral("tracking=denied"),
                                             QStringLiteral("notification_choice=not_now"), QStringLiteral("prompt_delay=3000")},
                                            QStringLiteral("name=iae_impression"), 30000);
        QVERIFY2(run.ok(), run.failure().constData());
        const int prompt = lineOf(run, QStringLiteral("permission_prompt"), QStringLiteral("notifications"));
        const int impression = lineOf(run, QStringLiteral("event"), QStringLiteral("iae_impression"));
        QVERIFY2(prompt >= 0, run.output.constData());
        QVERIFY2(impression > prompt, qPrintable(QStringLiteral("impression at %1, prompt answered at %2").arg(impression).arg(prompt)));
    }

    // Event targeting and the push registration take the device's region,
    // not the region of the first language tag.
    void eventAndPushRegistrationFollowTheDeviceRegion()
    {
        ZENVORO_HOST_CASE(host);
        LoopbackHttpServer backend([](const HttpRequestRecord&) { return HttpAnswer::json("{}"); });
        QVERIFY(backend.start());
        const QString malaysiaOnly = QStringLiteral(
            "{\"in_app_event_meta\":{\"event_id\":\"my_only\",\"revision\":1,\"enabled\":true,"
            "\"targeting\":{\"countries\":[\"MY\"]},"
            "\"schedule\":{\"teaser_start\":\"2000-01-01T00:00:00Z\",\"end\":\"2100-01-01T00:00:00Z\"}},"
            "\"in_app_event_content\":{\"teaser\":{\"title\":\"Check\"}}}");
        const HostRun run = host.run(sets({QStringLiteral("remote_values=") + malaysiaOnly, QStringLiteral("languages=en"),
                                           QStringLiteral("region=TR"), QStringLiteral("tracking=denied"),
                                           QStringLiteral("notification_choice=not_now")}) +
                                         common(QStringLiteral("c")) +
                                         // The main screen's notification request comes 2 s after the event's offer.
                                         QStringList{"--exit-on", "kind=notifications", "--exit-after", "30000"},
                                     60000, {QStringLiteral("ZENVORO_PUSH_FUNCTIONS_URL=") + backend.baseUrl().toString()}, true);
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY(shell(run).value(QStringLiteral("isHomeMounted")).toBool());
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("iae_impression")).size(), 0);
        QVERIFY(!backend.requests().isEmpty());
        const QJsonObject body = QJsonDocument::fromJson(backend.requests().last().body).object();
        QCOMPARE(body.value(QStringLiteral("country")).toString(), QStringLiteral("TR"));
        QCOMPARE(body.value(QStringLiteral("locale")).toString(), QStringLiteral("en"));
    }

    // A slow first connectivity read that answers after a change does not
    // take the app back offline.
    void firstConnectivityReadAnsweringLateKeepsTheNewerState()
    {
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run(sets({QStringLiteral("network=none"), QStringLiteral("network_read_delay=7000"),
                                           QStringLiteral("network_script=wifi@5000"), QStringLiteral("tracking=denied")}) +
                                         common(QStringLiteral("d")) +
                                         QStringList{"--exit-after", "13000"});
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY2(run.output.contains("[sim] network: wifi"), run.output.constData());
        QCOMPARE(run.state.value(QStringLiteral("isOnline")).toBool(), true);
    }

    // A first start whose onboarding takes long: a remote-value sync that
    // changed the banner card and the in-app event meanwhile is applied when
    // the main screen mounts, and a reminder push that started the app opens
    // the AR page however late the main screen comes.
    void slowFirstStartKeepsSyncAndPush()
    {
        ZENVORO_HOST_CASE(host);
        const QString image = QStringLiteral("https://example.com/synced-banner.png");
        const QString banner = QStringLiteral("{\"image_link\":\"%1\",\"target_link\":\"https://example.com/x\",\"visibility\":true}").arg(image);
        const QString meta = QStringLiteral("{\"event_id\":\"synced_event\",\"revision\":2,\"enabled\":true,"
                                            "\"schedule\":{\"teaser_start\":\"2000-01-01T00:00:00Z\",\"end\":\"2100-01-01T00:00:00Z\"}}");
        auto leaf = [](const QString& v) {
            return QVariantMap{{QStringLiteral("ios"),
                                QVariantMap{{QStringLiteral("default"),
                                             QVariantMap{{QStringLiteral("default"), QVariantMap{{QStringLiteral("default"), v}}}}}}}};
        };
        const QDateTime updated(QDate(2025, 3, 1), QTime(8, 30), QTimeZone::utc());
        const QList<RemoteDoc> docs{{QStringLiteral("banner_card"), leaf(banner), updated},
                                    {QStringLiteral("in_app_event_meta"), leaf(meta), updated}};
        LoopbackHttpServer store([docs](const HttpRequestRecord& r) {
            if (!r.path.endsWith(QLatin1String("documents:runQuery")))
                return HttpAnswer::json("{}");
            QJsonArray out;
            for (const RemoteDoc& d : docs)
                out.append(QJsonObject{{QStringLiteral("document"), documentJson(QStringLiteral("test-project"), d)}});
            return HttpAnswer::json(QJsonDocument(out).toJson(QJsonDocument::Compact));
        });
        QVERIFY(store.start());
        const HostRun run = host.run(sets({QStringLiteral("firestore_base=") + store.baseUrl().toString(),
                                           QStringLiteral("push_cold=type=istiwa_reminder;id=c9"), QStringLiteral("tracking=denied"),
                                           // A person who takes 6 s over each first-run page.
                                           QStringLiteral("tap_delay=6000")}) +
                                         common(QStringLiteral("e")) +
                                         QStringList{"--exit-on", "name=screen_view_ar", "--exit-after", "40000"},
                                     60000,
                                     {QStringLiteral("ZENVORO_FIREBASE_PROJECT_ID=test-project"),
                                      QStringLiteral("ZENVORO_FIREBASE_API_KEY=test-key")},
                                     true);
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY2(!store.requests().isEmpty(), run.output.constData());
        const QJsonObject s = shell(run);
        QVERIFY(s.value(QStringLiteral("isHomeMounted")).toBool());
        QCOMPARE(s.value(QStringLiteral("currentIndex")).toInt(), 4);
        QCOMPARE(s.value(QStringLiteral("bannerCard")).toObject().value(QStringLiteral("image_link")).toString(), image);
        QCOMPARE(s.value(QStringLiteral("inAppEvent")).toObject().value(QStringLiteral("eventId")).toString(),
                 QStringLiteral("synced_event"));
    }
};

QTEST_GUILESS_MAIN(TestServicesMeetRun)
#include "tst_services_meet_run.moc"
