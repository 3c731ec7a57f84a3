/*
 * Starts the simulated platform with scripted settings and checks what the app then sees: package
 * and device facts, locale, lifecycle changes and haptics. Settings go in as "--set" pairs, are
 * parsed into HostOptions and take effect when the platform installs itself into a Host, from
 * which the tests fetch each interface by type. Timed scripts run on a fake clock that has to be
 * in place before the platform is built. Tests that read the events file open the shared log
 * before that too, then parse or search what was written.
 */
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/platform/device_platform.h"
#include "runtime/fake_clock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace zenvoro;
using namespace zenvoro::host;

namespace {
// The simulated platform of a host started with these options.
struct SimFixture {
    // Members are destroyed in reverse order: the platform goes first, then the messenger and host
    // it uses, and the directory is removed last.
    QTemporaryDir dir;
    Host host;
    BinaryMessenger messenger;
    std::unique_ptr<SimulatedPlatform> platform;
    explicit SimFixture(QStringList sets = {}, const QString& dataDir = {})
    {
        QStringList args{QStringLiteral("zenvoro")};
        for (const QString& s : sets)
            args << QStringLiteral("--set") << s;
        // With no path given, each fixture gets its own empty directory; passing one lets several
        // fixtures act as successive runs on the same data.
        host.dataDir = dataDir.isEmpty() ? dir.path() : dataDir;
        platform = std::make_unique<SimulatedPlatform>(HostOptions::parse(args), &messenger);
        platform->install(host);
    }
    DeviceInfoPlatform* device() { return host.get<DeviceInfoPlatform>(); }
    LifecyclePlatform* lifecycle() { return host.get<LifecyclePlatform>(); }
};
} // namespace

class TestSimDevice : public QObject {
    Q_OBJECT
private slots:
    void packageAndDeviceInformation()
    {
        SimFixture f;
        QVERIFY(f.device());
        const PackageInfo pkg = f.device()->packageInfo().result();
        QCOMPARE(pkg.version, QStringLiteral("3.4.0"));
        QCOMPARE(pkg.buildNumber, QStringLiteral("112"));
        const DeviceInfo dev = f.device()->deviceInfo().result();
        QCOMPARE(dev.machine, QStringLiteral("iPhone14,5"));
        QVERIFY(dev.identifierForVendor);
        // QUuid::fromString gives a null id for malformed text, so this line checks the format.
        QVERIFY(!QUuid::fromString(*dev.identifierForVendor).isNull());
        QCOMPARE(*dev.identifierForVendor, dev.identifierForVendor->toUpper()); // as the platform gives it

        // "none" makes the identifier an empty optional, so callers have to test it before
        // dereferencing, as the test does above.
        SimFixture other({QStringLiteral("device_model=iPhone15,2"), QStringLiteral("vendor_id=none")});
        QCOMPARE(other.device()->deviceInfo().result().machine, QStringLiteral("iPhone15,2"));
        QVERIFY(!other.device()->deviceInfo().result().identifierForVendor);
    }

    void vendorIdIsStablePerDataDir()
    {
        QTemporaryDir a, b;
        // The fixture dies before the lambda returns, so a second call with the same path is a new
        // start that can know the earlier id only from the data dir.
        auto id = [](const QString& dir) {
            SimFixture f({}, dir);
            return *f.device()->deviceInfo().result().identifierForVendor;
        };
        const QString first = id(a.path());
        QCOMPARE(id(a.path()), first);
        QVERIFY(id(b.path()) != first);
    }

    void languagesRegionAndBrightness()
    {
        SimFixture f({QStringLiteral("languages=tr-TR,en"), QStringLiteral("dark=1"),
                      QStringLiteral("timezone=Europe/Istanbul")});
        QCOMPARE(f.device()->preferredLanguages(), (QStringList{"tr-TR", "en"}));
        // The region comes from the language list: "tr-TR" gives TR, and "de-AT" below gives AT.
        QCOMPARE(f.device()->regionCode(), QStringLiteral("TR"));
        QCOMPARE(f.device()->ianaTimeZone(), QStringLiteral("Europe/Istanbul"));
        QVERIFY(f.device()->platformDark());

        SimFixture plain({QStringLiteral("languages=de-AT")});
        QCOMPARE(plain.device()->regionCode(), QStringLiteral("AT"));
        QVERIFY(!plain.device()->platformDark());
        // Without a timezone setting the exact name is left open, and only an empty answer fails.
        QVERIFY(!plain.device()->ianaTimeZone().isEmpty());
    }

