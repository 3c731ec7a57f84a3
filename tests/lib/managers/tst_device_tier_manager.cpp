/*
 * Checks how a machine name becomes a low, mid or high tier, and how the manager joins a stored
 * tier with one detected later. The fake device holds back its answer in a completer, so a test
 * can look at the manager before detection, then call answer and see the outcome at once. The
 * fixture opens the cache in a temporary directory, and a test that needs a stored tier writes it
 * before building the manager.
 */
#include "runtime/state_dump.h"
#include "lib/managers/device_tier_manager.h"
#include "lib/managers/device_tier_rules.h"
#include "lib/platform/device_platform.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace zenvoro;

namespace {
class FakeDevice : public DeviceInfoPlatform {
public:
    // Left open until a test completes it with a device or an error, which keeps detection pending
    // for as long as the test wants.
    Completer<DeviceInfo> info;
    Task<PackageInfo> packageInfo() override { return Task<PackageInfo>::fromValue(PackageInfo{"3.4.0", "1"}); }
    Task<DeviceInfo> deviceInfo() override { return info.task(); }
    QStringList preferredLanguages() override { return {"en-US"}; }
    QString regionCode() override { return "US"; }
    QString ianaTimeZone() override { return "UTC"; }
    bool platformDark() override { return false; }
    void answer(const QString& machine, bool physical = true)
    {
        DeviceInfo d;
        d.machine = machine;
        d.isPhysicalDevice = physical;
        info.complete(d);
    }
};

struct Fixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    FakeDevice device;
    Fixture()
    {
        CacheHelper::resetForTests();
        // The directory must be set before the store is opened, so that the test's data lands in
        // the temporary folder.
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        Q_ASSERT(t.isDone());
    }
    ~Fixture() { CacheHelper::resetForTests(); }
};
} // namespace

class TestDeviceTierManager : public QObject {
    Q_OBJECT
private slots:
    void classifiesByMachine_data()
    {
        QTest::addColumn<bool>("physical");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("tier");
        // Not being a physical device decides first: the same generation on a real phone would be
        // above 14 and so high.
        QTest::newRow("simulator") << false << "iPhone15,2" << "low";
        QTest::newRow("iPod") << true << "iPod9,1" << "low";
        QTest::newRow("iPad") << true << "iPad13,1" << "mid";
        QTest::newRow("iPhone10") << true << "iPhone10,3" << "low";
        QTest::newRow("iPhone11") << true << "iPhone11,8" << "mid";
        QTest::newRow("iPhone12") << true << "iPhone12,1" << "mid";
        QTest::newRow("iPhone13") << true << "iPhone13,2" << "mid";
        QTest::newRow("iPhone14") << true << "iPhone14,5" << "high";
        // Generations compare as numbers. As text, "9" would sort after "14" and this phone would
        // come out high.
        QTest::newRow("iPhone9") << true << "iPhone9,1" << "low";
        // The number does not fit in 32 bits, yet must still count as a new generation and not
        // wrap to a low one.
        QTest::newRow("huge generation") << true << "iPhone99999999999,1" << "high";
        QTest::newRow("no comma") << true << "iPhone14" << "high";
        QTest::newRow("no digits") << true << "iPhone,1" << "high";
        // Matching is case sensitive: iPhone10,3 is low, but this spelling is not recognised and
        // falls to high like other unknown names.
        QTest::newRow("lower case") << true << "iphone10,3" << "high";
        QTest::newRow("unknown") << true << "Watch6,1" << "high";
        QTest::newRow("empty") << true << "" << "high";
    }
    void classifiesByMachine()
    {
        QFETCH(bool, physical);
        QFETCH(QString, machine);
        QFETCH(QString, tier);
        QCOMPARE(deviceTierName(DeviceTierRules::classifyIos(physical, machine)), tier);
    }

    void storedTierIsKnownAtOnceThenDetectionReplacesIt()
    {
        Fixture f;
        CacheHelper::instance().setDeviceTier("high");
        DeviceTierManager m(&f.device);
        QCOMPARE(m.tier(), DeviceTier::high);
        QVERIFY(m.resolved());
        QSignalSpy spy(&m, &DeviceTierManager::changed);
        // Detection gives mid against the stored high, so the manager signals once and writes mid
        // back to the cache for the next start.
        f.device.answer("iPhone12,1");
        QCOMPARE(m.tier(), DeviceTier::mid);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(CacheHelper::instance().getDeviceTier(), std::optional<QString>("mid"));
        QCOMPARE(StateDump::dump().value("deviceTier").toString(), QStringLiteral("mid"));
    }

    void sameTierAgainDoesNotNotify()
    {
        Fixture f;
        CacheHelper::instance().setDeviceTier("mid");
        DeviceTierManager m(&f.device);
        QSignalSpy spy(&m, &DeviceTierManager::changed);
        // The stored mid already counted as resolved, so detecting mid changes neither the tier
        // nor the resolved flag and no signal is sent.
        f.device.answer("iPhone12,1");
        QCOMPARE(spy.count(), 0);
    }

    void firstRunStartsMidUnresolved()
    {
        Fixture f;
        DeviceTierManager m(&f.device);
        QCOMPARE(m.tier(), DeviceTier::mid);
        QVERIFY(!m.resolved());
        QSignalSpy spy(&m, &DeviceTierManager::changed);
        f.device.answer("iPhone12,1"); // same tier, but now resolved
        QVERIFY(m.resolved());
        // The signal covers the resolved flag too: the tier stayed mid, but listeners must learn
        // that it is now certain.
        QCOMPARE(spy.count(), 1);
    }

    void unknownStoredTextReadsMidResolved()
    {
        Fixture f;
        // Any stored text counts as resolved, even one that names no tier; only the tier itself
        // falls back to mid.
        CacheHelper::instance().setDeviceTier("ultra");
        DeviceTierManager m(&f.device);
        QCOMPARE(m.tier(), DeviceTier::mid);
        QVERIFY(m.resolved());
    }

    void failedDetectionKeepsTheTier()
    {
        Fixture f;
        CacheHelper::instance().setDeviceTier("low");
        DeviceTierManager m(&f.device);
        QSignalSpy spy(&m, &DeviceTierManager::changed);
        // The error arrives through the pending task. The stored low stays in force and listeners
        // hear nothing.
        f.device.info.completeError(std::make_exception_ptr(std::runtime_error("unavailable")));
        QCOMPARE(m.tier(), DeviceTier::low);
        QCOMPARE(spy.count(), 0);
    }

    void destroyedWhileDetectingIsSafe()
    {
        Fixture f;
        {
            // Destroyed at the end of this block while detection is pending; the device outlives
            // it and answers afterwards.
            DeviceTierManager m(&f.device);
        }
        f.device.answer("iPhone14,5");
        // The late answer would have been high. An empty cache shows that the destroyed manager
        // did not handle it.
        QCOMPARE(CacheHelper::instance().getDeviceTier(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestDeviceTierManager)
#include "tst_device_tier_manager.moc"
