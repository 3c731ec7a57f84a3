/*
 * Runs a connectivity manager against a fake platform and a hand-driven clock, and checks its
 * online flag, network band, change signal and what it tells the ad network. A test builds the
 * Fixture first and the manager second, so the manager's first read reaches the fake and its
 * delays run on the fake clock. Later changes go in through the fake's stream controller, and the
 * test moves time forward itself. The ad sink, the round trip report and the remote values are
 * static, so the fixture resets the two classes that own them before and after a test.
 */
#include "runtime/state_dump.h"
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "runtime/fake_clock.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace zenvoro;
using K = ConnectivityKind;

namespace {
class FakeConnectivity : public ConnectivityPlatform {
public:
    ConnectivityKinds current{K::wifi};
    bool fail = false;
    Task<ConnectivityKinds> checkConnectivity() override
    {
        // The error travels inside the returned task, so the caller meets it when it takes the
        // result and not at the call itself.
        if (fail)
            return Task<ConnectivityKinds>::fromError(std::make_exception_ptr(std::runtime_error("no service")));
        return Task<ConnectivityKinds>::fromValue(current);
    }
    Stream<ConnectivityKinds> onConnectivityChanged() override { return changes.stream(); }
    StreamController<ConnectivityKinds> changes;
};

struct Fixture {
    // Declared first, so the fake clock is in place before the constructor body runs and is
    // destroyed last, after the resets in the destructor.
    FakeClockScope clock;
    FakeConnectivity platform;
    // Every value passed to the sink, in order of arrival; an empty optional means the state is
    // unknown.
    QList<std::optional<bool>> adStates;
    Fixture()
    {
        ConnectivityManager::resetForTests();
        FirestoreCacheHelper::resetForTests();
        ConnectivityManager::setAdNetworkSink([this](std::optional<bool> s) { adStates.append(s); });
    }
    ~Fixture()
    {
        ConnectivityManager::resetForTests();
        FirestoreCacheHelper::resetForTests();
    }
};
} // namespace

class TestConnectivityManager : public QObject {
    Q_OBJECT
private slots:
    void rulesForConnectionKinds_data()
    {
        QTest::addColumn<ConnectivityKinds>("kinds");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("ad"); // -1 unknown, 0 false, 1 true
        QTest::newRow("wifi") << ConnectivityKinds{K::wifi} << true << 1;
        QTest::newRow("mobile") << ConnectivityKinds{K::mobile} << true << 1;
        QTest::newRow("vpn") << ConnectivityKinds{K::vpn} << true << 1;
        QTest::newRow("other") << ConnectivityKinds{K::other} << true << 1;
        // The two rules part here: bluetooth alone counts as offline for the app, while the ad
        // network is still told true.
        QTest::newRow("bluetooth alone") << ConnectivityKinds{K::bluetooth} << false << 1;
        QTest::newRow("bluetooth and ethernet") << ConnectivityKinds{K::bluetooth, K::ethernet} << true << 1;
        QTest::newRow("none") << ConnectivityKinds{K::none} << false << 0;
        // An empty list differs from none: both are offline, but the ad network gets unknown (-1)
        // and not false (0).
        QTest::newRow("empty") << ConnectivityKinds{} << false << -1;
    }
    void rulesForConnectionKinds()
    {
        QFETCH(ConnectivityKinds, kinds);
        QFETCH(bool, online);
        QFETCH(int, ad);
        QCOMPARE(ConnectivityManager::onlineRule(kinds), online);
        const auto a = ConnectivityManager::adNetworkOnline(kinds);
        QCOMPARE(a.has_value() ? int(*a) : -1, ad);

        Fixture f;
        f.platform.current = kinds;
        ConnectivityManager m(&f.platform);
        // No time is advanced before this check, because the fake's task is already complete and
        // the first read takes effect during construction.
        QCOMPARE(m.isOnline(), online);
        if (!online)
            QCOMPARE(m.band(), NetworkBand::offline);
        QCOMPARE(f.adStates.size(), 1);
        QCOMPARE(f.adStates.first().has_value() ? int(*f.adStates.first()) : -1, ad);
    }