    void scriptedLifecycle()
    {
        // Placed before the fixture so that the script's times are counted on the fake clock and
        // the test spends no real seconds waiting.
        FakeClockScope clock;
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("e.jsonl"));
        QVERIFY(EventsLog::instance().open(events));
        SimFixture f({QStringLiteral("lifecycle=pause@3000,resume@5000,inactive@6000,bogus@7000")});
        QCOMPARE(f.lifecycle()->state(), std::optional<AppLifecycleState>(AppLifecycleState::Resumed));
        QList<AppLifecycleState> seen;
        Subscription sub = f.lifecycle()->changes().listen([&](const AppLifecycleState& s) { seen << s; });
        clock.clock.advance(2999);
        // One millisecond short of the first entry. The empty list also shows that a new listener
        // is not sent the current Resumed state, only later changes.
        QVERIFY(seen.isEmpty());
        clock.clock.advance(1);
        QCOMPARE(seen, QList<AppLifecycleState>{AppLifecycleState::Paused});
        QCOMPARE(f.lifecycle()->state(), std::optional<AppLifecycleState>(AppLifecycleState::Paused));
        // The clock now stands at 2999 + 1 + 4000 = 7000 ms, so the entry with the unknown name is
        // due as well. It must add nothing: three states are seen, not four.
        clock.clock.advance(4000);
        QCOMPARE(seen, (QList<AppLifecycleState>{AppLifecycleState::Paused, AppLifecycleState::Resumed,
                                                 AppLifecycleState::Inactive}));
        QFile f2(events);
        QVERIFY(f2.open(QIODevice::ReadOnly));
        // Searches the whole file, so the check does not depend on which line holds the change.
        QVERIFY(f2.readAll().contains("\"state\":\"paused\""));
    }

    void windowKeysMoveTheAppBetweenForegroundAndBackground()
    {
        QQuickWindow window;
        window.resize(200, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTemporaryDir dir;
        Host host;
        // Set before install(), which gets the host only once. The platform is declared after the
        // window and so is gone before the window is destroyed.
        host.window = &window;
        host.dataDir = dir.path();
        BinaryMessenger messenger;
        SimulatedPlatform platform(HostOptions::parse({QStringLiteral("zenvoro")}), &messenger);
        platform.install(host);
        auto* lifecycle = host.get<LifecyclePlatform>();
        QTest::keyClick(&window, Qt::Key_B);
        QCOMPARE(lifecycle->state(), std::optional<AppLifecycleState>(AppLifecycleState::Paused));
        QTest::keyClick(&window, Qt::Key_I);
        QCOMPARE(lifecycle->state(), std::optional<AppLifecycleState>(AppLifecycleState::Inactive));
        QTest::keyClick(&window, Qt::Key_F);
        QCOMPARE(lifecycle->state(), std::optional<AppLifecycleState>(AppLifecycleState::Resumed));
        QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier); // shortcuts of others are left alone
        QCOMPARE(lifecycle->state(), std::optional<AppLifecycleState>(AppLifecycleState::Resumed));
    }

    void hapticsAreWrittenToTheEventsFile()
    {
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("e.jsonl"));
        QVERIFY(EventsLog::instance().open(events));
        SimFixture f;
        auto* haptics = f.host.get<HapticsPlatform>();
        QVERIFY(haptics);
        QVERIFY(haptics->hasVibrator().result());
        (void)haptics->vibrate(0, 200, 204);
        haptics->selectionClick();
        QFile file(events);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Trimming drops the last newline, which would otherwise add an empty third element.
        // Exactly two lines means one for each haptic and none from the start of the platform.
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(first.value(QStringLiteral("type")).toString(), QStringLiteral("haptic"));
        QCOMPARE(first.value(QStringLiteral("kind")).toString(), QStringLiteral("vibrate"));
        // The second argument of vibrate(0, 200, 204) is the duration.
        QCOMPARE(first.value(QStringLiteral("duration_ms")).toInt(), 200);
        QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("kind")).toString(),
                 QStringLiteral("selection_click"));
    }
};

QTEST_MAIN(TestSimDevice)
#include "tst_sim_device.moc"
