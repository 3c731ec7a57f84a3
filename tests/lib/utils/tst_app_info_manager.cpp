/*
 * Exercises the asynchronous startup reads of package information and device id against a fake
 * device that counts its reads. Each test builds a StartupFixture before it fetches the shared
 * manager, then adjusts the fake device to delay, fail or vary the answers. Results are checked
 * straight after each call with no event loop running, so the futures have to complete
 * synchronously. The read counters show whether calls shared a read or started another.
 */
#include "lib/utils/app_info_manager.h"
#include "tests/support/startup_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

// Makes the optional known to Qt's meta-type system, through which addColumn and QFETCH pass the
// column values.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestAppInfoManager : public QObject {
    Q_OBJECT
private slots:
    void versionBeforeInitReadsOnceAndMarksRead()
    {
        StartupFixture f;
        auto& m = AppInfoManager::instance();
        QVERIFY(!m.isPackageInfoRead());
        auto v = m.version();
        QVERIFY(v.isDone());
        QCOMPARE(v.result(), QStringLiteral("3.4.0"));
        QVERIFY(m.isPackageInfoRead());
        auto i = m.init();
        QVERIFY(i.isDone() && !i.hasError());
        QCOMPARE(m.buildNumber().result(), QStringLiteral("112"));
        // The read started by version() also serves init() and buildNumber(), so the count stays
        // at one.
        QCOMPARE(f.device.packageReads, 1);
    }

    void callersDuringAReadShareIt()
    {
        StartupFixture f;
        // Must be filled before the first call; otherwise the read would finish at once and there
        // would be no pending read to share.
        f.device.hold.emplace();
        auto& m = AppInfoManager::instance();
        auto init = m.init();
        auto version = m.version();
        auto build = m.buildNumber();
        QVERIFY(!init.isDone() && !version.isDone());
        // One completion settles all three waiting futures.
        f.device.hold->complete(PackageInfo{QStringLiteral("3.5.0"), QStringLiteral("120")});
        QCOMPARE(version.result(), QStringLiteral("3.5.0"));
        QCOMPARE(build.result(), QStringLiteral("120"));
        QVERIFY(init.isDone() && !init.hasError());
        QCOMPARE(f.device.packageReads, 1);
    }

    void failedReadReachesTheCallerAndIsRetried()
    {
        StartupFixture f;
        f.device.failPackageReads = 1;
        auto& m = AppInfoManager::instance();
        auto first = m.version();
        QVERIFY(first.hasError());
        QVERIFY(!m.isPackageInfoRead());
        QCOMPARE(m.version().result(), QStringLiteral("3.4.0"));
        // The failed attempt counts too: one failure plus one successful retry makes two. A
        // failure is therefore not cached.
        QCOMPARE(f.device.packageReads, 2);
    }

    void withoutDeviceInformationEveryCallFails()
    {
        StartupFixture f;
        Host bare;
        Host::setCurrent(&bare);
        QVERIFY(AppInfoManager::instance().version().hasError());
        QVERIFY(AppInfoManager::instance().getDeviceId().hasError());
        // Locals are destroyed in reverse order, so `bare` goes before `f`; the fixture's host is
        // made current again while both still exist.
        Host::setCurrent(&f.host);
    }

    void deviceIdIsLowerCasedOrAbsent_data()
    {
        QTest::addColumn<std::optional<QString>>("vendorId");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("upper-case hex") << std::optional<QString>(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"))
                                        << std::optional<QString>(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
        QTest::newRow("already lower") << std::optional<QString>(QStringLiteral("abcdef01"))
                                       << std::optional<QString>(QStringLiteral("abcdef01"));
        // A missing id is a valid result, an empty optional, and not an error.
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
    }
    void deviceIdIsLowerCasedOrAbsent()
    {
        QFETCH(std::optional<QString>, vendorId);
        QFETCH(std::optional<QString>, expected);
        StartupFixture f;
        f.device.vendorId = vendorId;
        auto& m = AppInfoManager::instance();
        QCOMPARE(m.getDeviceId().result(), expected);
        // asked from the platform on every call; the package information once
        QCOMPARE(m.getDeviceId().result(), expected);
        QCOMPARE(f.device.deviceReads, 2);
        // Nothing here asks for the version, so this one package read comes from getDeviceId()
        // itself, and the second call reuses it.
        QCOMPARE(f.device.packageReads, 1);
    }
};

QTEST_GUILESS_MAIN(TestAppInfoManager)
#include "tst_app_info_manager.moc"