    void firstReadNotifiesAtOnce()
    {
        Fixture f;
        ConnectivityManager m(&f.platform);
        QVERIFY(m.isOnline());
        // Set only after m has read, so just the second manager fails. Its offline result also
        // shows that m became online through its read and did not start that way.
        f.platform.fail = true;
        ConnectivityManager failed(&f.platform);
        QVERIFY(!failed.isOnline()); // a failed read keeps the starting state
    }

    void changeIsSeenAtOnceAndNotifiedOneSecondLater()
    {
        Fixture f;
        ConnectivityManager m(&f.platform);
        QSignalSpy spy(&m, &ConnectivityManager::changed);
        // The flag flips on arrival but the signal waits the full 1000 ms: none at 999, one after
        // 1 more.
        f.platform.changes.add({K::none});
        QVERIFY(!m.isOnline());
        QCOMPARE(spy.count(), 0);
        f.clock.clock.advance(999);
        QCOMPARE(spy.count(), 0);
        f.clock.clock.advance(1);
        QCOMPARE(spy.count(), 1);

        // an unchanged online result notifies nobody, but the ad network hears it
        f.platform.changes.add({K::bluetooth});
        // The manager was already offline from none, and bluetooth alone is offline too, so even
        // 2000 ms brings no second signal.
        f.clock.clock.advance(2000);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.adStates.last(), std::optional<bool>(true));

        // two quick changes each notify a second after their own arrival
        f.platform.changes.add({K::wifi});
        // Wifi arrives at 0 and none at 300. At 1000 the first signal fires (count 2), at 1300 the
        // second (count 3), so a later change neither cancels nor postpones an earlier one.
        f.clock.clock.advance(300);
        f.platform.changes.add({K::none});
        QVERIFY(!m.isOnline());
        f.clock.clock.advance(700);
        QCOMPARE(spy.count(), 2);
        f.clock.clock.advance(300);
        QCOMPARE(spy.count(), 3);
    }

    void bandFollowsTheRoundTrip_data()
    {
        QTest::addColumn<qint64>("rtt"); // -1: none measured
        QTest::addColumn<QString>("band");
        QTest::newRow("none yet") << qint64(-1) << "weak";
        // The limit is inclusive: 2500 is still good and 2501 is weak.
        QTest::newRow("at threshold") << qint64(2500) << "good";
        QTest::newRow("above threshold") << qint64(2501) << "weak";
        QTest::newRow("fast") << qint64(800) << "good";
    }
    void bandFollowsTheRoundTrip()
    {
        QFETCH(qint64, rtt);
        QFETCH(QString, band);
        Fixture f;
        ConnectivityManager m(&f.platform);
        QSignalSpy spy(&m, &ConnectivityManager::changed);
        if (rtt >= 0)
            ConnectivityManager::reportStartupRtt(rtt);
        QCOMPARE(m.bandName(), band);
        QCOMPARE(spy.count(), rtt >= 0 ? 1 : 0); // a report notifies at once
    }

    void thresholdComesFromRemoteValues()
    {
        Fixture f;
        ConnectivityManager m(&f.platform);
        ConnectivityManager::reportStartupRtt(1200);
        QCOMPARE(m.band(), NetworkBand::good);
        // The band is worked out when it is read: 1200 was good under the default limit and turns
        // weak under 1000 without a new report.
        FirestoreCacheHelper::updateValue("dynamic_ob_rtt_good_ms", qint64(1000));
        QCOMPARE(m.band(), NetworkBand::weak);
        // a key whose document had no variant reads -1: never good
        FirestoreCacheHelper::updateValue("dynamic_ob_rtt_good_ms", qint64(-1));
        ConnectivityManager::reportStartupRtt(0);
        QCOMPARE(m.band(), NetworkBand::weak);
    }

    void disposeStopsFollowingAndStateIsDumped()
    {
        Fixture f;
        ConnectivityManager m(&f.platform);
        QCOMPARE(StateDump::dump().value("isOnline").toBool(), true);
        QCOMPARE(StateDump::dump().value("band").toString(), QStringLiteral("weak"));
        m.dispose();
        // Arrives after dispose, so the flag keeps its last value, true, and the stream has no
        // listener left.
        f.platform.changes.add({K::none});
        QVERIFY(m.isOnline());
        QCOMPARE(f.platform.changes.listenerCount(), 0);
    }
};

// The test class is declared in this source file, so its moc output has to be included here, below
// the class.
QTEST_GUILESS_MAIN(TestConnectivityManager)
#include "tst_connectivity_manager.moc"
