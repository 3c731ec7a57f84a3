#include "lib/app/services.h"
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/test_support.h"
#include "tests/lib/app/services_fixture.h"

#include <QFile>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
const QStringList kAlwaysTraced{"init_crashlytics", "init_notification", "init_analytics", "init_in_app_update",
                                "init_force_update", "init_banner"};
}

class TestServices : public QObject {
    Q_OBJECT
private slots:
    void storeOpensInTheHostDataDirAndItsTimingGoesOutAfterwards()
    {
        ServicesFixture f;
        CacheHelper::setDataDirectory(QString()); // only the host says where
        QVERIFY(f.runInit());
        QVERIFY(QFile::exists(f.dir.filePath(QStringLiteral("store.sqlite"))));
        QVERIFY(CacheHelper::instance().isOpen());
        QCOMPARE(f.perf.names().value(0), QStringLiteral("init_hive_dotenv"));
        const auto* trace = f.perf.find(QStringLiteral("init_hive_dotenv"));
        QCOMPARE(trace->attributes, (QMap<QString, QString>{{QStringLiteral("clarity_on"), QStringLiteral("false")}}));
        QVERIFY(Services::_seqTimings.isEmpty());
    }

    void heldTimingsGoOutInOrderWithTheAttributesOfTheMoment()
    {
        StartupFixture f;
        Services::_seqTimings = {{QStringLiteral("init_hive_dotenv"), 12},
                                 {QStringLiteral("init_firebase"), 340},
                                 {QStringLiteral("init_gdpr_ads"), 5001}};
        Services::_perfAttrs = {{QStringLiteral("clarity_on"), QStringLiteral("true")}};
        Services::_flushSeqTimings();
        QCOMPARE(f.perf.names(), (QStringList{"init_hive_dotenv", "init_firebase", "init_gdpr_ads"}));
        QCOMPARE(f.perf.traces[1].durationMs, 340);
        for (const auto& t : f.perf.traces)
            QCOMPARE(t.attributes.value(QStringLiteral("clarity_on")), QStringLiteral("true"));
        Services::_flushSeqTimings(); // emptied: nothing goes out twice
        QCOMPARE(f.perf.traces.size(), size_t(3));
    }

    void unwritableDataDirDoesNotStopStartUp()
    {
        ServicesFixture f;
        LogCapture logs;
        QFile blocker(f.dir.filePath(QStringLiteral("not-a-dir")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.host.dataDir = blocker.fileName() + QStringLiteral("/sub");
        QVERIFY(f.runInit());
        QVERIFY(f.perf.find(QStringLiteral("init_hive_dotenv")));
        // The rest of start-up ran: the consent step and the tasks.
        QVERIFY(f.perf.find(QStringLiteral("init_gdpr_ads")));
        QVERIFY(f.perf.find(QStringLiteral("init_banner")));
        QCOMPARE(f.analytics.count(QStringLiteral("app_open_count")), 1);
    }

    void heldStepsGoOutTogetherInTheirOrder()
    {
        ServicesFixture f;
        QVERIFY(f.runInit());
        const QStringList names = f.perf.names();
        const int hive = names.indexOf(QStringLiteral("init_hive_dotenv"));
        const int firebase = names.indexOf(QStringLiteral("init_firebase"));
        const int gdpr = names.indexOf(QStringLiteral("init_gdpr_ads"));
        QVERIFY(hive == 0 && firebase > hive && gdpr > firebase);
        // The consent wait (or the ad start) lies between the backend and the whole step.
        const int consent = std::max(names.indexOf(QStringLiteral("init_consent")), names.indexOf(QStringLiteral("init_admob")));
        QVERIFY2(consent > firebase && consent < gdpr, qPrintable(names.join(',')));
        // The fire-and-forget traces come after the held ones.
        for (const QString& t : kAlwaysTraced)
            QVERIFY2(names.indexOf(t) > gdpr, qPrintable(t));
    }

    void backendSetUp_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("appCheck");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<qint64>("firebaseMs");
        using A = ScriptedCloud::Answer;
        QTest::newRow("ok") << true << int(A::ok) << int(A::ok) << true << qint64(0);
        QTest::newRow("attestation refused") << true << int(A::ok) << int(A::fail) << true << qint64(0);
        QTest::newRow("attestation hangs") << true << int(A::ok) << int(A::hang) << true << Services::kAppCheckTimeoutMs;
        QTest::newRow("backend fails") << true << int(A::fail) << int(A::ok) << false << qint64(0);
        QTest::newRow("backend hangs") << true << int(A::hang) << int(A::ok) << false << Services::kBackendInitTimeoutMs;
        QTest::newRow("no project") << false << int(A::ok) << int(A::ok) << false << qint64(0);
    }
    void backendSetUp()
    {
        QFETCH(bool, configured);
        QFETCH(int, backend);
        QFETCH(int, appCheck);
        QFETCH(bool, ready);
        QFETCH(qint64, firebaseMs);
        ServicesFixture f;
        LogCapture logs;
        LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpAnswer::json("[]"); });
        QVERIFY(server.start());
        if (configured)
            f.configureBackend(server.baseUrl().toString());
        f.cloud.backend = ScriptedCloud::Answer(backend);
        f.cloud.appCheck = ScriptedCloud::Answer(appCheck);

