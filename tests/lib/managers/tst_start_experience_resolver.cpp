/*
 * Checks which greeting a main screen gets at start from three inputs: the connection, the
 * measured round trip and the device tier. The fixture builds the connectivity and tier managers
 * on fakes and passes the resolver callbacks that record map modes, page changes and logged
 * decisions. One call to resolve() decides for the run. If the round trip is still missing at that
 * moment, an upgrade can stay armed and a later measurement may trigger the callbacks again. The
 * resolver's state is static, so the fixture resets it on both sides of a test.
 */
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/device_tier_manager.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/start_experience_resolver.h"
#include "lib/platform/device_platform.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;
using K = ConnectivityKind;

namespace {
class FakeConnectivity : public ConnectivityPlatform {
public:
    // What a direct query answers; changes made during a test go through the stream below instead.
    ConnectivityKinds current{K::wifi};
    Task<ConnectivityKinds> checkConnectivity() override { return Task<ConnectivityKinds>::fromValue(current); }
    Stream<ConnectivityKinds> onConnectivityChanged() override { return changes.stream(); }
    StreamController<ConnectivityKinds> changes;
};

class FakeDevice : public DeviceInfoPlatform {
public:
    // Left open until answer() is called, which is how a test keeps the device tier undetected.
    Completer<DeviceInfo> info;
    Task<PackageInfo> packageInfo() override { return Task<PackageInfo>::fromValue(PackageInfo{}); }
    Task<DeviceInfo> deviceInfo() override { return info.task(); }
    QStringList preferredLanguages() override { return {}; }
    QString regionCode() override { return {}; }
    QString ianaTimeZone() override { return {}; }
    bool platformDark() override { return false; }
    void answer(const QString& machine)
    {
        DeviceInfo d;
        d.machine = machine;
        info.complete(d);
    }
};

// One logged decision, with its fields in the order in which modeSelected passes them.
struct Decision {
    QString experience, tier, band, reason;
};

// A main screen's view of the decision, on a fresh process.
struct Fixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    // The fakes stand above the managers that receive their addresses, so they are built first.
    FakeConnectivity net;
    FakeDevice device;
    std::unique_ptr<ConnectivityManager> connectivity;
    std::unique_ptr<DeviceTierManager> tier;
    QStringList seeds;
    QList<int> pages;
    QList<Decision> events;

    Fixture(ConnectivityKinds kinds, const QString& machine)
    {
        // The old store is dropped before the directory changes. The new temporary directory holds
        // no map mode, so a stored choice exists only where a test writes one.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        Q_ASSERT(t.isDone());
        FirestoreCacheHelper::resetForTests();
        ConnectivityManager::resetForTests();
        ExperienceResolver::resetForTests();
        // Set before the connectivity manager is built, so that whatever it reads first is already
        // the test's connection.
        net.current = kinds;
        connectivity = std::make_unique<ConnectivityManager>(&net);
        tier = std::make_unique<DeviceTierManager>(&device);
        // An empty machine name means that detection has not finished, not that the device is
        // unknown.
        if (!machine.isEmpty())
            device.answer(machine);
    }
    ~Fixture()
    {
        // The static state goes first, while the managers whose pointers it was handed still
        // exist. The cache goes last, after the managers.
        ExperienceResolver::resetForTests();
        ConnectivityManager::resetForTests();
        FirestoreCacheHelper::resetForTests();
        tier.reset();
        connectivity.reset();
        CacheHelper::resetForTests();
    }
    ExperienceResolver::Context context()
    {
        ExperienceResolver::Context c;
        c.connectivity = connectivity.get();
        c.tier = tier.get();
        // These callbacks capture the fixture and can run long after resolve() returns, when an
        // armed upgrade fires. Resetting the resolver in the destructor keeps it from outliving
        // what they refer to.
        c.seedMapDisplayMode = [this](const QString& m) { seeds << m; };
        c.setCurrentIndex = [this](int i) { pages << i; };
        c.modeSelected = [this](const QString& e, const QString& t, const QString& b, const QString& r) {
            events << Decision{e, t, b, r};
        };
        return c;
    }
    void resolve() { ExperienceResolver::resolveOnce(context()); }
};
} // namespace

