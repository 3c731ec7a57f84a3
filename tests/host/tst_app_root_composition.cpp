// Builds the real app root as the host runs it (the host's simulations, the
// app's start-up, the root view) and checks that every collaborator of every
// manager is handed over. The only unset ones allowed are those the root
// lists as waiting for an implementation still being built; an entry on that
// list that has been wired since must leave it. The same root shows that the
// crash catcher reaches the review prompts.
#include "host/host_application.h"
#include "host/host_runner.h"
#include "lib/app/app_providers.h"
#include "lib/app/app_wiring.h"
#include "lib/app/catcher/catcher.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/macca_found.h"
#include "lib/managers/map_manager_apple1.h"
#include "lib/managers/rating_manager.h"
#include "runtime/testing/qt_warnings.h"

#include <memory>

#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;

class TestAppRootComposition : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    // The app's views warn of nothing while it is built and checked.
    std::unique_ptr<testing::WarningWatch> _warnings;
    std::unique_ptr<host::HostRunner> _runner;

private slots:
    // One app root, built as the host runs it, for every check below.
    void initTestCase()
    {
        host::HostOptions options = host::HostOptions::parse({QStringLiteral("zenvoro"), QStringLiteral("--offscreen"),
                                                              QStringLiteral("--data-dir"), _dir.path()});
        QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
        _warnings = std::make_unique<testing::WarningWatch>();
        _runner = std::make_unique<host::HostRunner>(options);
        QVERIFY(_runner->start());
        // The root's first build makes the design store and the live manager.
        QTRY_VERIFY_WITH_TIMEOUT(AppProviders::instance() && AppProviders::instance()->compassManager(), 20000);
    }
    void cleanupTestCase()
    {
        if (_runner)
            _runner->finish();
        _runner.reset();
        _warnings.reset();
    }

    void everyCollaboratorIsWiredOrWaiting()
    {
        AppWiring* wiring = AppProviders::instance()->wiring();
        QVERIFY(wiring);

        const QStringList unset = wiring->unset();
        QVERIFY2(wiring->errors().isEmpty(),
                 qPrintable(QStringLiteral("not wired: ") + wiring->errors().join(QStringLiteral(", "))));
        QStringList stale;
        for (const QString& name : AppWiring::waiting().keys())
            if (!unset.contains(name))
                stale << name;
        QVERIFY2(stale.isEmpty(),
                 qPrintable(QStringLiteral("wired now, remove from the waiting list: ") + stale.join(QStringLiteral(", "))));
    }

    // A failure of the heading sensor, as the location manager announces
    // it, makes every found gate forget with the app-wide found state: the
    // compass page's (built or not) and the map's.
    void sensorFailureReachesEveryFoundGate()
    {
        AppProviders* root = AppProviders::instance();
        auto* location = qobject_cast<LocationManager*>(root->locationManager());
        auto* found = qobject_cast<MaccaFound*>(root->maccaFound());
        auto* map = qobject_cast<MapManagerApple*>(root->mapManager());
        QiblaFoundGate* compassGate = root->wiring()->provided().compassGate;
        QVERIFY(location && found && map && compassGate);
        QCOMPARE(found->attachedGateCount(), 2);
        compassGate->evaluate(QStringLiteral("compass"), 100, 101);
        map->foundGate().evaluate(QStringLiteral("map"), 100, 101);
        found->isFound(true, 0);
        QVERIFY(compassGate->found && map->foundGate().found && found->found());
        emit location->compassFailed();
        QVERIFY(!compassGate->found);
        QVERIFY(!map->foundGate().found);
        QVERIFY(!found->found());
    }

    // An error while building a view reaches the crash catcher the app
    // installed; the review prompts stay silent for the rest of the run.
    void aFailureTheUserSawSilencesTheReviewPrompts()
    {
        Catcher* catcher = Catcher::instance();
        QVERIFY(catcher);
        QVERIFY(!RatingManager::instance().crashCooldownActive());
        const QString why = QStringLiteral("TypeError: Cannot read property 'x' of null");
        (void)catcher->reportError(why, QStringLiteral("qrc:/ui/pages/SettingsView.qml:12"),
                                   FrameworkErrorDetails{why, QStringLiteral("building SettingsView.qml"),
                                                         QStringLiteral("app views"), QString()});
        QTRY_VERIFY_WITH_TIMEOUT(RatingManager::instance().crashCooldownActive(), 5000);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    zenvoro::host::HostApplication app(argc, argv);
    TestAppRootComposition t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_app_root_composition.moc"
