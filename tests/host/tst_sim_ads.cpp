// The simulated ads, consent and attribution services: scripted from --set
// options and writing what they are asked to the events file, driven through
// the app's own ads service, consent helper and attribution client.
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/ads_service/ads_service.h"
#include "lib/managers/attribution_client.h"
#include "lib/managers/gdpr_helper.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::host;

namespace {
// The destructor body runs before the members go, so the singletons are reset while the host and
// the simulation still exist. The members are then destroyed in reverse order: the simulation
// first, the temporary directory last, once nothing writes to it.
struct SimFixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    Host host;
    std::unique_ptr<SimulatedPlatform> sim;
    explicit SimFixture(const QStringList& sets)
    {
        QStringList args{QStringLiteral("zenvoro")};
        // Each entry becomes a pair of arguments, so "consent=required" reaches the parser as
        // --set consent=required. The leading "zenvoro" stands where a program name would.
        for (const QString& s : sets)
            args << QStringLiteral("--set") << s;
        sim = std::make_unique<SimulatedPlatform>(HostOptions::parse(args), nullptr);
        sim->install(host);
        Host::setCurrent(&host);
        // The log is one instance for the whole process, so it is closed before it is pointed at
        // this fixture's own file.
        EventsLog::instance().close();
        EventsLog::instance().open(dir.filePath(QStringLiteral("events.jsonl")));
        // The old cache instance is dropped first and the directory set before initializeHive(),
        // so the store opened belongs to this test and no consent answer carries over from an
        // earlier one.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        Q_UNUSED(t);
        GdprHelper::resetForTests();
        AdsService::resetForTests();
        AttributionClient::resetForTests();
    }
    ~SimFixture()
    {
        GdprHelper::resetForTests();
        AdsService::resetForTests();
        AttributionClient::resetForTests();
        CacheHelper::resetForTests();
        Host::setCurrent(nullptr);
        EventsLog::instance().close();
    }
    // "type:call" of every ads, consent and attribution line written so far.
    QStringList calls() const
    {
        // The file is read afresh on each call, so a test can ask at any point. A file that can't
        // be opened gives an empty list, the same as one with no matching lines.
        QFile f(dir.filePath(QStringLiteral("events.jsonl")));
        QStringList out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        // The piece after the last newline is empty. It parses to an empty object whose type is
        // "", which is not in the list below, so it is skipped without a special case.
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            static const QStringList mine{QStringLiteral("ads"), QStringLiteral("consent"), QStringLiteral("attribution")};
            if (mine.contains(o.value(QLatin1String("type")).toString()))
                out << o.value(QLatin1String("type")).toString() + QLatin1Char(':') + o.value(QLatin1String("call")).toString();
        }
        return out;
    }
};
} // namespace

class TestSimAds : public QObject {
    Q_OBJECT
private slots:
    void requiredConsentShowsFormAfterDelay()
    {
        SimFixture f({QStringLiteral("consent=required"), QStringLiteral("consent_delay=400")});
        int done = 0;
        // The returned task and the callback are separate signals. At 400 ms the task has ended
        // but the callback has not run; at 800 ms, after the form is answered, it has run exactly
        // once.
        auto t = GdprHelper::instance().init([&done] { ++done; });
        f.clock.clock.advance(400);
        QVERIFY(t.isDone());
        QCOMPARE(done, 0);
        f.clock.clock.advance(400);
        QCOMPARE(done, 1);
        QVERIFY(CacheHelper::instance().isConsentSelected());
        // The whole sequence is compared, so an extra or reordered call fails too. The second
        // load_form comes after the answer: the helper fetches a form again once the first is
        // used.
        QCOMPARE(f.calls(), (QStringList{QStringLiteral("consent:request_update"), QStringLiteral("consent:load_form"),
                                          QStringLiteral("consent:show_form"), QStringLiteral("consent:form_answered"),
                                          QStringLiteral("consent:load_form")}));
    }

