/*
 * Runs Services::init() against scripted platforms and a clock moved by hand, and checks what
 * start-up does, in which order and for how long it may wait. Init opens the store, sets up the
 * backend and goes through the consent step; the timings of these steps are held and sent
 * together, and the remaining tasks start only after init has ended. Tests either let runInit
 * drive all of this or call init themselves to stop at a time limit. Results are read from
 * recorded traces, analytics events and call counts. Much of Services is static state that the
 * steps share.
 */
#include "lib/app/services.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/compass_manager.h"
#include "runtime/channel.h"
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/test_support.h"
#include "tests/lib/app/services_fixture.h"
#include "tests/support/collaborator_fakes.h"

#include <QFile>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// Traces expected whether or not the backend came up. init_performance and
// init_firestore_secondary are left out because they need a ready backend, and
// init_session_interstitial because it is missing on a first open.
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
        // The first held timing (only the consent callback's ad start may come earlier).
        QStringList names = f.perf.names();
        names.removeAll(QStringLiteral("init_admob"));
        // value(0) gives an empty string on an empty list, so a run without traces fails here
        // instead of crashing, and the pointer fetched next is known to exist.
        QCOMPARE(names.value(0), QStringLiteral("init_hive_dotenv"));
        const auto* trace = f.perf.find(QStringLiteral("init_hive_dotenv"));
        // The whole map is compared, so an additional attribute would fail the test as well.
        QCOMPARE(trace->attributes, (QMap<QString, QString>{{QStringLiteral("clarity_on"), QStringLiteral("false")}}));
        QVERIFY(Services::_seqTimings.isEmpty());
    }

    // Fills the static state by hand and calls the flush directly, without running init.
    void heldTimingsGoOutInOrderWithTheAttributesOfTheMoment()
    {
        StartupFixture f;
        Services::_seqTimings = {{QStringLiteral("init_hive_dotenv"), 12},
                                 {QStringLiteral("init_firebase"), 340},
                                 {QStringLiteral("init_gdpr_ads"), 5001}};
        // The attributes are set after the timings were recorded and still reach all three traces,
        // because they are read when the timings are sent and not when they are taken.
        Services::_perfAttrs = {{QStringLiteral("clarity_on"), QStringLiteral("true")}};
        Services::_flushSeqTimings();
        QCOMPARE(f.perf.names(), (QStringList{"init_hive_dotenv", "init_firebase", "init_gdpr_ads"}));
        QCOMPARE(f.perf.traces[1].durationMs, 340);
        for (const auto& t : f.perf.traces)
            QCOMPARE(t.attributes.value(QStringLiteral("clarity_on")), QStringLiteral("true"));
        Services::_flushSeqTimings(); // emptied: nothing goes out twice
        QCOMPARE(f.perf.traces.size(), size_t(3));
    }

    // A store that cannot be opened must cost only the store. The timing of its step still goes
    // out and start-up continues to the end.
    void unwritableDataDirDoesNotStopStartUp()
    {
        ServicesFixture f;
        LogCapture logs;
        // A plain file is put where a parent directory is needed. No directory can be created
        // below a file, whatever rights the test runs with.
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
        f.storeConsent(); // init_admob is held too
        QVERIFY(f.runInit());
        const QStringList names = f.perf.names();
        const int hive = names.indexOf(QStringLiteral("init_hive_dotenv"));
        const int firebase = names.indexOf(QStringLiteral("init_firebase"));
        const int gdpr = names.indexOf(QStringLiteral("init_gdpr_ads"));
        QVERIFY(hive == 0 && firebase > hive && gdpr > firebase);
        // The consent wait (or the ad start) lies between the backend and the whole step.
        const int consent = std::max(names.indexOf(QStringLiteral("init_consent")), names.indexOf(QStringLiteral("init_admob")));
        // indexOf gives -1 for a missing name, so max picks whichever of the two traces exists. If
        // neither did, consent would be -1 and the first condition would fail.
        QVERIFY2(consent > firebase && consent < gdpr, qPrintable(names.join(',')));
        // The fire-and-forget traces come after the held ones.
        for (const QString& t : kAlwaysTraced)
            QVERIFY2(names.indexOf(t) > gdpr, qPrintable(t));
    }

    // Crosses the source of the options, the document store's project and the scripted answers.
    // The last two columns are the expected readiness and the time init_firebase must report on
    // the test clock.
    void backendSetUp_data()
    {
        // options: 0 none, 1 the build's record, 2 the backend brings its own
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("store"); // the document store has a project
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("appCheck");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<qint64>("firebaseMs");
        using A = ScriptedCloud::Answer;
        QTest::newRow("ok") << 1 << true << int(A::ok) << int(A::ok) << true << qint64(0);
        // Attestation does not decide readiness. Refused or hanging, it leaves the backend ready,
        // and a hanging one only adds its time-out to the step.
        QTest::newRow("attestation refused") << 1 << true << int(A::ok) << int(A::fail) << true << qint64(0);
        QTest::newRow("attestation hangs") << 1 << true << int(A::ok) << int(A::hang) << true << Services::kAppCheckTimeoutMs;
        QTest::newRow("backend fails") << 1 << true << int(A::fail) << int(A::ok) << false << qint64(0);
        QTest::newRow("backend hangs") << 1 << true << int(A::hang) << int(A::ok) << false << Services::kBackendInitTimeoutMs;
        QTest::newRow("no options, no project") << 0 << false << int(A::ok) << int(A::ok) << false << qint64(0);
        // The document store's project does not start the backend ...
        QTest::newRow("no options, a project") << 0 << true << int(A::ok) << int(A::ok) << false << qint64(0);
        // ... and the backend starts without it, with nothing to fetch.
        QTest::newRow("options, no project") << 1 << false << int(A::ok) << int(A::ok) << true << qint64(0);
        // Options brought by the backend itself count as configured, so init is attempted and its
        // time-out applies even without the build's record.
        QTest::newRow("own options, backend hangs") << 2 << false << int(A::hang) << int(A::ok) << false
                                                    << Services::kBackendInitTimeoutMs;
    }
    void backendSetUp()
    {
        QFETCH(int, options);
        QFETCH(bool, store);
        QFETCH(int, backend);
        QFETCH(int, appCheck);
        QFETCH(bool, ready);
        QFETCH(qint64, firebaseMs);
        const bool configured = options != 0;
        ServicesFixture f;
        LogCapture logs;
        // A real server on the loopback interface records the requests, so the test can tell
        // whether the document store was contacted at all. The empty array is the answer to
        // whatever is asked.
        LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpAnswer::json("[]"); });
        QVERIFY(server.start());
        f.configureBackendOptions(options == 1);
        f.cloud.ownOptions = options == 2;
        f.cloud.base = server.baseUrl().toString(); // where an unconfigured store would go, were it asked
        if (store)
            f.configureDocumentStore(server.baseUrl().toString());
        f.cloud.backend = ScriptedCloud::Answer(backend);
        f.cloud.appCheck = ScriptedCloud::Answer(appCheck);

        auto t = Services::init();
        // Only a hanging call holds start-up, and only until its time-out.
        if (firebaseMs > 0) {
            // Stops one millisecond before the limit, where init must still be waiting; the step
            // after it supplies the last millisecond.
            f.clock.clock.advance(firebaseMs - 1);
            QVERIFY(!t.isDone());
        }
        f.clock.clock.advance(firebaseMs > 0 ? 1 : 0);
        // At most 100 steps of 100 ms, which is 10 s on the test clock. A start-up that never ends
        // therefore fails the check after the loop instead of looping forever.
        for (int i = 0; i < 100 && !t.isDone(); ++i)
            f.clock.clock.advance(100); // the consent step, whatever it waits for
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(Services::backendReady, ready);
        const auto* firebase = f.perf.find(QStringLiteral("init_firebase"));
        QVERIFY(firebase);
        // The duration is compared exactly, which works because the test clock moves only by the
        // amounts given here. A step that did not hang reports 0.
        QCOMPARE(firebase->durationMs, firebaseMs);
        if (!ready && configured)
            QVERIFY(!logs.errors.isEmpty());
        // Init is called once even in the rows where it fails or hangs, so there is no second
        // attempt within start-up.
        QCOMPARE(f.cloud.backendInits, configured ? 1 : 0);
        if (!configured) {
            // The normal unconfigured start: information, not an error.
            QVERIFY(logs.contains(QStringLiteral("no cloud backend options configured")));
            for (const QString& e : logs.errors)
                QVERIFY2(!e.contains(QStringLiteral("cloud")), qPrintable(e));
        }
        // An attestation error is expected only where the backend answered ok, since a backend
        // that failed or hung never gets as far as attestation.
        if (appCheck != int(ScriptedCloud::Answer::ok) && backend == int(ScriptedCloud::Answer::ok))
            QVERIFY(logs.contains(QStringLiteral("LOG E: app attestation")));

        // Without the backend, neither performance collection nor the fetch runs.
        f.clock.clock.flush();
        // The fetch uses real sockets, so moving the test clock cannot finish it. This runs the
        // event loop for up to 5 s of real time, and returns at once when the backend is not
        // ready.
        QVERIFY(QTest::qWaitFor([&] { return !ready || f.perf.find(QStringLiteral("init_firestore_secondary")); }, 5000));
        QCOMPARE(bool(f.perf.find(QStringLiteral("init_performance"))), ready);
        QCOMPARE(bool(f.perf.find(QStringLiteral("init_firestore_secondary"))), ready);
        // Requests arrive exactly when the backend is ready and a project is set. In the row
        // "options, no project" the fetch step leaves its trace while the server sees nothing.
        QCOMPARE(server.requests().isEmpty(), !(ready && store));
        for (const QString& name : kAlwaysTraced)
            QVERIFY2(f.perf.find(name), qPrintable(name));
        QCOMPARE(f.analytics.count(QStringLiteral("app_open_count")), 1);
    }

    // Services that each hang hold start-up for their bounds one after
    // another only up to one bound for the whole: the root comes when that
    // has passed, not at the sum.
    void hangingServicesHoldStartUpOnlyForTheWholeBound_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("appCheck");
        QTest::addColumn<qint64>("heldMs");
        using A = ScriptedCloud::Answer;
        // Both waits run out here, and the expected time is the bound for the whole start-up, not
        // the two individual time-outs added together.
        QTest::newRow("backend and consent") << int(A::hang) << int(A::ok) << Services::kStartupWaitsMs;
        // In this pair the expected time is simply the sum of the two time-outs, so the bound for
        // the whole does not cut either wait short.
        QTest::newRow("attestation and consent") << int(A::ok) << int(A::hang)
                                                 << Services::kAppCheckTimeoutMs + GdprHelper::kInitTimeoutMs;
    }
    void hangingServicesHoldStartUpOnlyForTheWholeBound()
    {
        QFETCH(int, backend);
        QFETCH(int, appCheck);
        QFETCH(qint64, heldMs);
        ServicesFixture f;
        LogCapture logs;
        f.configureBackendOptions(true);
        f.cloud.backend = ScriptedCloud::Answer(backend);
        f.cloud.appCheck = ScriptedCloud::Answer(appCheck);
        f.consent.answers.clear(); // the consent information never comes
        auto t = Services::init();
        // Nothing may end init before the expected moment: it is still waiting at heldMs - 1 and
        // done at heldMs.
        f.clock.clock.advance(heldMs - 1);
        QVERIFY(!t.isDone());
        f.clock.clock.advance(1);
        QVERIFY(t.isDone() && !t.hasError());
        // The two steps together account for the entire wait, so no time was spent in another
        // step. How it is split between them is not checked.
        QCOMPARE(f.perf.find(QStringLiteral("init_firebase"))->durationMs + f.perf.find(QStringLiteral("init_gdpr_ads"))->durationMs,
                 heldMs);
        // The consent flow goes on after start-up stopped waiting for it.
        QCOMPARE(f.consent.updates, 1);
        QVERIFY(GdprHelper::instance().inProgress());
        // Waits after start-up keep their own bounds.
        QCOMPARE(Services::_startupWaitLeft(GdprHelper::kInitTimeoutMs), GdprHelper::kInitTimeoutMs);
    }

    void tasksStartAfterInitHasEndedInTheirOrder()
    {
        ServicesFixture f;
        f.configureBackend(QStringLiteral("http://127.0.0.1:9")); // the fetch fails; its trace still goes out
        auto t = Services::init();
        // Init is driven by hand because runInit would also have run the tasks that follow it, and
        // the checks below need the moment in between.
        for (int i = 0; i < 100 && !t.isDone(); ++i)
            f.clock.clock.advance(100);
        QVERIFY(t.isDone());
        // Nothing of step 10 has run while init was being awaited.
        QVERIFY(!f.perf.find(QStringLiteral("init_crashlytics")));
        QCOMPARE(f.analytics.count(QStringLiteral("app_open_count")), 0);
        f.clock.clock.flush();
        // Keeps only the names whose order is fixed here. The held timings and any other trace
        // drop out before the comparison.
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
            if (tr.name != QLatin1String("init_admob")) // the consent callback's, sent before the flag was read
                QCOMPARE(tr.attributes.value(QStringLiteral("clarity_on")), QStringLiteral("false"));
        // The failing fetch also needs real time, so its trace is waited for with the event loop
        // and not with the test clock.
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
        // The count was checked to be 1, so params come from that single event. A missing
        // open_count would read as 0 and fail too.
        QCOMPARE(params.value(QStringLiteral("open_count")).toInt(), 1);
    }

    void previousCrashSilencesReviewPrompts()
    {
        // Declared before the fixture so that it outlives the host that is given its address.
        struct CrashedBefore : FakeCrashReporting {
            Task<bool> didCrashOnPreviousExecution() override { return Task<bool>::fromValue(true); }
        } crashed;
        ServicesFixture f;
        f.host.provide<CrashReportingPlatform>(&crashed);
        // Makes sure the cooldown is off beforehand, so that finding it active later can only come
        // from this start-up.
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
        // A null platform makes the crash reporting task fail. The test then expects the error to
        // stay inside that task: it is logged, the task's trace is sent, and the other tasks still
        // run.
        f.host.provide<CrashReportingPlatform>(static_cast<CrashReportingPlatform*>(nullptr));
        QVERIFY(f.runInit());
        QVERIFY(f.perf.find(QStringLiteral("init_crashlytics")));
        QVERIFY(logs.contains(QStringLiteral("LOG E: init_crashlytics failed")));
        for (const QString& name : kAlwaysTraced)
            QVERIFY2(f.perf.find(name), qPrintable(name));
    }

    // --- consent, ads and attribution -------------------------------------------

    void storedConsentStartsTheAdServiceBeforeTheBackend()
    {
        ServicesFixture f;
        f.configureBackend(QStringLiteral("http://127.0.0.1:9"));
        f.storeConsent();
        QVERIFY(f.runInit());
        // The ad SDK starts right after the store, before the backend.
        QCOMPARE(f.calls.value(0), QStringLiteral("ads.initialize"));
        // The ad service is called before the backend, while the traces below list init_admob
        // after init_firebase. Trace order is the order of sending and not the order of the calls.
        QCOMPARE(f.calls.value(1), QStringLiteral("backend.init"));
        QCOMPARE(f.ads.initializeCalls, 1);
        QCOMPARE(f.consent.updates, 0); // no consent flow
        // init_admob is held with the others, in its place.
        const QStringList names = f.perf.names();
        QCOMPARE(names.mid(0, 4), (QStringList{"init_hive_dotenv", "init_firebase", "init_admob", "init_gdpr_ads"}));
        QVERIFY(!names.contains(QStringLiteral("init_consent")));
        // On this path the trace is held and gets the attribute when it is sent, unlike the ad
        // start from the consent callback, which is traced at once without any.
        QCOMPARE(f.perf.find(QStringLiteral("init_admob"))->attributes.value(QStringLiteral("clarity_on")),
                 QStringLiteral("false"));
        // Install attribution started from the cached path, once.
        QVERIFY(Services::attributionStarted);
        QCOMPARE(f.attribution.starts, 1);
        QVERIFY(!Services::attributionWatchdogActive());
    }

    // Without a readable store nobody can tell whether consent was given. Start-up must then ask
    // again instead of starting the ads on a guess.
    void unopenedStoreCountsAsConsentNotSettled()
    {
        ServicesFixture f;
        f.storeConsent();
        CacheHelper::resetForTests(); // the consent is on disk, but the store will not open
        QFile blocker(f.dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.host.dataDir = blocker.fileName() + QStringLiteral("/sub");
        QVERIFY(f.runInit());
        QVERIFY(!CacheHelper::instance().isOpen());
        // No early start: the consent flow ran, and start-up went on.
        QCOMPARE(f.consent.updates, 1);
        // init_consent is recorded only when the flow is waited for, so its presence confirms that
        // the path for stored consent was not taken.
        QVERIFY(f.perf.find(QStringLiteral("init_consent")));
        QVERIFY(f.perf.find(QStringLiteral("init_gdpr_ads")));
        QCOMPARE(f.analytics.count(QStringLiteral("app_open_count")), 1);
    }

    void consentAnsweredOnFirstRunStartsAdsAndAttribution()
    {
        ServicesFixture f;
        QVERIFY(f.runInit());
        QCOMPARE(f.consent.updates, 1);
        // The answer is written to the store, which is what lets a later start skip the flow.
        QVERIFY(CacheHelper::instance().isConsentSelected());
        QCOMPARE(f.ads.initializeCalls, 1);
        // The callback's ad start is traced at once, before the held timings,
        // without attributes (the flag had not been read yet).
        const QStringList names = f.perf.names();
        QCOMPARE(names.mid(0, 5),
                 (QStringList{"init_admob", "init_hive_dotenv", "init_firebase", "init_consent", "init_gdpr_ads"}));
        QVERIFY(f.perf.find(QStringLiteral("init_admob"))->attributes.isEmpty());
        // The consent callback has started attribution, so the watchdog that would otherwise do it
        // is no longer needed and must be gone.
        QCOMPARE(f.attribution.starts, 1);
        QVERIFY(!Services::attributionWatchdogActive());
    }

    // A failed consent update leads to different decisions: the ad service stays off, so there is
    // no init_admob trace either, while install attribution starts anyway.
    void consentErrorStartsAttributionAndTheStepGoesOn()
    {
        ServicesFixture f;
        LogCapture logs;
        f.consent.answers = {ScriptedConsent::offline()};
        QVERIFY(f.runInit());
        QVERIFY(logs.contains(QStringLiteral("LOG E: consent information update failed")));
        QCOMPARE(f.ads.initializeCalls, 0);
        QCOMPARE(f.attribution.starts, 1); // "ump-error"
        QVERIFY(f.perf.find(QStringLiteral("init_consent")));
        QVERIFY(!f.perf.find(QStringLiteral("init_admob")));
    }

    // The watchdog counts from the start of the consent flow and not from the end of start-up, so
    // the time already spent waiting is part of its limit.
    void watchdogStartsAttributionSixtySecondsAfterTheFlowBegan()
    {
        ServicesFixture f;
        f.consent.answers.clear(); // the consent platform never answers
        auto t = Services::init();
        f.clock.clock.advance(GdprHelper::kInitTimeoutMs - 1);
        QVERIFY(!t.isDone());
        f.clock.clock.advance(1); // the consent wait is bounded by 5 s
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(f.perf.find(QStringLiteral("init_consent"))->durationMs, GdprHelper::kInitTimeoutMs);
        QVERIFY(!Services::attributionStarted);
        QVERIFY(Services::attributionWatchdogActive());
        // kInitTimeoutMs has already passed. With limits of 60 s and 5 s this adds 54999 ms and
        // stops at 59999, one millisecond before the watchdog is due.
        f.clock.clock.advance(Services::kAttributionWatchdogMs - GdprHelper::kInitTimeoutMs - 1);
        QCOMPARE(f.attribution.starts, 0);
        f.clock.clock.advance(1);
        QVERIFY(Services::attributionStarted);
        QCOMPARE(f.attribution.starts, 1);
        QVERIFY(!Services::attributionWatchdogActive());
        // A later trigger only passes the consent signals on.
        Services::_startAppsFlyerAfterConsent(QStringLiteral("ump-callback"));
        // Another full watchdog period passes to show that the later trigger armed no new timer
        // and that the old one does not fire twice.
        f.clock.clock.advance(Services::kAttributionWatchdogMs);
        QCOMPARE(f.attribution.starts, 1);
    }

    void onlyTheFirstTriggerStartsAttribution()
    {
        ServicesFixture f;
        // Holds the start open, so the next triggers arrive while it is neither finished nor
        // failed. runInit still completes, so start-up does not wait for attribution.
        f.attribution.holdStart.emplace();
        QVERIFY(f.runInit()); // "ump-callback": the start is still running
        QCOMPARE(f.attribution.starts, 1);
        // The first trigger claims the start as soon as it begins, not when it succeeds. If later
        // ones checked only for success, each of these calls would start it again.
        Services::_startAppsFlyerAfterConsent(QStringLiteral("watchdog"));
        Services::_startAppsFlyerAfterConsent(QStringLiteral("gdpr-hata"));
        f.attribution.holdStart->complete();
        QCOMPARE(f.attribution.starts, 1);
        QVERIFY(Services::attributionStarted);
    }

    // The counterpart of the claim: a start that throws gives it back, so attribution is not lost
    // for the run. The counter goes 1, 2, 2, since the trigger after the success does nothing.
    void failedAttributionStartIsRetriedByTheNextTrigger()
    {
        ServicesFixture f;
        LogCapture logs;
        f.storeConsent();
        f.attribution.failStarts = 1;
        QVERIFY(f.runInit()); // "cache-erken-admob": the start throws
        QCOMPARE(f.attribution.starts, 1);
        QVERIFY(!Services::attributionStarted);
        QVERIFY(logs.contains(QStringLiteral("LOG E: install attribution did not start (cache-erken-admob)")));
        Services::_startAppsFlyerAfterConsent(QStringLiteral("watchdog"));
        QCOMPARE(f.attribution.starts, 2);
        QVERIFY(Services::attributionStarted);
        Services::_startAppsFlyerAfterConsent(QStringLiteral("ump-callback"));
        QCOMPARE(f.attribution.starts, 2);
    }

    void failedConsentFlowIsRerunOnceWhenTheNetworkReturns()
    {
        ServicesFixture f;
        // The third answer would succeed, but it must never be used. A second rerun would show as
        // a third update.
        f.consent.answers = {ScriptedConsent::offline(), ScriptedConsent::offline(), std::nullopt};
        // The network has to be known as offline first, so that the later update counts as a
        // return and runs the listeners.
        AdLoadNetwork::update(false);
        QVERIFY(f.runInit());
        QCOMPARE(f.consent.updates, 1);
        QVERIFY(GdprHelper::instance().lastFailed());

        AdLoadNetwork::update(true); // back online: listeners run 3 s later
        f.clock.clock.advance(AdLoadNetwork::kOnlineDelayMs - 1);
        QCOMPARE(f.consent.updates, 1);
        f.clock.clock.advance(1);
        QCOMPARE(f.consent.updates, 2);
        QVERIFY(Services::consentRetried);
        // The rerun failed too, so the loop below finds every condition for a retry except that
        // the single one is already used up.
        QVERIFY(GdprHelper::instance().lastFailed()); // failed again

        // Never a second time in this run.
        for (int i = 0; i < 3; ++i) {
            // Each round loses and regains the network, then waits long enough for both the
            // listener delay and the retry delay after a failed flow, so that neither route can
            // start another update.
            AdLoadNetwork::update(false);
            AdLoadNetwork::update(true);
            f.clock.clock.advance(AdLoadNetwork::kOnlineDelayMs + Services::kConsentRetryDelayMs);
        }
        QCOMPARE(f.consent.updates, 2);
    }

    // The retry is postponed and not dropped: the reconnect leaves a lifecycle listener behind,
    // and the return to the foreground runs the flow.
    void consentRetryInTheBackgroundWaitsForTheForeground()
    {
        ServicesFixture f;
        f.consent.answers = {ScriptedConsent::offline(), std::nullopt};
        AdLoadNetwork::update(false);
        QVERIFY(f.runInit());
        f.lifecycle.set(AppLifecycleState::Paused);
        AdLoadNetwork::update(true);
        f.clock.clock.advance(AdLoadNetwork::kOnlineDelayMs);
        QCOMPARE(f.consent.updates, 1);
        QVERIFY(Services::hasRetryResumeListener());
        // The one retry of the run counts as used only when it really starts, so waiting in the
        // background does not spend it.
        QVERIFY(!Services::consentRetried);
        // Another reconnect in the background adds no second listener.
        AdLoadNetwork::update(false);
        AdLoadNetwork::update(true);
        f.clock.clock.advance(AdLoadNetwork::kOnlineDelayMs);
        QCOMPARE(f.lifecycle.listeners(), 1);

        // Inactive is not the foreground yet, so only Resumed may start the rerun.
        f.lifecycle.set(AppLifecycleState::Inactive);
        QCOMPARE(f.consent.updates, 1);
        f.lifecycle.set(AppLifecycleState::Resumed);
        QCOMPARE(f.consent.updates, 2);
        // The listener removes itself after use. If it stayed, each later return to the app would
        // run into it again, which the last lines of this test rule out.
        QVERIFY(!Services::hasRetryResumeListener());
        QCOMPARE(f.lifecycle.listeners(), 0);
        // The rerun succeeded: ads and attribution are up.
        QVERIFY(CacheHelper::instance().isConsentSelected());
        QCOMPARE(f.ads.initializeCalls, 1);
        f.lifecycle.set(AppLifecycleState::Paused);
        f.lifecycle.set(AppLifecycleState::Resumed);
        QCOMPARE(f.consent.updates, 2);
    }

    void flowFailingAfterTheReconnectIsRetriedThreeSecondsLater_data()
    {
        QTest::addColumn<bool>("offlineAtRetry");
        QTest::newRow("online") << false;
        QTest::newRow("offline again") << true;
    }
    // Here the reconnect comes before the failure, so there is nothing to retry yet. The retry is
    // armed instead, and the failure turns it into a timer.
    void flowFailingAfterTheReconnectIsRetriedThreeSecondsLater()
    {
        QFETCH(bool, offlineAtRetry);
        ServicesFixture f;
        f.consent.hold.emplace(); // the first update answers when the test says
        // The held first update is answered by hand, so this success is left for the rerun.
        f.consent.answers = {std::nullopt};
        AdLoadNetwork::update(false);
        // Init ends although the update is still held, because its wait for consent is bounded.
        // The flow itself stays in progress.
        QVERIFY(f.runInit());
        QVERIFY(GdprHelper::instance().inProgress());
        // The network returns while the flow is still running: the retry is armed.
        AdLoadNetwork::update(true);
        f.clock.clock.advance(AdLoadNetwork::kOnlineDelayMs);
        QVERIFY(Services::consentRetryArmed);
        QCOMPARE(f.consent.updates, 1);
        // The flow fails now; 3 s later the ad set-up is retried unless offline.
        f.consent.hold->complete(ScriptedConsent::offline());
        QVERIFY(GdprHelper::instance().lastFailed());
        // The armed flag and the pending timer are two separate states: the failure clears the
        // first and sets the second.
        QVERIFY(!Services::consentRetryArmed);
        QVERIFY(Services::consentRetryPending());
        if (offlineAtRetry)
            AdLoadNetwork::update(false);
        f.clock.clock.advance(Services::kConsentRetryDelayMs - 1);
        QCOMPARE(f.consent.updates, 1);
        f.clock.clock.advance(1);
        QCOMPARE(f.consent.updates, offlineAtRetry ? 1 : 2);
        // Finding the network gone when the timer fires does not use up the retry, so the next
        // reconnect may still run it.
        QCOMPARE(Services::consentRetried, !offlineAtRetry);
        if (offlineAtRetry) {
            // The next return of the network reruns it instead.
            AdLoadNetwork::update(true);
            f.clock.clock.advance(AdLoadNetwork::kOnlineDelayMs);
            QCOMPARE(f.consent.updates, 2);
            QVERIFY(Services::consentRetried);
        }
        // Both rows end alike, with consent stored and the ad service started exactly once.
        QVERIFY(CacheHelper::instance().isConsentSelected());
        QCOMPARE(f.ads.initializeCalls, 1);
    }

    // The rows sit on both sides of the limit: an answer at 199 ms still counts, one at 200 ms is
    // too late. Bluetooth counts as online, and a failed read leaves the state unknown instead of
    // offline.
    void earlyConnectivityFeedsTheAdNetworkWithinItsCap_data()
    {
        QTest::addColumn<int>("answerAtMs"); // -1: the read fails
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<int>("expected"); // -1 unknown, 0 offline, 1 online
        QTest::newRow("wifi at once") << 0 << "wifi" << 1;
        QTest::newRow("none at once") << 0 << "none" << 0;
        QTest::newRow("bluetooth at 150 ms") << 150 << "bluetooth" << 1;
        QTest::newRow("wifi at 199 ms") << 199 << "wifi" << 1;
        QTest::newRow("wifi at 200 ms") << 200 << "wifi" << -1;
        QTest::newRow("wifi at 5 s") << 5000 << "wifi" << -1;
        QTest::newRow("read fails") << -1 << "wifi" << -1;
    }
    void earlyConnectivityFeedsTheAdNetworkWithinItsCap()
    {
        QFETCH(int, answerAtMs);
        QFETCH(QString, kinds);
        QFETCH(int, expected);
        ServicesFixture f;
        // Keeps the read open, so the test decides at which moment the answer arrives.
        f.connectivity.pending.emplace();
        f.connectivity.fail = answerAtMs < 0;
        QVERIFY(f.runInit()); // the preload task now waits for the read
        QCOMPARE(f.connectivity.reads, 1);
        QVERIFY(!AdLoadNetwork::online().has_value());
        // For 200 ms the time-out fires within this advance, before the read is completed below,
        // so that answer is late and must be ignored.
        if (answerAtMs > 0)
            f.clock.clock.advance(answerAtMs);
        f.connectivity.pending->complete(ConnectivityKinds{*connectivityKindFromName(kinds)});
        // Three states are told apart: -1 becomes an empty optional, 0 false and 1 true. Unknown
        // must not be mixed up with offline.
        const std::optional<bool> want = expected < 0 ? std::nullopt : std::optional<bool>(expected == 1);
        QCOMPARE(AdLoadNetwork::online(), want);
        // Runs past the limit once more: a time-out that comes after an answer in time must not
        // wipe the state, and a late answer must not appear afterwards.
        f.clock.clock.advance(Services::kEarlyConnectivityWaitMs);
        QCOMPARE(AdLoadNetwork::online(), want);
    }

    void transitionInterstitialIsPreloadedOnlyAfterTheFirstOpen_data()
    {
        QTest::addColumn<bool>("firstOpen");
        QTest::newRow("first open") << true;
        QTest::newRow("later open") << false;
    }
    void transitionInterstitialIsPreloadedOnlyAfterTheFirstOpen()
    {
        QFETCH(bool, firstOpen);
        ServicesFixture f;
        if (!firstOpen)
            f.openedBefore();
        QVERIFY(f.runInit());
        // The trace stands for the preload, so it must be missing on a first open and present on a
        // later one.
        QCOMPARE(bool(f.perf.find(QStringLiteral("init_session_interstitial"))), !firstOpen);
        // The ad network learns of the connection either way.
        QCOMPARE(AdLoadNetwork::online(), std::optional<bool>(true));
    }

    // Checks the connections that start-up makes between parts by sending something through each
    // one and looking at the far end.
    void hooksConnectConnectivityAdSlotsAndConsent()
    {
        ServicesFixture f;
        QVERIFY(f.runInit());
        // The consent helper reports failures to start-up.
        QVERIFY(bool(GdprHelper::instance().onFlowFailed));
        // The banner resumes with the ad slots, through AppManager.
        FakeAdSlots adSlots;
        AppManager::Collaborators c;
        c.adSlots = &adSlots;
        AppManager::instance().setCollaborators(c);
        AdLoadSlots::resumeAll(QStringLiteral("app_resumed"));
        // The reason passed to resumeAll arrives unchanged at the fake slots, which shows the path
        // from the slot registry to the banner is connected.
        QCOMPARE(adSlots.calls, QStringList{QStringLiteral("resumeBanner:app_resumed")});
        // adSlots is a local object, so AppManager must drop its address before the test function
        // ends.
        AppManager::resetForTests();
        // Connectivity changes reach the ad network's state.
        ConnectivityManager connectivity(&f.connectivity);
        // Sends a change as the platform would. The ad network's state is checked directly
        // afterwards, so the whole chain has to run within this call.
        f.connectivity._changes.add(ConnectivityKinds{ConnectivityKind::none});
        QCOMPARE(AdLoadNetwork::online(), std::optional<bool>(false));
        f.connectivity._changes.add(ConnectivityKinds{ConnectivityKind::mobile});
        QCOMPARE(AdLoadNetwork::online(), std::optional<bool>(true));
    }

    void compassChannelAnswersWatchEventsAfterStartUp()
    {
        ServicesFixture f;
        // Two messengers joined in one process: app is handed to the host for start-up to use, and
        // hostSide plays the platform that sends the watch event.
        BinaryMessenger app, hostSide;
        BinaryMessenger::pair(app, hostSide);
        // Must be set before init, which attaches the compass channel to the host's messenger.
        f.host.messenger = &app;
        MethodChannel toApp(&hostSide, kCompassChannelName);
        QVERIFY(f.runInit());
        const QCborValue event(QStringLiteral("watch_open|n=3"));
        auto t = toApp.invokeMethod(QStringLiteral("watchEventReceived"), event);
        // The reply is there as soon as the call returns, so the handler answered directly and no
        // clock step or event loop was needed.
        QVERIFY(t.isDone() && t.result().isSuccess());
        // The event text is watch_open|n=3, and what gets counted is the part before the bar.
        QCOMPARE(f.analytics.count(QStringLiteral("watch_open")), 1);
        // The messengers are declared after the fixture and so are destroyed before it. Clearing
        // the pointer keeps the host from holding a dead address during its own teardown.
        f.host.messenger = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
