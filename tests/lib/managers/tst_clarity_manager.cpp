/*
 * Checks when session replay may run and what follows from that decision, with fakes standing in
 * for analytics, device and replay service. A flag reader is installed on the ClarityManager
 * singleton before decide() runs prepareConfig(), because the flags are read during that call. The
 * returned config, enabled() and userId() must then agree, and events sent through
 * AnalyticsManager reach replay only after a yes. The user id travels later, once FrameScheduler
 * ends a frame.
 */
#include "lib/managers/analytics_manager.h"
#include "lib/managers/clarity_manager.h"
#include "runtime/testing/test_support.h"
#include "tests/support/analytics_fakes.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// The reader captures both values by copy, so it stays valid after this function returns. A key it
// does not know reads as false.
ClarityManager::FlagReader flags(bool clarity, bool reviewMode)
{
    return [=](const QString& key) {
        if (key == QLatin1String("enabled_clarity"))
            return clarity;
        if (key == QLatin1String("review_mode"))
            return reviewMode;
        return false;
    };
}
std::optional<ClarityConfig> decide()
{
    auto t = ClarityManager::instance().prepareConfig();
    // No event loop is run here, so the task has to be finished by the time it returns.
    Q_ASSERT(t.isDone());
    return t.result();
}
} // namespace

class TestClarityManager : public QObject {
    Q_OBJECT
private slots:
    void decision_data()
    {
        QTest::addColumn<bool>("clarity");
        QTest::addColumn<bool>("reviewMode");
        QTest::addColumn<QString>("instanceId"); // "-" for none
        QTest::addColumn<QString>("systemVersion");
        QTest::addColumn<bool>("deviceInfoFails");
        QTest::addColumn<bool>("runs");
        // This is the baseline. Each row that expects no replay differs from it in a single value,
        // so a failure points at one condition.
        QTest::newRow("all conditions hold") << true << false << "id-1" << "17.2" << false << true;
        QTest::newRow("flag off") << false << false << "id-1" << "17.2" << false << false;
        QTest::newRow("review mode") << true << true << "id-1" << "17.2" << false << false;
        QTest::newRow("no instance id") << true << false << "-" << "17.2" << false << false;
        QTest::newRow("empty instance id") << true << false << "" << "17.2" << false << false;
        // These rows bracket the version limit: 12.5.7 is refused and 13.0 accepted, while 16
        // shows that a missing dot does no harm.
        QTest::newRow("system 12") << true << false << "id-1" << "12.5.7" << false << false;
        QTest::newRow("system 13") << true << false << "id-1" << "13.0" << false << true;
        QTest::newRow("system without dot") << true << false << "id-1" << "16" << false << true;
        QTest::newRow("system not a number") << true << false << "id-1" << "beta.1" << false << false;
        // 12.0 would be refused if it could be read, so this row shows that a failed device read
        // does not block replay.
        QTest::newRow("device unreadable") << true << false << "id-1" << "12.0" << true << true;
    }
    void decision()
    {
        QFETCH(bool, clarity);
        QFETCH(bool, reviewMode);
        QFETCH(QString, instanceId);
        QFETCH(QString, systemVersion);
        QFETCH(bool, deviceInfoFails);
        QFETCH(bool, runs);
        AnalyticsFixture f;
        // The column holds a plain string, so "-" stands for an absent id and keeps it apart from
        // the empty one.
        f.analytics.instanceId = instanceId == QLatin1String("-") ? std::nullopt : std::optional<QString>(instanceId);
        f.device.device.systemVersion = systemVersion;
        f.device.deviceInfoFails = deviceInfoFails;
        ClarityManager::instance().setFlagReader(flags(clarity, reviewMode));

        const auto config = decide();
        QCOMPARE(config.has_value(), runs);
        QCOMPARE(ClarityManager::instance().enabled(), runs);
        QCOMPARE(ClarityManager::instance().userId().has_value(), runs);
        if (runs) {
            QCOMPARE(config->projectId, QStringLiteral("abcde12345"));
            QCOMPARE(config->logLevel, ClarityLogLevel::none);
            QCOMPARE(*ClarityManager::instance().userId(), instanceId);
        }
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("x"));
        QCOMPARE(f.replay.events.size(), runs ? 1 : 0);
    }

    void userIdGoesToReplayAfterTheNextFrame()
    {
        AnalyticsFixture f;
        QVERIFY(f.enableReplay());
        QVERIFY(f.replay.userIds.isEmpty());
        FrameScheduler::instance().frameEnded();
        QCOMPARE(f.replay.userIds, QStringList{QStringLiteral("instance-1")});
    }

    void userIdNotGivenWhenReplayWasTurnedOffBeforeTheFrame()
    {
        AnalyticsFixture f;
        QVERIFY(f.enableReplay());
        ClarityManager::instance().setFlagReader(flags(false, false));
        // The second decision has to withdraw the first one's pending hand-over, which is still
        // waiting for the frame.
        QVERIFY(!decide());
        FrameScheduler::instance().frameEnded();
        QVERIFY(f.replay.userIds.isEmpty());
    }

    void failingInstanceIdKeepsReplayOff()
    {
        AnalyticsFixture f;
        // The failure must end as an empty result, since decide() reads result() directly.
        f.analytics.instanceIdFails = true;
        ClarityManager::instance().setFlagReader(flags(true, false));
        QVERIFY(!decide());
        QVERIFY(!ClarityManager::instance().enabled());
    }

    void withoutAProjectReplayStaysOff()
    {
        AnalyticsFixture f;
        // Cleared after the fixture is built and with the flags in favour, so the missing project
        // alone decides.
        ClarityManager::setProjectId(QString());
        ClarityManager::instance().setFlagReader(flags(true, false));
        QVERIFY(!decide());
        QVERIFY(!ClarityManager::instance().enabled());
    }

    void flagsAreReadOnceAtTheDecision()
    {
        AnalyticsFixture f;
        bool clarity = true;
        // Captured by reference, so a second read after the decision would see the changed value
        // and the event below would not arrive.
        ClarityManager::instance().setFlagReader([&clarity](const QString& k) { return k == QLatin1String("enabled_clarity") && clarity; });
        QVERIFY(decide());
        clarity = false; // a later change neither starts nor stops replay
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("later"));
        QCOMPARE(f.replay.events, QStringList{QStringLiteral("later")});
    }

    void startReplayInitialisesTheService()
    {
        AnalyticsFixture f;
        auto t = ClarityManager::startReplay(ClarityConfig{QStringLiteral("abcde12345"), ClarityLogLevel::none});
        QVERIFY(t.isDone() && t.result());
        QCOMPARE(f.replay.initialized, QStringList{QStringLiteral("abcde12345")});
    }
};

QTEST_GUILESS_MAIN(TestClarityManager)
#include "tst_clarity_manager.moc"