class TestStartExperienceResolver : public QObject {
    Q_OBJECT
private slots:
    void choosesTheGreeting_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<qint64>("rtt"); // -1 none
        QTest::addColumn<QString>("machine"); // "" = detection not finished
        QTest::addColumn<bool>("midSatellite");
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<QString>("experience");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("armed");
        // Being offline outranks everything else: a capable phone with the flag on still gets the
        // compass.
        QTest::newRow("offline") << false << qint64(-1) << "iPhone14,5" << true << "" << "compass" << "offline" << "normal" << false;
        QTest::newRow("capable high") << true << qint64(800) << "iPhone14,5" << true << "" << "satellite" << "capable" << "satellite" << false;
        // A stored choice overrides the map mode but not the decision: satellite is still logged
        // while the map starts as normal.
        QTest::newRow("stored normal wins") << true << qint64(800) << "iPhone14,5" << true << "normal" << "satellite" << "capable" << "normal" << false;
        // This pair differs only in the flag, which decides whether a mid-tier phone may have
        // satellite.
        QTest::newRow("mid without flag") << true << qint64(800) << "iPhone12,1" << false << "" << "normal" << "low_tier" << "normal" << false;
        QTest::newRow("mid with flag") << true << qint64(800) << "iPhone12,1" << true << "" << "satellite" << "capable" << "satellite" << false;
        QTest::newRow("tier unresolved") << true << qint64(800) << "" << true << "" << "normal" << "uncertain" << "normal" << false;
        // Both rows count as a weak net, but only the missing measurement arms an upgrade. 3000 ms
        // is a real answer, so there is nothing left to wait for.
        QTest::newRow("no round trip yet") << true << qint64(-1) << "iPhone14,5" << true << "" << "normal" << "weak_net" << "normal" << true;
        QTest::newRow("slow round trip") << true << qint64(3000) << "iPhone14,5" << true << "" << "normal" << "weak_net" << "normal" << false;
    }
    void choosesTheGreeting()
    {
        QFETCH(bool, online);
        QFETCH(qint64, rtt);
        QFETCH(QString, machine);
        QFETCH(bool, midSatellite);
        QFETCH(QString, storedMode);
        QFETCH(QString, experience);
        QFETCH(QString, reason);
        QFETCH(QString, mode);
        QFETCH(bool, armed);
        Fixture f(online ? ConnectivityKinds{K::wifi} : ConnectivityKinds{K::none}, machine);
        // Flag, stored mode and round trip all have to be in place before resolve(), which reads
        // them once.
        FirestoreCacheHelper::updateValue("dynamic_ob_ios_mid_satellite", midSatellite);
        if (!storedMode.isEmpty())
            CacheHelper::instance().setMapDisplayMode(storedMode);
        if (rtt >= 0)
            ConnectivityManager::reportStartupRtt(rtt);
        f.resolve();
        QCOMPARE(f.seeds, QStringList{mode});
        // Only the compass changes the page, to index 1. The other greetings make no call at all,
        // so the list stays empty.
        QCOMPARE(f.pages, experience == "compass" ? QList<int>{1} : QList<int>{});
        QCOMPARE(f.events.size(), 1);
        QCOMPARE(f.events[0].experience, experience);
        QCOMPARE(f.events[0].reason, reason);
        QCOMPARE(ExperienceResolver::upgradePending(), armed);
    }

    void lateRoundTripUpgradesToSatellite()
    {
        Fixture f({K::wifi}, "iPhone14,5");
        f.resolve();
        QVERIFY(ExperienceResolver::upgradePending());
        f.clock.clock.advance(3000);
        // The report itself completes the upgrade, with no second resolve(). At 1200 ms the band
        // is good, so satellite is seeded after normal and a second decision is logged.
        ConnectivityManager::reportStartupRtt(1200);
        QCOMPARE(f.seeds, (QStringList{"normal", "satellite"}));
        QCOMPARE(f.events.size(), 2);
        QCOMPARE(f.events[1].experience, QStringLiteral("satellite"));
        QCOMPARE(f.events[1].reason, QStringLiteral("capable"));
        QCOMPARE(f.events[1].band, QStringLiteral("good"));
        // Used up by the first good measurement, so a further report finds nothing armed.
        QVERIFY(!ExperienceResolver::upgradePending());
    }

    void roundTripAfterTheWindowChangesNothing()
    {
        Fixture f({K::wifi}, "iPhone14,5");
        f.resolve();
        // The window is closed at exactly its length. The same 1200 ms that upgraded in the
        // previous test now has no effect.
        f.clock.clock.advance(ExperienceResolver::kUpgradeWindowMs);
        QVERIFY(!ExperienceResolver::upgradePending());
        ConnectivityManager::reportStartupRtt(1200);
        QCOMPARE(f.seeds, QStringList{"normal"});
        QCOMPARE(f.events.size(), 1);
    }

    // Losing the connection while armed cancels the upgrade and nothing more. The compass is for a
    // start without a connection, so the greeting already on screen stays.
    void droppedConnectionDisarmsWithoutChange()
    {
        Fixture f({K::wifi}, "iPhone14,5");
        f.resolve();
        f.net.changes.add({K::none});
        f.clock.clock.advance(1000); // listeners hear of it a second later
        QVERIFY(!ExperienceResolver::upgradePending());
        QCOMPARE(f.seeds, QStringList{"normal"});
        QCOMPARE(f.pages, QList<int>{});
        QCOMPARE(f.events.size(), 1);
    }

    void flagOffDecidesNothingForTheWholeRun()
    {
        Fixture f({K::wifi}, "iPhone14,5");
        // The other tests leave this key unset and still get a decision, so a missing value counts
        // as on.
        FirestoreCacheHelper::updateValue("dynamic_ob_enabled", false);
        f.resolve();
        // The first call has used up the run's one decision although it did nothing, so switching
        // the flag on afterwards changes nothing.
        FirestoreCacheHelper::updateValue("dynamic_ob_enabled", true);
        f.resolve();
        QVERIFY(f.seeds.isEmpty() && f.pages.isEmpty() && f.events.isEmpty());
    }

    void onlyTheFirstCallActs()
    {
        // Offline always yields a decision in this fixture, so a second call that acted would log
        // a second event.
        Fixture f({K::none}, "iPhone14,5");
        f.resolve();
        f.resolve();
        QCOMPARE(f.events.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStartExperienceResolver)
#include "tst_start_experience_resolver.moc"
