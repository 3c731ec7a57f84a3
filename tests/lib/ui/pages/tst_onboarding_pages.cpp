/*
 * Tests how the two location onboarding pages react to lifecycle changes, permission notifications
 * and passing time. Each test builds a Fixture and then a page, and the fakes count the page's
 * calls or record their arguments instead of acting on them. Tests move time and frames by hand
 * through advance and frame, so delays and deferred navigation can be checked to the millisecond.
 */
#include "lib/platform/links_platform.h"
#include "lib/ui/pages/onboarding_pages.h"
#include "tests/support/shell_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

class Location : public QObject, public OnboardingLocation {
    Q_OBJECT
public:
    bool granted = false;
    int checks = 0;
    int taps = 0;
    int goneHome = 0;
    bool permissionGranted() override { return granted; }
    void recheckPermission() override { ++checks; }
    void locateMeButton(QObject*) override { ++taps; }
    void navigateHomeFromRationale() override { ++goneHome; }
    QObject* notifier() override { return this; }
    // Emits changed on each call, even when already granted, so a test can send repeated
    // notifications.
    void grant()
    {
        granted = true;
        emit changed();
    }
signals:
    void changed();
};

struct Links : LinksPlatform {
    QList<SettingsPage> opened;
    Task<bool> openUrl(const QUrl&) override { return Task<bool>::fromValue(true); }
    Task<bool> openSettings(SettingsPage page) override
    {
        opened << page;
        return Task<bool>::fromValue(true);
    }
};

struct Fixture : ShellFixture {
    Location location;
    Links links;
    // The location is handed over as a bare pointer through a static call, so the destructor takes
    // it back before the member dies. Tests declare the fixture before the page, so the page goes
    // first.
    Fixture()
    {
        OnboardingPages::setLocation(&location);
        host.provide<LinksPlatform>(&links);
    }
    ~Fixture() { OnboardingPages::setLocation(nullptr); }
};

} // namespace

class TestOnboardingPages : public QObject {
    Q_OBJECT
private slots:
    void locateMeChecksOnEveryReturnToTheForeground()
    {
        Fixture f;
        LocateMePageState page;
        QCOMPARE(f.analytics.names(), QStringList{"screen_view_locate_me"});
        using S = AppLifecycleState;
        page.onLifecycle(S::Inactive);
        page.onLifecycle(S::Inactive);
        QCOMPARE(f.location.checks, 0); // inactive alone: no check
        page.onLifecycle(S::Paused);
        page.onLifecycle(S::Resumed);
        QCOMPARE(f.location.checks, 1);
        // A return from Inactive counts too, with no Paused step in between.
        page.onLifecycle(S::Inactive);
        page.onLifecycle(S::Resumed);
        QCOMPARE(f.location.checks, 2);
        page.tap();
        QCOMPARE(f.location.taps, 1);
    }

    void rationaleMovesOnOnceWhenGranted()
    {
        Fixture f;
        LocationRationaleState page;
        QCOMPARE(f.analytics.names(), QStringList{"screen_view_location_rationale"});
        f.frame();
        QCOMPARE(f.location.goneHome, 0);
        f.location.grant();
        f.location.grant(); // several notifications before the next frame
        // Leaving is flagged at once, but the navigation waits for the next frame, where two
        // grants make one move.
        QVERIFY(page.isLeaving());
        QCOMPARE(f.location.goneHome, 0);
        f.frame();
        QCOMPARE(f.location.goneHome, 1);
        f.location.grant();
        f.frame();
        QCOMPARE(f.location.goneHome, 1);
    }

    void rationaleButtonOpensSettingsAndRechecksAt3And8Seconds()
    {
        Fixture f;
        LocationRationaleState page;
        page.allowLocationTapped();
        QCOMPARE(f.links.opened, QList<SettingsPage>{SettingsPage::App});
        QVERIFY(f.analytics.names().contains(QStringLiteral("location_rationale_settings_tap")));
        // Both delays run from the tap: 2999 + 1 = 3000 ms, then 3000 + 4999 + 1 = 8000 ms.
        f.clock.clock.advance(2999);
        QCOMPARE(f.location.checks, 0);
        f.clock.clock.advance(1);
        QCOMPARE(f.location.checks, 1);
        f.clock.clock.advance(4999);
        QCOMPARE(f.location.checks, 1);
        f.clock.clock.advance(1);
        QCOMPARE(f.location.checks, 2);
        // Coming back to the foreground adds its own check to the two timed ones.
        page.onLifecycle(AppLifecycleState::Resumed);
        QCOMPARE(f.location.checks, 3);
    }

    void rechecksEndWithThePage()
    {
        Fixture f;
        // On the heap so that it can die mid-test; the 10000 ms then pass both recheck times.
        auto* page = new LocationRationaleState;
        page->allowLocationTapped();
        delete page;
        f.clock.clock.advance(10000);
        QCOMPARE(f.location.checks, 0);
    }
};

QTEST_GUILESS_MAIN(TestOnboardingPages)
#include "tst_onboarding_pages.moc"
