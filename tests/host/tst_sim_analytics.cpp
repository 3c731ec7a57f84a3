/*
 * Sends analytics and session replay calls into a simulated platform and checks the lines that
 * land in an events file. Each test builds a fixture that installs the simulation on a host, makes
 * that host current and opens the log, so the fixture has to exist before the first call. Calls go
 * in through the AnalyticsManager facade or straight through the host's platform interfaces, and
 * the file is then read back as JSON objects.
 */
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/clarity_manager.h"
#include "lib/platform/analytics_platform.h"
#include "runtime/fake_clock.h"
#include "tests/support/host_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::host;

namespace {
struct SimFixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    BinaryMessenger app, hostSide;
    Host host;
    std::unique_ptr<SimulatedPlatform> sim;
    QString events;
    explicit SimFixture(const QString& analyticsOption)
    {
        // The simulation is given one end of the pair and the host the other. Both messengers are
        // declared before the simulation, so they outlive it.
        BinaryMessenger::pair(app, hostSide);
        QStringList args{QStringLiteral("zenvoro"), QStringLiteral("--data-dir"), dir.path()};
        // An empty option adds no --set at all, which leaves the simulation on its default
        // behaviour; "fail" becomes --set analytics=fail.
        if (!analyticsOption.isEmpty())
            args << QStringLiteral("--set") << QStringLiteral("analytics=") + analyticsOption;
        sim = std::make_unique<SimulatedPlatform>(HostOptions::parse(args), &hostSide);
        host.messenger = &app;
        host.dataDir = dir.path();
        sim->install(host);
        Host::setCurrent(&host);
        events = dir.filePath(QStringLiteral("events.jsonl"));
        EventsLog::instance().open(events);
        ClarityManager::resetForTests();
    }
    ~SimFixture()
    {
        // Reset while the host is still current; the host is cleared before the members are
        // destroyed, so no pointer to a dead host remains.
        ClarityManager::resetForTests();
        Host::setCurrent(nullptr);
    }
};
} // namespace

class TestSimAnalytics : public QObject {
    Q_OBJECT
private slots:
    void callsBecomeEventLines()
    {
        SimFixture f{QString()};
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("app_open_count"), {{QStringLiteral("open_count"), 1}});
        AnalyticsManager::setUserProperty(QStringLiteral("push_optin"), QStringLiteral("false"));
        QVERIFY(f.host.get<AnalyticsPlatform>()->logScreenView(QStringLiteral("/home")).isDone());
        f.host.get<SessionReplayPlatform>()->sendCustomEvent(QStringLiteral("app_open_count"));

        const auto lines = zenvoro::testing::readEventsFile(f.events);
        // Four calls through three different interfaces give four lines, in the order of the
        // calls, so the indexes below match them one to one.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].value(QStringLiteral("type")).toString(), QStringLiteral("event"));
        QCOMPARE(lines[0].value(QStringLiteral("name")).toString(), QStringLiteral("app_open_count"));
        // toInt() gives 0 for a JSON string, so this also shows that the count was written as a
        // number. In the same way toString() below would give "" if "false" had been turned into a
        // boolean.
        QCOMPARE(lines[0].value(QStringLiteral("params")).toObject().value(QStringLiteral("open_count")).toInt(), 1);
        QCOMPARE(lines[1].value(QStringLiteral("type")).toString(), QStringLiteral("user_property"));
        QCOMPARE(lines[1].value(QStringLiteral("value")).toString(), QStringLiteral("false"));
        QCOMPARE(lines[2].value(QStringLiteral("type")).toString(), QStringLiteral("screen_view"));
        QCOMPARE(lines[2].value(QStringLiteral("screen_name")).toString(), QStringLiteral("/home"));
        QCOMPARE(lines[3].value(QStringLiteral("type")).toString(), QStringLiteral("replay_event"));
    }

    void instanceIdIsStablePerDataDirectory()
    {
        SimFixture f{QString()};
        auto a = f.host.get<AnalyticsPlatform>()->appInstanceId();
        auto b = f.host.get<AnalyticsPlatform>()->appInstanceId();
        QVERIFY(a.result().has_value() && !a.result()->isEmpty());
        QCOMPARE(*a.result(), *b.result());
    }

    void failingServiceWritesNothingAndTheFacadeCarriesOn()
    {
        SimFixture f(QStringLiteral("fail"));
        auto t = AnalyticsManager::sendAnalyticsEvent(QStringLiteral("app_open_count"));
        // The facade ends without an error although the service fails. The platform call further
        // down, made without the facade, does report the error.
        QVERIFY(t.isDone() && !t.hasError());
        auto p = AnalyticsManager::setUserProperty(QStringLiteral("push_optin"), QStringLiteral("true"));
        QVERIFY(p.isDone() && !p.hasError());
        QVERIFY(f.host.get<AnalyticsPlatform>()->appInstanceId().hasError());
        QVERIFY(zenvoro::testing::readEventsFile(f.events).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSimAnalytics)
#include "tst_sim_analytics.moc"
