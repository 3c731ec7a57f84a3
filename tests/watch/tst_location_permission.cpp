// The watch's permission gate: what each device state publishes and logs.
#include "tests/watch/watch_fakes.h"
#include "watch/location_permission_manager.h"
#include "watch/watch_keys.h"

#include <QTest>

using namespace zenvoro::watch;
using namespace zenvoro::watch::testing;

// Lets QTest carry the status as a column of the data table and fetch it back by type.
Q_DECLARE_METATYPE(zenvoro::watch::AuthorizationStatus)

class TstLocationPermission : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a device state, then what the manager must publish (the grant and the error
    // text), how often it asks the user for permission, and how many permission issues it logs.
    void states_data()
    {
        QTest::addColumn<bool>("servicesOn");
        QTest::addColumn<AuthorizationStatus>("status");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("issues");
        // Denied and restricted share this text, so the user sees no difference between them.
        const QString denied = QStringLiteral("Location access denied. Please enable location services in Settings.");
        // The status alone would grant access, so this row shows that the services switch wins. It
        // has a text of its own and, unlike a denial, logs no issue.
        QTest::newRow("services off, even when authorised")
            << false << AuthorizationStatus::AuthorizedWhenInUse << false
            << QStringLiteral("Location services are disabled. Please enable them in Settings.") << 0 << 0;
        // The only state that asks the user, and it asks once. Until there is an answer, access is
        // not granted but no error is shown either.
        QTest::newRow("not determined") << true << AuthorizationStatus::NotDetermined << false << QString() << 1 << 0;
        QTest::newRow("denied") << true << AuthorizationStatus::Denied << false << denied << 0 << 1;
        QTest::newRow("restricted") << true << AuthorizationStatus::Restricted << false << denied << 0 << 1;
        QTest::newRow("when in use") << true << AuthorizationStatus::AuthorizedWhenInUse << true << QString() << 0 << 0;
        QTest::newRow("always") << true << AuthorizationStatus::AuthorizedAlways << true << QString() << 0 << 0;
    }
    // Makes no call to checkPermission: creating the manager is enough to evaluate the state, ask
    // and log.
    void states()
    {
        QFETCH(bool, servicesOn);
        QFETCH(AuthorizationStatus, status);
        QFETCH(bool, granted);
        QFETCH(QString, error);
        QFETCH(int, requests);
        QFETCH(int, issues);
        SuiteScope suite;
        FakeLocationService locations;
        // The fake must be set up before the manager is created, because the constructor already
        // reads the device state.
        locations.servicesEnabled = servicesOn;
        locations.initialStatus = status;
        FakeSession session;
        WatchEventLog log;
        log.setSession(&session);
        LocationPermissionManager pm(locations, &log);
        QCOMPARE(pm.isLocationPermissionGranted(), granted);
        QCOMPARE(pm.locationError(), error);
        QCOMPARE(locations.manager()->authorizationRequests, requests);
        QCOMPARE(int(session.watchEvents().count(kEventPermissionIssue)), issues);
    }

    // Three sends come from one evaluation in the constructor and two calls to checkPermission.
    // The log stores a name once, so the stored list still has a single entry.
    void deniedLogsAtEveryEvaluationStoredOnce()
    {
        SuiteScope suite;
        FakeLocationService locations;
        locations.initialStatus = AuthorizationStatus::Denied;
        FakeSession session;
        WatchEventLog log;
        log.setSession(&session);
        LocationPermissionManager pm(locations, &log);
        pm.checkPermission();
        pm.checkPermission();
        QCOMPARE(session.watchEvents().count(kEventPermissionIssue), 3);
        QCOMPARE(WatchEventLog::storedEvents().count(kEventPermissionIssue), 1);
    }

    // A grant changes the flag but does not clear the old error text. Code that shows the error
    // must therefore look at isLocationPermissionGranted first and not take a non-empty text as a
    // refusal. The manager also runs here with no event log at all.
    void grantedAfterDenialKeepsText()
    {
        SuiteScope suite;
        FakeLocationService locations;
        locations.initialStatus = AuthorizationStatus::Denied;
        LocationPermissionManager pm(locations, nullptr);
        locations.manager()->changeAuthorization(AuthorizationStatus::AuthorizedWhenInUse);
        QVERIFY(pm.isLocationPermissionGranted());
        QCOMPARE(pm.locationError(), QStringLiteral("Location access denied. Please enable location services in Settings."));
        // A later refusal takes the grant back.
        locations.manager()->changeAuthorization(AuthorizationStatus::Denied);
        QVERIFY(!pm.isLocationPermissionGranted());
    }

    // A failed location fix is not a refusal: the error's description becomes the text, while the
    // grant stays. No status is set on the fake, whose default is one that grants access.
    void failureOnlyReplacesText()
    {
        SuiteScope suite;
        FakeLocationService locations;
        LocationPermissionManager pm(locations, nullptr);
        emit locations.manager()->didFailWithError({kCLErrorDomain, 1, QStringLiteral("The location is unknown.")});
        QVERIFY(pm.isLocationPermissionGranted());
        QCOMPARE(pm.locationError(), QStringLiteral("The location is unknown."));
    }
};

QTEST_GUILESS_MAIN(TstLocationPermission)
#include "tst_location_permission.moc"
