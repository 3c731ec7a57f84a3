// The dial design's sync with the phone: requests, waits, retries, the rule
// that makes a design the watch's own, and the messages the phone sends.
#include "runtime/fake_clock.h"
#include "tests/watch/watch_fakes.h"
#include "watch/compass_manager.h"
#include "watch/watch_keys.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::watch;
using namespace zenvoro::watch::testing;

namespace {
struct Fixture {
    FakeClockScope clock;
    SuiteScope suite;
    FakeLocationService locations;
    FakeHaptics haptics;
    FakeSession session;
    std::unique_ptr<CompassManager> model;
    void create(bool reachable = true)
    {
        session.reachable = reachable;
        model = std::make_unique<CompassManager>(locations, &haptics, &session);
    }
    void start()
    {
        create();
        session.completeActivation();
    }
    bool ownDesign() const { return suite.suite().boolean(kWatchCompassSelectedKey); }
    qint64 storedDesign() const { return suite.suite().integer(kWatchCompassKey); }
    QCborMap msg(const QString& k, const QCborValue& v) const
    {
        QCborMap m;
        m.insert(k, v);
        return m;
    }
};
} // namespace

class TstDesignSync : public QObject {
    Q_OBJECT
private slots:
    void creationSendsNothingActivationAsks()
    {
        Fixture f;
        f.create();
        QCOMPARE(f.session.sent.size(), 0);
        f.session.completeActivation();
        QCOMPARE(f.session.designRequests(), 1);
        QCOMPARE(f.session.sent.first().message.value(QStringLiteral("request")).toString(), QStringLiteral("getCurrentCompass"));
        QVERIFY(f.model->isLoadingPhoneCompass());
    }

    void phoneDesignBecomesOwn()
    {
        Fixture f;
        f.start();
        f.session.answerDesign(4);
        QCOMPARE(f.model->selectedCompass(), 4);
        QCOMPARE(f.storedDesign(), 4);
        QVERIFY(f.ownDesign());
        QVERIFY(!f.model->isLoadingPhoneCompass());
        QCOMPARE(f.model->requests(), 0);
        // From now on the phone's changes get an empty reply and nothing else.
        auto reply = f.session.receive(f.msg(QStringLiteral("compassChanged"), 2));
        QVERIFY(reply && reply->isEmpty());
        QCOMPARE(f.session.designRequests(), 1);
    }

    void phoneDesignZeroKeepsFollowing()
    {
        Fixture f;
        f.start();
        f.session.answerDesign(0);
        QCOMPARE(f.storedDesign(), 0);
        QVERIFY(f.suite.suite().contains(kWatchCompassKey));
        QVERIFY(!f.ownDesign());
        QCOMPARE(f.model->requests(), 0);
        auto reply = f.session.receive(f.msg(QStringLiteral("compassChanged"), 6));
        QVERIFY(reply && reply->isEmpty());
        QCOMPARE(f.session.designRequests(), 2);
        f.session.answerDesign(6);
        QCOMPARE(f.model->selectedCompass(), 6);
        QVERIFY(f.ownDesign());
    }

    void atMostThreeRequestsTwoSecondRetries()
    {
        Fixture f;
        f.start();
        f.session.failLastDesignRequest();
        f.clock.clock.advance(1999);
        QCOMPARE(f.session.designRequests(), 1);
        f.clock.clock.advance(1);
        QCOMPARE(f.session.designRequests(), 2);
        f.session.failLastDesignRequest();
        f.clock.clock.advance(2000);
        QCOMPARE(f.session.designRequests(), 3);
        f.session.failLastDesignRequest();
        f.clock.clock.advance(2000);
        QCOMPARE(f.session.designRequests(), 3); // the limit holds
        QCOMPARE(f.model->requests(), 3);
        f.model->requestCurrentCompass();
        QCOMPARE(f.session.designRequests(), 3);
        QVERIFY(!f.model->isLoadingPhoneCompass());
        // compassChanged resets the counter.
        f.session.receive(f.msg(QStringLiteral("compassChanged"), true));
        QCOMPARE(f.session.designRequests(), 4);
    }

    void waitEndsAfterFiveSeconds()
    {
        Fixture f;
        f.start();
        QVERIFY(f.model->isLoadingPhoneCompass());
        f.clock.clock.advance(4999);
        QVERIFY(f.model->isLoadingPhoneCompass());
        f.clock.clock.advance(1);
        QVERIFY(!f.model->isLoadingPhoneCompass());
        QCOMPARE(f.model->requests(), 1); // nothing answered: the count stays
    }

    void unreachableSendsNothing()
    {
        Fixture f;
        f.create(false);
        f.session.completeActivation();
        QCOMPARE(f.session.designRequests(), 0);
        QVERIFY(!f.model->isLoadingPhoneCompass());
        f.session.setReachable(true);
        QCOMPARE(f.session.designRequests(), 1);
    }