        auto t = Services::init();
        // Only a hanging call holds start-up, and only until its time-out.
        if (firebaseMs > 0) {
            f.clock.clock.advance(firebaseMs - 1);
            QVERIFY(!t.isDone());
        }
        f.clock.clock.advance(firebaseMs > 0 ? 1 : 0);
        for (int i = 0; i < 100 && !t.isDone(); ++i)
            f.clock.clock.advance(100); // the consent step, whatever it waits for
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(Services::backendReady, ready);
        const auto* firebase = f.perf.find(QStringLiteral("init_firebase"));
        QVERIFY(firebase);
        QCOMPARE(firebase->durationMs, firebaseMs);
        if (!ready)
            QVERIFY(!logs.errors.isEmpty());
        if (appCheck != int(ScriptedCloud::Answer::ok) && backend == int(ScriptedCloud::Answer::ok))
            QVERIFY(logs.contains(QStringLiteral("LOG E: app attestation")));

        // Without the backend, neither performance collection nor the fetch runs.
        f.clock.clock.flush();
        QVERIFY(QTest::qWaitFor([&] { return !ready || f.perf.find(QStringLiteral("init_firestore_secondary")); }, 5000));
        QCOMPARE(bool(f.perf.find(QStringLiteral("init_performance"))), ready);
        QCOMPARE(bool(f.perf.find(QStringLiteral("init_firestore_secondary"))), ready);
        QCOMPARE(server.requests().isEmpty(), !ready);
        for (const QString& name : kAlwaysTraced)
            QVERIFY2(f.perf.find(name), qPrintable(name));
        QCOMPARE(f.analytics.count(QStringLiteral("app_open_count")), 1);
    }

    void tasksStartAfterInitHasEndedInTheirOrder()
    {
        ServicesFixture f;
        f.configureBackend(QStringLiteral("http://127.0.0.1:9")); // the fetch fails; its trace still goes out
        auto t = Services::init();
        for (int i = 0; i < 100 && !t.isDone(); ++i)
            f.clock.clock.advance(100);
        QVERIFY(t.isDone());
        // Nothing of step 10 has run while init was being awaited.
        QVERIFY(!f.perf.find(QStringLiteral("init_crashlytics")));
        QCOMPARE(f.analytics.count(QStringLiteral("app_open_count")), 0);
        f.clock.clock.flush();
        const QStringList names = f.perf.names();
        QStringList inOrder;
        for (const QString& n : names)
            if (QStringList{"init_crashlytics", "init_performance", "init_notification", "init_analytics",
                            "init_in_app_update", "init_force_update", "init_banner"}
                    .contains(n))
                inOrder << n;
        QCOMPARE(inOrder, (QStringList{"init_crashlytics", "init_performance", "init_notification", "init_analytics",
                                       "init_in_app_update", "init_force_update", "init_banner"}));
        for (const auto& tr : f.perf.traces)
            QCOMPARE(tr.attributes.value(QStringLiteral("clarity_on")), QStringLiteral("false"));
        QVERIFY(QTest::qWaitFor([&] { return f.perf.find(QStringLiteral("init_firestore_secondary")); }, 5000));
    }

    void firstAppOpenCountIsOne()
    {
        ServicesFixture f;
        QVERIFY(f.runInit());
        QCOMPARE(f.analytics.count(QStringLiteral("app_open_count")), 1);
        QVariantMap params;
        for (const auto& [name, p] : f.analytics.events)
            if (name == QLatin1String("app_open_count"))
                params = p;
        QCOMPARE(params.value(QStringLiteral("open_count")).toInt(), 1);
    }

    void previousCrashSilencesReviewPrompts()
    {
        struct CrashedBefore : FakeCrashReporting {
            Task<bool> didCrashOnPreviousExecution() override { return Task<bool>::fromValue(true); }
        } crashed;
        ServicesFixture f;
        f.host.provide<CrashReportingPlatform>(&crashed);
        QVERIFY(!RatingManager::instance().crashCooldownActive());
        QVERIFY(f.runInit());
        QVERIFY(crashed.collectionEnabled);
        QVERIFY(RatingManager::instance().crashCooldownActive());
        QVERIFY(f.perf.find(QStringLiteral("init_crashlytics")));
    }

    void failingTaskStillSendsItsTraceAndTheOthersRun()
    {
        ServicesFixture f;
        LogCapture logs;
        f.host.provide<CrashReportingPlatform>(static_cast<CrashReportingPlatform*>(nullptr));
        QVERIFY(f.runInit());
        QVERIFY(f.perf.find(QStringLiteral("init_crashlytics")));
        QVERIFY(logs.contains(QStringLiteral("LOG E: init_crashlytics failed")));
        for (const QString& name : kAlwaysTraced)
            QVERIFY2(f.perf.find(name), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
