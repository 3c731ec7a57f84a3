// Builds the real app root as the host runs it (the host's simulations, the
// app's start-up, the root view) and checks that every collaborator of every
// manager is handed over. The only unset ones allowed are those the root
// lists as waiting for an implementation still being built; an entry on that
// list that has been wired since must leave it.
#include "host/host_application.h"
#include "host/host_runner.h"
#include "lib/app/app_providers.h"
#include "lib/app/app_wiring.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;

class TestAppRootComposition : public QObject {
    Q_OBJECT
private slots:
    void everyCollaboratorIsWiredOrWaiting()
    {
        QTemporaryDir dir;
        host::HostOptions options = host::HostOptions::parse({QStringLiteral("zenvoro"), QStringLiteral("--offscreen"),
                                                              QStringLiteral("--data-dir"), dir.path()});
        QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
        host::HostRunner runner(options);
        QVERIFY(runner.start());
        // The root's first build makes the design store and the live manager.
        QTRY_VERIFY_WITH_TIMEOUT(AppProviders::instance() && AppProviders::instance()->compassManager(), 20000);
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
        runner.finish();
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
