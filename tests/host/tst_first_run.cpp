// The first minute of a new user, run in the desktop host as a person would
// (the simulated person taps through the pages, the system prompts answer by
// script), and the recovery from a refused permission.
#include "tests/support/host_process.h"

#include <QTest>

using namespace zenvoro::testing;

namespace {

QStringList socketArgs(const QString& tag)
{
    return {QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-test-first-%1-%2").arg(tag).arg(QCoreApplication::applicationPid())};
}

// Names of the analytics events and screen views, in order.
QStringList funnel(const HostRun& run)
{
    QStringList out;
    for (const QJsonObject& e : run.events) {
        const QString type = e.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("event"))
            out << e.value(QStringLiteral("name")).toString();
        else if (type == QLatin1String("screen_view"))
            out << QStringLiteral("screen:") + e.value(QStringLiteral("screen_name")).toString();
    }
    return out;
}

// True when `wanted` appears in `all` in this order (other items between).
bool inOrder(const QStringList& all, const QStringList& wanted)
{
    int at = 0;
    for (const QString& w : wanted) {
        at = int(all.indexOf(w, at));
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

QStringList routes(const HostRun& run)
{
    QStringList out;
    for (const auto& r : run.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("routes")).toArray())
        out << r.toString();
    return out;
}

} // namespace

class TestFirstRun : public QObject {
    Q_OBJECT
private slots:
    void firstOpenRunsToTheMainScreenAndTheSecondGoesStraightThere()
    {
        ZENVORO_HOST_CASE(host);
        // It ends once the main screen has counted the open (its first page
        // view), so that the next start is a later one.
        HostRun first = host.run(socketArgs(QStringLiteral("a")) + QStringList{"--set", "location_permission=ask", "--exit-on",
                                                                               "name=screen_view_map", "--exit-after", "60000"},
                                 90000);
        QVERIFY2(first.ok(), first.failure().constData());
        const QStringList f = funnel(first);
        QVERIFY2(inOrder(f, {"screen_view_splash", "on_splash_init", "screen:/locateme", "location_continue",
                             "location_permission_view", "location_permission_grant", "screen:/notification_permission",
                             "screen:/calibrate", "ob_calibration_completed", "compass_calibration_complete", "screen:/home"}),
                 qPrintable(f.join(QLatin1Char(' '))));
        QCOMPARE(routes(first), QStringList{"/home"});
        // Start-up asks for tracking (consent needed no form), then the
        // locate-me page for location.
        QStringList kinds;
        for (const QJsonObject& p : first.ofType(QStringLiteral("permission_prompt")))
            kinds << p.value(QStringLiteral("kind")).toString();
        QVERIFY2(kinds.indexOf(QStringLiteral("tracking")) == 0 && kinds.indexOf(QStringLiteral("location")) == 1,
                 qPrintable(kinds.join(QLatin1Char(' '))));
        QCOMPARE(first.state.value(QStringLiteral("hasFix")).toBool(), true);

        // The same data dir again: no onboarding, the main screen after the
        // splash; the run ends a while after the main screen shows, once its
        // banner card has come.
        HostRun second = host.run(socketArgs(QStringLiteral("b")) +
                                  QStringList{"--exit-on", "screen_name=/home", "--exit-linger", "2000", "--exit-after", "60000"},
                                  90000);
        QVERIFY2(second.ok(), second.failure().constData());
        const QStringList s = funnel(second);
        QVERIFY2(inOrder(s, {"screen_view_splash", "on_splash_init", "screen:/home"}), qPrintable(s.join(QLatin1Char(' '))));
        QVERIFY(!s.contains(QStringLiteral("screen:/locateme")));
        QVERIFY(!s.contains(QStringLiteral("screen:/calibrate")));
        QCOMPARE(routes(second), (QStringList{"/splash", "/home"}));
        // The built-in banner card shows, and the screen state says so.
        QVERIFY(second.state.value(QStringLiteral("shell")).toObject().value(QStringLiteral("hasBannerCard")).toBool());
    }

