// An exception escaping a timer callback reaches the crash catcher through the
// host's application object, as an error without view context: recorded with
// its stack trace, no review cool-down.
#include "host/host_application.h"
#include "lib/app/catcher/app_catcher_options.h"
#include "lib/app/catcher/catcher.h"
#include "runtime/clock.h"
#include "tests/support/startup_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestHostApplication : public QObject {
    Q_OBJECT
private slots:
    void timerErrorReachesTheCatcher()
    {
        resetStartupState();
        QTemporaryDir dir;
        Host host;
        host.dataDir = dir.path();
        FakeCrashReporting crash;
        host.provide<CrashReportingPlatform>(&crash);
        Host::setCurrent(&host);
        CacheHelper::setDataDirectory(dir.path());
        (void)CacheHelper::instance().initializeHive();
        Catcher::install(AppCatcherOptions::catcherDebugOptions(), AppCatcherOptions::catcherReleaseOptions(), {}, true);

        QObject owner;
        bool after = false;
        Clock::instance().singleShot(&owner, 0, [] { throw std::runtime_error("timer callback failed"); });
        Clock::instance().singleShot(&owner, 5, [&] { after = true; });
        QTRY_VERIFY(after); // the event loop goes on
        QCOMPARE(crash.crashes.size(), size_t(1));
        QVERIFY(crash.crashes[0].error.contains(QStringLiteral("timer callback failed")));
        QVERIFY(!crash.crashes[0].frameworkError);
        QVERIFY(!CacheHelper::instance().read(QStringLiteral("lastCrashAt")).isValid());
        resetStartupState();
        Host::setCurrent(nullptr);
    }
};

int main(int argc, char** argv)
{
    zenvoro::host::HostApplication app(argc, argv);
    TestHostApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_host_application.moc"
