// Runs the built desktop host as a person or a tour would and checks what it
// wrote to its events file.
#include "runtime/testing/loopback_http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/host_process.h"
#include "tests/lib/managers/firebase/firestore_fixture.h"

using namespace zenvoro::testing;

namespace {

QList<QJsonObject> readEvents(const QString& path) { return zenvoro::testing::readEventsFile(path); }

const QJsonObject* findTrace(const QList<QJsonObject>& events, const QString& name)
{
    for (const QJsonObject& e : events)
        if (e.value(QStringLiteral("type")).toString() == QLatin1String("trace") &&
            e.value(QStringLiteral("name")).toString() == name)
            return &e;
    return nullptr;
}

// Position of the first trace or event of that name; -1 when absent.
int indexOf(const QList<QJsonObject>& events, const QString& type, const QString& name)
{
    for (int i = 0; i < events.size(); ++i)
        if (events[i].value(QStringLiteral("type")).toString() == type &&
            events[i].value(QStringLiteral("name")).toString() == name)
            return i;
    return -1;
}

int count(const QList<QJsonObject>& events, const QString& type, const QString& name)
{
    int n = 0;
    for (const QJsonObject& e : events)
        n += e.value(QStringLiteral("type")).toString() == type && e.value(QStringLiteral("name")).toString() == name;
    return n;
}

QStringList traceNames(const QList<QJsonObject>& events)
{
    QStringList names;
    for (const QJsonObject& e : events)
        if (e.value(QStringLiteral("type")).toString() == QLatin1String("trace"))
            names << e.value(QStringLiteral("name")).toString();
    return names;
}

const QStringList kFireAndForget{"init_crashlytics", "init_performance", "init_notification", "init_analytics",
                                 "init_in_app_update", "init_force_update", "init_banner", "init_firestore_secondary"};

// The document store double's answer: every document, each updated at kUpdated.
const QDateTime kUpdated(QDate(2025, 3, 1), QTime(8, 30, 15, 123), QTimeZone::utc());
HttpAnswer documentsAnswer(const HttpRequestRecord& r, const QList<RemoteDoc>& docs)
{
    if (!r.path.endsWith(QLatin1String("documents:runQuery")))
        return HttpAnswer::json("{}", 200);
    QJsonArray out;
    for (const RemoteDoc& d : docs)
        out.append(QJsonObject{{QStringLiteral("document"), documentJson(QStringLiteral("test-project"), d)},
                               {QStringLiteral("readTime"), QStringLiteral("2025-03-05T07:00:00Z")}});
    return HttpAnswer::json(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// The sync dates the runs asked from, in order.
QStringList askedSince(const LoopbackHttpServer& store)
{
    QStringList out;
    for (const HttpRequestRecord& r : store.requests())
        if (r.path.endsWith(QLatin1String("documents:runQuery")))
            out << QJsonDocument::fromJson(r.body)
                       .object()[QStringLiteral("structuredQuery")][QStringLiteral("where")][QStringLiteral("fieldFilter")]
                                [QStringLiteral("value")][QStringLiteral("timestampValue")]
                       .toString();
    return out;
}

QJsonObject readState(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

#define kApiKey "secret-rest-key-4711"
#define kDevKey "secret-dev-key-0815"

// A host run against a configured project whose document store is a local
// double; the test's event loop keeps serving it while the host runs.
struct StartupRun {
    QTemporaryDir dir;
    LoopbackHttpServer store{[](const HttpRequestRecord&) { return HttpAnswer::json("[]"); }};
    QString data = dir.filePath(QStringLiteral("data"));
    QString envFile = dir.filePath(QStringLiteral("local.env"));

    StartupRun()
    {
        QFile f(envFile);
        if (f.open(QIODevice::WriteOnly))
            f.write("ZENVORO_FIREBASE_PROJECT_ID=test-project\nZENVORO_FIREBASE_API_KEY=" kApiKey "\n"
                    "ZENVORO_APPSFLYER_APP_ID=id1234567890\nZENVORO_APPSFLYER_DEV_KEY=" kDevKey "\n");
        store.start();
    }

    // Runs the host once; answers the lines of its events file.
    QList<QJsonObject> run(const QString& name, const QStringList& extra = {}, QString* why = nullptr)
    {
        const QString bin = zenvoro::testing::builtBinary();
        const QString events = dir.filePath(name + QStringLiteral(".jsonl"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : env.keys())
            if (key.startsWith(QLatin1String("ZENVORO_")))
                env.remove(key);
        env.insert(QStringLiteral("ZENVORO_ENV_FILE"), envFile);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        p.setProcessEnvironment(env);
        QStringList args{QStringLiteral("--offscreen"), QStringLiteral("--data-dir"), data, QStringLiteral("--events"),
                         events, QStringLiteral("--exit-after"), QStringLiteral("4000"), QStringLiteral("--set"),
                         QStringLiteral("firestore_base=") + store.baseUrl().toString(), QStringLiteral("--set"),
                         QStringLiteral("watch_socket=") + zenvoro::testing::ownWatchSocket()};
        args << extra;
        p.start(bin, args);
        const bool ended = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000);
        if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            if (why)
                *why = QStringLiteral("host run failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            if (!ended)
                p.kill();
            return {};
        }
        output += QString::fromLocal8Bit(p.readAllStandardOutput()) + QString::fromLocal8Bit(p.readAllStandardError());
        const QList<QJsonObject> lines = readEvents(events);
        failOnWarnings(unexpectedWarnings(lines), __FILE__, __LINE__);
        return lines;
    }
    // Everything the host printed in this object's runs.
    QString output;
};
} // namespace

class TestHostRun : public QObject {
    Q_OBJECT
private slots:
    void startUpTracesReachTheEventsFileInOrder()
    {
        ZENVORO_REQUIRE_HOST();
        StartupRun h;
        QString why;
        const auto lines = h.run(QStringLiteral("first"), {}, &why);
        QVERIFY2(!lines.isEmpty(), qPrintable(why));
        const QStringList traces = traceNames(lines);

        const QJsonObject* hive = findTrace(lines, QStringLiteral("init_hive_dotenv"));
        QVERIFY2(hive, "no init_hive_dotenv trace");
        QVERIFY(hive->value(QStringLiteral("duration_ms")).isDouble());
        QCOMPARE(hive->value(QStringLiteral("attributes")).toObject().value(QStringLiteral("clarity_on")).toString(),
                 QStringLiteral("false"));
        // The store lives in the data dir given to the host.
        QVERIFY(QFile::exists(QDir(h.data).filePath(QStringLiteral("store.sqlite"))));
        // The compass channel's native side, which the host sets up after the
        // first frame, was there for the root's first build: the dial design
        // that the app sent it then is in the relay's store.
        QFile relay(QDir(h.data).filePath(QStringLiteral("watch_relay.json")));
        QVERIFY2(relay.open(QIODevice::ReadOnly), "the watch relay kept nothing");
        QVERIFY2(QJsonDocument::fromJson(relay.readAll()).object().value(QStringLiteral("designIndex")).isDouble(),
                 "the app's dial design did not reach the watch relay");

        // Held start-up timings, in the order of their steps.
        const int iHive = traces.indexOf(QStringLiteral("init_hive_dotenv"));
        const int iFirebase = traces.indexOf(QStringLiteral("init_firebase"));
        const int iGdpr = traces.indexOf(QStringLiteral("init_gdpr_ads"));
        QVERIFY2(iHive >= 0 && iFirebase > iHive && iGdpr > iFirebase, qPrintable(traces.join(',')));
        QVERIFY2(traces.indexOf(QStringLiteral("init_consent")) > iFirebase ||
                     traces.indexOf(QStringLiteral("init_admob")) > iFirebase,
                 qPrintable(traces.join(',')));
        // Then main's totals, then the fire-and-forget tasks, the open count
        // and, last, the cold start.
        const int iTotal = traces.indexOf(QStringLiteral("services_init_total"));
        const int iClarity = traces.indexOf(QStringLiteral("init_clarity_config"));
        QVERIFY2(iTotal > iGdpr && iClarity > iTotal, qPrintable(traces.join(',')));
        for (const QString& t : kFireAndForget)
            QVERIFY2(traces.indexOf(t) > iClarity, qPrintable(t + QStringLiteral(" in ") + traces.join(',')));
        const int lineTotal = indexOf(lines, QStringLiteral("trace"), QStringLiteral("services_init_total"));
        const int lineOpen = indexOf(lines, QStringLiteral("event"), QStringLiteral("app_open_count"));
        const int lineCold = indexOf(lines, QStringLiteral("trace"), QStringLiteral("cold_start"));
        QVERIFY(lineOpen > lineTotal);
        QVERIFY(lineCold > lineOpen);
        QCOMPARE(lines[lineOpen].value(QStringLiteral("params")).toObject().value(QStringLiteral("open_count")).toInt(), 1);
        QCOMPARE(count(lines, QStringLiteral("event"), QStringLiteral("app_open_count")), 1);
        QCOMPARE(count(lines, QStringLiteral("trace"), QStringLiteral("cold_start")), 1);
        // Portrait is asked for first thing; the currency is a default event
        // parameter before the first screen reports anything.
        int firstOrientation = -1, defaults = -1, firstEvent = -1;
        for (int i = 0; i < lines.size(); ++i) {
            const QString type = lines[i].value(QStringLiteral("type")).toString();
            if (firstOrientation < 0 && type == QLatin1String("orientation"))
                firstOrientation = i;
            if (defaults < 0 && type == QLatin1String("default_event_parameters"))
                defaults = i;
            // Screen reports are what must carry the currency; a system
            // prompt answered during the consent flow may come earlier.
            const bool screenEvent = type == QLatin1String("screen_view") ||
                (type == QLatin1String("event") &&
                 lines[i].value(QStringLiteral("name")).toString().startsWith(QLatin1String("screen_view")));
            if (firstEvent < 0 && screenEvent)
                firstEvent = i;
        }
        QVERIFY(firstOrientation >= 0 && firstOrientation < indexOf(lines, QStringLiteral("trace"), QStringLiteral("init_hive_dotenv")));
        QCOMPARE(lines[firstOrientation].value(QStringLiteral("value")).toString(), QStringLiteral("portrait"));
        QVERIFY2(defaults >= 0 && defaults < firstEvent, qPrintable(QStringLiteral("%1 %2").arg(defaults).arg(firstEvent)));
        QVERIFY(lines[defaults].value(QStringLiteral("params")).toObject().contains(QStringLiteral("currency")));
        // The running app wires every collaborator: none is reported missing.
        for (const QJsonObject& l : lines)
            QVERIFY2(!l.value(QStringLiteral("line")).toString().contains(QLatin1String("collaborator not wired")),
                     qPrintable(l.value(QStringLiteral("line")).toString()));
        // Every start-up trace is sent once.
        for (const QString& t : QStringList{"init_hive_dotenv", "init_firebase", "init_gdpr_ads", "services_init_total"} +
                                    kFireAndForget)
            QCOMPARE(traces.count(t), 1);
    }

    void failingBackendLeavesOutOnlyItsTwoTasks()
    {
        ZENVORO_REQUIRE_HOST();
        StartupRun ok;
        StartupRun failing;
        QString why;
        const QStringList good = traceNames(ok.run(QStringLiteral("ok"), {}, &why));
        QVERIFY2(!good.isEmpty(), qPrintable(why));
        const QStringList bad =
            traceNames(failing.run(QStringLiteral("fail"), {QStringLiteral("--set"), QStringLiteral("backend=fail")}, &why));
        QVERIFY2(!bad.isEmpty(), qPrintable(why));
        QStringList missing;
        for (const QString& t : good)
            // The placeholder's frame depends on the machine's speed, not on the backend.
            if (!bad.contains(t) && t != QLatin1String("placeholder_first_frame"))
                missing << t;
        missing.sort();
        QCOMPARE(missing, (QStringList{"init_firestore_secondary", "init_performance"}));
        // No remote fetch without the backend.
        QVERIFY(!ok.store.requests().isEmpty());
        QVERIFY(failing.store.requests().isEmpty());
    }

    void secondRunWithStoredConsentStartsAdsEarly()
    {
        ZENVORO_REQUIRE_HOST();
        StartupRun h;
        QString why;
        const auto first = h.run(QStringLiteral("first"), {}, &why);
        QVERIFY2(!first.isEmpty(), qPrintable(why));
        auto calls = [](const QList<QJsonObject>& lines, const QString& type, const QString& call) {
            QList<int> at;
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].value(QStringLiteral("type")).toString() == type &&
                    lines[i].value(QStringLiteral("call")).toString() == call)
                    at << i;
            return at;
        };
        QCOMPARE(calls(first, QStringLiteral("consent"), QStringLiteral("request_update")).size(), 1);

        const auto second = h.run(QStringLiteral("second"), {}, &why);
        QVERIFY2(!second.isEmpty(), qPrintable(why));
        const QStringList traces = traceNames(second);
        // No consent flow; the ad start is held with the other timings.
        QVERIFY(calls(second, QStringLiteral("consent"), QStringLiteral("request_update")).isEmpty());
        QVERIFY(!traces.contains(QStringLiteral("init_consent")));
        const int iHive = traces.indexOf(QStringLiteral("init_hive_dotenv"));
        QCOMPARE(traces.mid(iHive, 5),
                 (QStringList{"init_hive_dotenv", "init_firebase", "init_admob", "init_gdpr_ads", "services_init_total"}));
        QCOMPARE(traces.count(QStringLiteral("init_admob")), 1);
        // The SDK started before the held timings went out, and attribution
        // started from the cached path, before start-up ended, once.
        const int lineHive = indexOf(second, QStringLiteral("trace"), QStringLiteral("init_hive_dotenv"));
        const int lineTotal = indexOf(second, QStringLiteral("trace"), QStringLiteral("services_init_total"));
        const auto adInit = calls(second, QStringLiteral("ads"), QStringLiteral("initialize"));
        QCOMPARE(adInit.size(), 1);
        QVERIFY(adInit[0] < lineHive);
        const auto starts = calls(second, QStringLiteral("attribution"), QStringLiteral("start"));
        QCOMPARE(starts.size(), 1);
        QVERIFY(starts[0] < lineTotal);
        // In the first run it waited for the consent answer.
        const auto firstStarts = calls(first, QStringLiteral("attribution"), QStringLiteral("start"));
        QCOMPARE(firstStarts.size(), 1);
        QVERIFY(firstStarts[0] > indexOf(first, QStringLiteral("trace"), QStringLiteral("services_init_total")));
        // Neither start warns of anything (a binding loop, a failed load):
        // no warning line and no report from the crash catcher.
        for (const QList<QJsonObject>* run : {&first, &second})
            for (const QJsonObject& e : *run)
                QVERIFY2(e.value(QStringLiteral("type")).toString() != QLatin1String("qt_warning") &&
                             e.value(QStringLiteral("type")).toString() != QLatin1String("crash"),
                         QJsonDocument(e).toJson(QJsonDocument::Compact).constData());
        // Keys of the build configuration never reach the output.
        QVERIFY(!h.output.isEmpty());
        QVERIFY(!h.output.contains(QLatin1String(kApiKey)));
        QVERIFY(!h.output.contains(QLatin1String(kDevKey)));
    }

    // The installed version picks the remote values' variants, and an
    // upgrade makes the next sync ask for every document again.
    void versionPicksTheVariantAndAnUpgradeAsksForEverything()
    {
        ZENVORO_REQUIRE_HOST();
        StartupRun h;
        const QList<RemoteDoc> docs{
            {QStringLiteral("faq_link"),
             QJsonDocument::fromJson("{\"ios\":{\"2.0.1\":{\"default\":{\"default\":\"https://faq.test/v201\"}},"
                                     "\"default\":{\"default\":{\"default\":\"https://faq.test/other\"}}}}")
                 .object()
                 .toVariantMap(),
             kUpdated}};
        h.store.setHandler([docs](const HttpRequestRecord& r) { return documentsAnswer(r, docs); });
        const QString state = h.dir.filePath(QStringLiteral("state.json"));
        auto runWith = [&](const QString& name, const QString& version) {
            QString why;
            // A device with a region: without one the device values (and
            // with them the version) are not compared.
            const auto lines = h.run(name, {QStringLiteral("--set"), QStringLiteral("app_version=") + version,
                                            QStringLiteral("--set"), QStringLiteral("region=TR"),
                                            QStringLiteral("--dump-state"), state}, &why);
            if (lines.isEmpty())
                qWarning("%s", qPrintable(why));
            return readState(state).value(QStringLiteral("syncedRemoteValues")).toObject().value(QStringLiteral("faq_link")).toString();
        };
        // 2023-01-01 00:00 on the device's clock, which is this machine's.
        const QString floor = QDateTime(QDate(2023, 1, 1), QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
        QCOMPARE(runWith(QStringLiteral("first"), QStringLiteral("2.0.1")), QStringLiteral("https://faq.test/v201"));
        QCOMPARE(askedSince(h.store), QStringList{floor});
        runWith(QStringLiteral("same"), QStringLiteral("2.0.1"));
        QCOMPARE(askedSince(h.store).value(1), QStringLiteral("2025-03-01T08:30:15.123Z"));
        QCOMPARE(runWith(QStringLiteral("upgraded"), QStringLiteral("2.1.0")), QStringLiteral("https://faq.test/other"));
        QCOMPARE(askedSince(h.store).value(2), floor);
    }

    // A sync that turns remote flags on refreshes what shows them: the menu
    // gains the AR page at once, the banner card a little later.
    void syncedFlagsRefreshTheMenuAndTheBanner()
    {
        ZENVORO_REQUIRE_HOST();
        StartupRun h;
        const QList<RemoteDoc> docs{
            {QStringLiteral("ar_qibla_enabled"),
             QJsonDocument::fromJson("{\"default\":{\"default\":{\"default\":{\"default\":true}}}}").object().toVariantMap(), kUpdated},
            {QStringLiteral("banner_card"),
             QJsonDocument::fromJson("{\"default\":{\"default\":{\"default\":{\"default\":\"{\\\"visibility\\\":true}\"}}}}")
                 .object()
                 .toVariantMap(),
             kUpdated}};
        h.store.setHandler([docs](const HttpRequestRecord& r) { return documentsAnswer(r, docs); });
        const QString state = h.dir.filePath(QStringLiteral("state.json"));
        QString why;
        const auto lines = h.run(QStringLiteral("flags"), {QStringLiteral("--exit-after"), QStringLiteral("16000"),
                                                          QStringLiteral("--dump-state"), state}, &why);
        QVERIFY2(!lines.isEmpty(), qPrintable(why));
        const QJsonObject dump = readState(state);
        QCOMPARE(dump.value(QStringLiteral("syncedRemoteValues")).toObject().value(QStringLiteral("ar_qibla_enabled")).toBool(), true);
        const QJsonObject shell = dump.value(QStringLiteral("shell")).toObject();
        QVERIFY2(shell.value(QStringLiteral("isHomeMounted")).toBool(), "the main screen is up");
        QList<int> pages;
        for (const QJsonValue& item : shell.value(QStringLiteral("menu")).toArray())
            pages << item.toObject().value(QStringLiteral("page")).toInt();
        QVERIFY2(pages.contains(4), qPrintable(QJsonDocument(shell).toJson()));
        QCOMPARE(shell.value(QStringLiteral("hasBannerCard")).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestHostRun)
#include "tst_host_run.moc"