    // A compass that never reports its accuracy still lets the onboarding
    // calibration finish: the page counts it calibrated after 2.2 s.
    void compassWithoutAccuracyCalibrates()
    {
        ZENVORO_HOST_CASE(host);
        HostRun run = host.run(socketArgs(QStringLiteral("acc")) +
                                   QStringList{"--set", "compass_accuracy=none", "--set", "calibration_choice=continue",
                                               "--exit-on", "screen_name=/home", "--exit-after", "20000"});
        QVERIFY2(run.ok(), run.failure().constData());
        const QStringList f = funnel(run);
        QVERIFY2(f.contains(QStringLiteral("ob_calibration_completed")) && !f.contains(QStringLiteral("ob_calibration_skipped")),
                 qPrintable(f.join(QLatin1Char(' '))));
    }

    void refusalLeadsToTheRationaleAndAccessGivenInSettingsMovesOn()
    {
        ZENVORO_HOST_CASE(host);
        HostRun run = host.run(socketArgs(QStringLiteral("c")) +
                                   QStringList{"--set", "location_permission=ask", "--set", "location_prompt=deny", "--set",
                                               "after_settings=location:granted", "--exit-on", "screen_name=/home", "--exit-after",
                                               "60000"},
                               90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QStringList f = funnel(run);
        QVERIFY2(inOrder(f, {"screen:/locateme", "location_permission_view", "location_permission_denied",
                             "screen_view_location_rationale", "location_rationale_settings_tap",
                             "screen:/calibrate"}),
                 qPrintable(f.join(QLatin1Char(' '))));
        QCOMPARE(run.ofType(QStringLiteral("open_settings")).size(), 1);
        QCOMPARE(routes(run), QStringList{"/home"});
    }

    // The blocking cards' Settings buttons open the system settings, and the
    // app comes back to life when the person turns access back on there.
    void blockingCardsOpenSettingsAndTheAppRecovers_data()
    {
        QTest::addColumn<QString>("takenAway");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("givenBack");
        QTest::newRow("permission denied for good") << "location:denied_forever" << "noPermissionCard" << "app"
                                                    << "location:granted";
        QTest::newRow("location service off") << "service:off" << "noLocationServiceCard" << "location_service" << "service:on";
    }
    void blockingCardsOpenSettingsAndTheAppRecovers()
    {
        QFETCH(QString, takenAway);
        QFETCH(QString, card);
        QFETCH(QString, page);
        QFETCH(QString, givenBack);
        ZENVORO_HOST_CASE(host);
        // A returning user (second run), so the main screen is up quickly;
        // the first run ends once the main screen has counted the open.
        HostRun warmUp = host.run(socketArgs(QStringLiteral("d")) + QStringList{"--set", "tracking=denied", "--exit-on", "name=screen_view_map",
                                                                                "--exit-after", "60000"},
                                  90000);
        QVERIFY2(warmUp.ok(), warmUp.failure().constData());
        // Access goes once the main screen shows; the person taps the card's
        // button when it is up; the run ends a while after access is given
        // back in the settings (the position follows within 150 ms).
        HostRun run = host.run(socketArgs(QStringLiteral("e")) +
                                   QStringList{"--set", "notification_permission=granted", "--set",
                                               "permission_script=" + takenAway + "@screen_view_map+1000", "--set",
                                               "tap=" + card + "/cardButton0@screen_view_map+3500", "--set", "after_settings=" + givenBack,
                                               "--exit-on", "type=permission,cause=settings", "--exit-linger", "2000",
                                               "--exit-after", "60000"},
                               90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const auto opened = run.ofType(QStringLiteral("open_settings"));
        QVERIFY2(opened.size() == 1, run.output.constData());
        QCOMPARE(opened.first().value(QStringLiteral("page")).toString(), page);
        const auto changes = run.ofType(QStringLiteral("permission"));
        QVERIFY(!changes.isEmpty());
        QCOMPARE(changes.last().value(QStringLiteral("cause")).toString(), QStringLiteral("settings"));
        QCOMPARE(run.state.value(QStringLiteral("permission")).toString(), QStringLiteral("whileInUse"));
        QCOMPARE(run.state.value(QStringLiteral("hasFix")).toBool(), true);
        QCOMPARE(routes(run), (QStringList{"/splash", "/home"}));
    }
};

QTEST_GUILESS_MAIN(TestFirstRun)
#include "tst_first_run.moc"