    void consentErrorAndHang_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("answersError");
        QTest::addColumn<qint64>("answeredAfter");
        // An error is an answer, so the task ends with a value and lastFailed() is set. A hang
        // ends at 5000 ms with an empty result and lastFailed() stays false.
        QTest::newRow("error") << "error" << true << qint64(300);
        QTest::newRow("hang") << "hang" << false << qint64(5000);
    }
    void consentErrorAndHang()
    {
        QFETCH(QString, mode);
        QFETCH(bool, answersError);
        QFETCH(qint64, answeredAfter);
        SimFixture f({QStringLiteral("consent=") + mode});
        auto t = GdprHelper::instance().init({});
        // Stopping one millisecond short and then stepping over pins the exact moment: for the
        // error row, still waiting at 299 ms and ended at 300 ms.
        f.clock.clock.advance(answeredAfter - 1);
        QVERIFY(!t.isDone());
        f.clock.clock.advance(1);
        QVERIFY(t.isDone());
        QCOMPARE(t.result().has_value(), answersError);
        QCOMPARE(GdprHelper::instance().lastFailed(), answersError);
    }

    // The SDK is started once; a failed or hung start is reported as a
    // failure and leaves the service not initialised.
    void adsServiceStartsOnceAndReportsWhatTheSdkDid_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("answeredAfter");
        QTest::addColumn<bool>("up");
        QTest::newRow("ok") << "ok" << qint64(200) << true;
        // A failure takes as long as a success, 200 ms, so only the outcome differs between these
        // two rows. The hang row takes its time from the service's own constant and follows it if
        // that changes.
        QTest::newRow("fail") << "fail" << qint64(200) << false;
        // An SDK that never answers does not hold start-up forever.
        QTest::newRow("hang") << "hang" << AdsService::kSdkInitTimeoutMs << false;
    }
    void adsServiceStartsOnceAndReportsWhatTheSdkDid()
    {
        QFETCH(QString, mode);
        QFETCH(qint64, answeredAfter);
        QFETCH(bool, up);
        SimFixture f({QStringLiteral("ads=") + mode});
        auto t = AdsService::initAdService();
        // Called while the first start is still pending. Both tasks must end at the same moment
        // with the same outcome, and the count of ads:initialize at the end shows that only one
        // request went out.
        auto second = AdsService::initAdService();
        f.clock.clock.advance(answeredAfter - 1);
        QVERIFY(!t.isDone());
        QVERIFY(!second.isDone()); // a second call ends with the first
        f.clock.clock.advance(1);
        QVERIFY(t.isDone() && t.hasError() == !up);
        QVERIFY(second.isDone() && second.hasError() == !up);
        QCOMPARE(AdsService::instance().initialised(), up);
        QCOMPARE(f.calls().count(QStringLiteral("ads:initialize")), 1);
    }

    void attributionStartFailureReachesTheCaller()
    {
        SimFixture f({QStringLiteral("attribution=fail")});
        auto created = AttributionClient::create(QStringLiteral("1234567890"), QStringLiteral("devkeydevkeydevkeydevk"));
        // Creating the client succeeds without moving the clock, even though the service is
        // scripted to fail. The failure belongs to the start below.
        QVERIFY(created.isDone() && !created.hasError());
        AttributionClient* client = AttributionClient::instance();
        QVERIFY(client && client->sdk());
        auto start = client->startAppsFlyerTracking();
        QVERIFY(start.isDone());
        QVERIFY(start.hasError());
        QVERIFY(!client->started());
        // Only the first four calls are compared, so the order of the set-up is fixed while
        // whatever follows initialize is left open.
        QCOMPARE(f.calls().mid(0, 4), (QStringList{QStringLiteral("attribution:create"), QStringLiteral("attribution:link_domain"),
                                                  QStringLiteral("attribution:tcf_collection"), QStringLiteral("attribution:initialize")}));
        // The SDK key never reaches the events file.
        QFile events(f.dir.filePath(QStringLiteral("events.jsonl")));
        QVERIFY(events.open(QIODevice::ReadOnly));
        // The text searched for is 12 characters of the 22-character key, so a shortened key in
        // the file would be caught as well.
        QVERIFY(!events.readAll().contains("devkeydevkey"));
    }

    void noBuildValuesNoClient()
    {
        SimFixture f({});
        // One empty value is enough: create() still succeeds and an instance exists, but without
        // an SDK. Starting it then ends without an error, unlike the failing start above, and
        // nothing is written.
        auto created = AttributionClient::create(QString(), QStringLiteral("key"));
        QVERIFY(created.isDone() && !created.hasError());
        QVERIFY(!AttributionClient::instance()->sdk());
        auto start = AttributionClient::instance()->startAppsFlyerTracking();
        QVERIFY(start.isDone() && !start.hasError());
        QVERIFY(f.calls().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSimAds)
#include "tst_sim_ads.moc"