    void repliesWithoutIntegerAreIgnored_data()
    {
        QTest::addColumn<QCborValue>("value");
        QTest::newRow("text") << QCborValue(QStringLiteral("4"));
        QTest::newRow("float") << QCborValue(4.0);
        QTest::newRow("null") << QCborValue(QCborValue::Null);
    }
    void repliesWithoutIntegerAreIgnored()
    {
        QFETCH(QCborValue, value);
        Fixture f;
        f.start();
        f.session.answerDesign(value);
        QCOMPARE(f.model->selectedCompass(), 0);
        QVERIFY(f.model->isLoadingPhoneCompass());
        QVERIFY(!f.suite.suite().contains(kWatchCompassKey));
    }

    void designOutsideRangeNeverAdopted_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::newRow("12") << qint64(12);
        QTest::newRow("9") << qint64(9);
        QTest::newRow("-1") << qint64(-1);
    }
    void designOutsideRangeNeverAdopted()
    {
        QFETCH(qint64, value);
        Fixture f;
        f.start();
        f.session.answerDesign(value);
        QCOMPARE(f.model->selectedCompass(), 0);
        QVERIFY(!f.suite.suite().contains(kWatchCompassKey));
        QVERIFY(!f.ownDesign());
        f.model->setSelectedCompass(int(value));
        QCOMPARE(f.model->selectedCompass(), 0);
        QVERIFY(!f.suite.suite().contains(kWatchCompassKey));
    }

    void lateAnswerDoesNotOverwriteOwnChoice()
    {
        Fixture f;
        f.start();
        f.model->setSelectedCompass(7); // a swipe while the request is out
        QVERIFY(f.ownDesign());
        f.session.answerDesign(3);
        QCOMPARE(f.model->selectedCompass(), 7);
        QCOMPARE(f.storedDesign(), 7);
        QVERIFY(!f.model->isLoadingPhoneCompass());
    }

    void swipeToSamePageStoresNothing()
    {
        Fixture f;
        f.start();
        f.model->setSelectedCompass(0);
        QVERIFY(!f.suite.suite().contains(kWatchCompassKey));
        QVERIFY(!f.ownDesign());
    }

    void ownDesignRestoredAndNeverAsks()
    {
        Fixture f;
        f.suite.suite().setInteger(kWatchCompassKey, 5);
        f.suite.suite().setBoolean(kWatchCompassSelectedKey, true);
        f.start();
        QCOMPARE(f.model->selectedCompass(), 5);
        QCOMPARE(f.session.designRequests(), 0);
        f.model->requestCurrentCompass();
        QCOMPARE(f.session.designRequests(), 0);
    }

    void storedDesignOutsideRangeNotRestored()
    {
        Fixture f;
        f.suite.suite().setInteger(kWatchCompassKey, 42);
        f.suite.suite().setBoolean(kWatchCompassSelectedKey, true);
        f.start();
        QCOMPARE(f.model->selectedCompass(), 0);
    }

    void phoneMessages()
    {
        Fixture f;
        f.start();
        f.session.answerDesign(0);
        const int before = f.session.designRequests();
        // Both keys: handled as compassChanged.
        QCborMap both;
        both.insert(QStringLiteral("compassChanged"), 1);
        both.insert(QStringLiteral("request"), QStringLiteral("getAllEvents"));
        auto r1 = f.session.receive(both);
        QVERIFY(r1 && r1->isEmpty());
        QCOMPARE(f.session.designRequests(), before + 1);
        // The phone asking the watch for its design gets an empty reply.
        auto r2 = f.session.receive(f.msg(QStringLiteral("request"), QStringLiteral("getCurrentCompass")));
        QVERIFY(r2 && r2->isEmpty());
        auto r3 = f.session.receive(QCborMap());
        QVERIFY(r3 && r3->isEmpty());
    }

    void noSessionNoRequests()
    {
        Fixture f;
        f.model = std::make_unique<CompassManager>(f.locations, &f.haptics, nullptr);
        f.model->requestCurrentCompass();
        QVERIFY(!f.model->isLoadingPhoneCompass());
        QCOMPARE(f.session.sent.size(), 0);
    }

    void appearanceAsksOncePerActivation()
    {
        Fixture f;
        f.start();
        f.session.answerDesign(0); // the phone keeps the design the watch shows
        f.model->requestCurrentCompassOnAppear();
        QCOMPARE(f.session.designRequests(), 1); // already answered in this activation
        f.model->appDidBecomeActive();
        f.model->requestCurrentCompassOnAppear();
        QCOMPARE(f.session.designRequests(), 2);
        f.model->requestCurrentCompassOnAppear();
        QCOMPARE(f.session.designRequests(), 2);
    }
};

QTEST_GUILESS_MAIN(TstDesignSync)
#include "tst_design_sync.moc"
