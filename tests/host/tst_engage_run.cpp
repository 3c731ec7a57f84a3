// Engagement in the running app: the version gate in the splash, push
// messages from each app state with their token registered at a loopback
// backend, and the notification page.
#include "runtime/testing/loopback_http_server.h"
#include "tests/support/host_process.h"

#include <QImage>
#include <QJsonArray>
#include <QTest>

using namespace zenvoro::testing;

namespace {
QStringList routesOf(const HostRun& run)
{
    QStringList out;
    for (const QJsonValue& v : run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("routes")).toArray())
        out << v.toString();
    return out;
}
int pageOf(const HostRun& run) { return run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("currentIndex")).toInt(-1); }
} // namespace

class TestEngageRun : public QObject {
    Q_OBJECT
private slots:
    void versionGateInTheSplash_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("home");
        QTest::newRow("force holds the splash")
            << "{\"force_update_enabled\":true,\"min_required_version_ios\":\"9.0\"}" << "force_update_shown" << false;
        QTest::newRow("soft waits over the splash")
            << "{\"force_update_enabled\":true,\"min_recommended_version_ios\":\"9.0\"}" << "soft_update_shown" << false;
        QTest::newRow("kill switch off") << "{\"force_update_enabled\":false,\"min_required_version_ios\":\"9.0\"}"
                                         << "update_gate_skipped" << true;
    }
    void versionGateInTheSplash()
    {
        QFETCH(QString, remote);
        QFETCH(QString, event);
        QFETCH(bool, home);
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("remote_values=") + remote,
                                      QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-eg-%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("prompt_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"), QStringLiteral("--exit-on"), QStringLiteral("name=") + event,
                                      QStringLiteral("--exit-on"), home ? QStringLiteral("type=screen_view,screen_name=/home") : QStringLiteral("type=screen_view,screen_name=/update_gate"),
                                      QStringLiteral("--exit-linger"), QStringLiteral("1000"), QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.ofType(QStringLiteral("event"), event).size(), 1);
        const QStringList routes = routesOf(run);
        QCOMPARE(routes.contains(QStringLiteral("/home")), home);
        QCOMPARE(routes.contains(QStringLiteral("/update_gate")), !home);
    }

    void pushOpensTheArPageFromEachState_data()
    {
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("openType");
        QTest::newRow("cold start") << QStringList{QStringLiteral("push_cold=type=istiwa_reminder;id=c1")} << "cold";
        // A person who takes 6 s over each first-run page: the main screen
        // comes long after the tap, and the AR page still opens then.
        QTest::newRow("slow cold start")
            << QStringList{QStringLiteral("push_cold=type=istiwa_reminder;id=c2"), QStringLiteral("tap_delay=6000")} << "cold";
        QTest::newRow("warm, in the background")
            << QStringList{QStringLiteral("lifecycle=pause@2500,resume@3000"),
                           QStringLiteral("push_script=warm@3000:type=istiwa_reminder;id=w1")} << "warm";
        QTest::newRow("warm, in front") << QStringList{QStringLiteral("push_script=warm@3000:type=istiwa_reminder;id=w2")} << "warm";
    }
    void pushOpensTheArPageFromEachState()
    {
        QFETCH(QStringList, sets);
        QFETCH(QString, openType);
        ZENVORO_HOST_CASE(host);
        LoopbackHttpServer backend([](const HttpRequestRecord&) { return HttpAnswer::json("{}"); });
        QVERIFY(backend.start());
        QStringList args{QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-ep-%1").arg(QCoreApplication::applicationPid()),
                         QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("prompt_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                         // the AR page opens once the main screen is up; the run ends a
                         // while after, the token registered by then
                         QStringLiteral("--exit-on"), QStringLiteral("name=push_open"), QStringLiteral("--exit-on"),
                         QStringLiteral("name=screen_view_ar"), QStringLiteral("--exit-linger"), QStringLiteral("1500"),
                         QStringLiteral("--exit-after"), QStringLiteral("60000")};
        // The row's settings go first: the first of a name wins.
        const HostRun run = host.run(zenvoro::testing::sets(sets) + args, 90000,
                                     {QStringLiteral("ZENVORO_PUSH_FUNCTIONS_URL=") + backend.baseUrl().toString()}, true);
        QVERIFY2(run.ok(), run.failure().constData());
        const auto opens = run.ofType(QStringLiteral("event"), QStringLiteral("push_open"));
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens.first().value(QStringLiteral("params")).toObject().value(QStringLiteral("open_type")).toString(), openType);
        QCOMPARE(pageOf(run), 4);
        // The token was registered, and no token reaches the events file.
        QVERIFY(!backend.requests().isEmpty());
        const QByteArray token = QJsonDocument::fromJson(backend.requests().first().body).object().value(QStringLiteral("token")).toString().toUtf8();
        QVERIFY(!token.isEmpty());
        QFile events(host.path() + QStringLiteral("/events.jsonl"));
        QVERIFY(events.open(QIODevice::ReadOnly));
        QVERIFY(!events.readAll().contains(token));
    }

    void quickActionAndInAppEventInTheRunningApp()
    {
        ZENVORO_HOST_CASE(host);
        const QString remote = QStringLiteral(
            "{\"in_app_event_meta\":{\"event_id\":\"run_check\",\"revision\":1,\"enabled\":true,"
            "\"schedule\":{\"teaser_start\":\"2000-01-01T00:00:00Z\",\"end\":\"2100-01-01T00:00:00Z\"}},"
            "\"in_app_event_content\":{\"teaser\":{\"title\":\"Check\"}}}");
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("remote_values=") + remote,
                                      QStringLiteral("--set"), QStringLiteral("quick_action=quickactions_rate"),
                                      QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-eq-%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                                      QStringLiteral("prompt_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                      QStringLiteral("--set"), QStringLiteral("tracking=denied"),
                                      // The offer waits for the main screen's notification check,
                                      // 5 s in; the run ends a second after both reports.
                                      QStringLiteral("--exit-on"), QStringLiteral("name=quickactions_rate"), QStringLiteral("--exit-on"),
                                      QStringLiteral("name=iae_impression"), QStringLiteral("--exit-linger"), QStringLiteral("1000"),
                                      QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        // The rate action ran the settings row's flow (its event and its
        // waiting dialog), asked for the review sheet once, then sent its event.
        QCOMPARE(run.ofType(QStringLiteral("review_requested")).size(), 1);
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("rate_us")).size(), 1);
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("quickactions_rate")).size(), 1);
        QCOMPARE(run.state.value(QStringLiteral("myApp")).toObject().value(QStringLiteral("waitingDialogsShown")).toInt(), 1);
        QCOMPARE(run.state.value(QStringLiteral("quickActions")).toArray().size(), 2);
        // The event modal was offered on the map page.
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("iae_impression")).size(), 1);
    }

    // The feedback action composes the settings row's mail: subject with the
    // version and device, body with the ids.
    void quickActionFeedbackComposesTheSettingsMail()
    {
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("quick_action=quickactions_feedback"),
                                      QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-eqf-%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                                      QStringLiteral("prompt_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                      QStringLiteral("--exit-on"), QStringLiteral("type=mail"), QStringLiteral("--exit-after"),
                                      QStringLiteral("20000")});
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("quickactions_feedback")).size(), 1);
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("feedback")).size(), 1);
        const auto mails = run.ofType(QStringLiteral("mail"));
        QCOMPARE(mails.size(), 1);
        QVERIFY2(mails.first().value(QStringLiteral("subject")).toString().contains(QLatin1String(" - Device: ")),
                 qPrintable(mails.first().value(QStringLiteral("subject")).toString()));
        QVERIFY(mails.first().value(QStringLiteral("body")).toString().contains(QLatin1String("Device ID: ")));
    }

    void notificationPageAllowRegisters()
    {
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("route=/notification_permission"),
                                      QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-en-%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("prompt_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"), QStringLiteral("--exit-after"), QStringLiteral("7500")});
        QVERIFY2(run.ok(), run.failure().constData());
        const QStringList routes = routesOf(run);
        QVERIFY2(!routes.isEmpty() && routes.last() == QStringLiteral("/notification_permission"), qPrintable(routes.join(QLatin1Char(' '))));
        // A fresh data dir: the first run's onboarding showed the page once before.
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("push_prompt_shown")).size(), 2);
    }

    // The tour's fixture: the event offered on the map with its picture from
    // the loopback service, the event button's state and the banner card.
    void loopbackFixtureShowsEventAndBanner()
    {
        ZENVORO_HOST_CASE(host);
        const QString shot = host.filePath(QStringLiteral("modal.png"));
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("engage_fixture=demo"), QStringLiteral("--set"),
                                      QStringLiteral("watch_socket=zenvoro-ef-%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                                      QStringLiteral("prompt_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                      QStringLiteral("--set"), QStringLiteral("tracking=denied"),
                                      QStringLiteral("--set"), QStringLiteral("items=inAppEventCard,inAppEventHeader"),
                                      // The offer waits for the main screen's notification check,
                                      // 5 s in; the picture is taken once the modal has opened and
                                      // its picture has had time to come from the loopback service.
                                      QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-on"), QStringLiteral("name=iae_impression"),
                                      QStringLiteral("--screenshot-linger"), QStringLiteral("2000"), QStringLiteral("--exit-on"),
                                      QStringLiteral("name=iae_impression"), QStringLiteral("--exit-linger"), QStringLiteral("2500"),
                                      QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("iae_impression")).size(), 1);
        const QJsonObject engage = run.state.value(QStringLiteral("engage")).toObject();
        QVERIFY(engage.value(QStringLiteral("eventDisplayable")).toBool());
        QVERIFY(engage.value(QStringLiteral("eventModalOpen")).toBool());
        QVERIFY(engage.value(QStringLiteral("bannerCardVisible")).toBool());
        QVERIFY(engage.value(QStringLiteral("bannerImage")).toString().startsWith(QLatin1String("http://127.0.0.1:")));
        // The modal's picture arrived: the middle of the card is the served
        // night sky, not the white card.
        const QImage img(shot);
        QVERIFY(!img.isNull());
        const QColor c = img.pixelColor(img.width() / 2, img.height() / 3);
        QVERIFY2(c.blue() > c.red() || c.lightness() < 200, qPrintable(c.name()));
        // The card is laid out at the screen's scale (360 of the design
        // frame's 1792 high, at most 760 of its 828 wide), also though the
        // app's root is built before the screen's size is known.
        const QJsonArray window = run.state.value(QStringLiteral("items")).toObject().value(QStringLiteral("window")).toArray();
        const double width = window.at(0).toDouble(), height = window.at(1).toDouble();
        QVERIFY(height > 0);
        const QRectF header = run.item(QStringLiteral("inAppEventHeader")), card = run.item(QStringLiteral("inAppEventCard"));
        QVERIFY2(std::abs(header.height() - 360 * height / 1792) < 1, qPrintable(QString::number(header.height())));
        QVERIFY2(std::abs(card.width() - std::min(width - 40, 760 * width / 828)) < 1, qPrintable(QString::number(card.width())));
    }

    // The event modal's countdown band in a right-to-left language runs
    // from the right (days) to the left (seconds), and its three dividers
    // stand between the segments, none at the band's edge.
    void countdownDividersBetweenSegmentsInRightToLeft_data() { rightToLeftLanguageRows(); }
    void countdownDividersBetweenSegmentsInRightToLeft()
    {
        QFETCH(QString, language);
        ZENVORO_HOST_CASE(host);
        const QString remote = QStringLiteral(
            "{\"in_app_event_meta\":{\"event_id\":\"countdown_check\",\"revision\":1,\"enabled\":true,"
            "\"schedule\":{\"countdown_start\":\"2026-07-15T00:00:00Z\",\"live_start\":\"2026-07-16T09:27:00Z\","
            "\"end\":\"2026-07-16T21:00:00Z\"}},"
            "\"in_app_event_content\":{\"countdown\":{\"title\":\"Check\"}}}");
        const HostRun run = host.run(
            {QStringLiteral("--set"), QStringLiteral("remote_values=") + remote, QStringLiteral("--set"),
             QStringLiteral("time=2026-07-15T12:00:00Z"), QStringLiteral("--set"), QStringLiteral("languages=") + language,
             QStringLiteral("--set"),
             QStringLiteral("items=inAppEventCountdown,inAppEventCountdownSep1,inAppEventCountdownSep2,inAppEventCountdownSep3"),
             QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-ecd-%1-%2").arg(language).arg(QCoreApplication::applicationPid()),
             QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("prompt_delay=150"),
             QStringLiteral("--set"), QStringLiteral("calibration_choice=later"), QStringLiteral("--set"), QStringLiteral("tracking=denied"),
             // once the modal has grown in
             QStringLiteral("--exit-on"), QStringLiteral("name=iae_impression"), QStringLiteral("--exit-linger"), QStringLiteral("1000"),
             QStringLiteral("--exit-after"), QStringLiteral("60000")},
            90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QRectF band = run.item(QStringLiteral("inAppEventCountdown"));
        QVERIFY2(!band.isEmpty(), "no countdown shown");
        QList<double> at; // each divider's place across the band, in quarters
        for (int i = 1; i <= 3; ++i) {
            const QRectF sep = run.item(QStringLiteral("inAppEventCountdownSep%1").arg(i));
            QVERIFY2(!sep.isEmpty(), qPrintable(QStringLiteral("divider %1 not shown").arg(i)));
            at << (sep.center().x() - band.left()) / (band.width() / 4);
        }
        std::sort(at.begin(), at.end());
        for (int k = 0; k < 3; ++k)
            QVERIFY2(std::abs(at[k] - (k + 1)) < 0.05, qPrintable(QStringLiteral("dividers at %1, %2, %3 quarters").arg(at[0]).arg(at[1]).arg(at[2])));
    }
};

QTEST_GUILESS_MAIN(TestEngageRun)
#include "tst_engage_run.moc"
