// The whole app, end to end: standing in a known city and pointing the
// simulated phone at that city's qibla bearing ends in the found state, with
// one haptic pulse and one qibla_found event.
#include "tests/support/host_process.h"

#include <QTest>

using namespace zenvoro::testing;

class TestQiblaRun : public QObject {
    Q_OBJECT
private slots:
    void pointingAtTheQiblaEndsFound_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<double>("bearing");
        QTest::newRow("Istanbul") << "41.0082,28.9784" << 151.62;
        QTest::newRow("Jakarta") << "-6.2088,106.8456" << 295.15;
    }
    void pointingAtTheQiblaEndsFound()
    {
        QFETCH(QString, location);
        QFETCH(double, bearing);
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--location"), location, QStringLiteral("--heading"),
                                      QString::number(bearing, 'f', 2), QStringLiteral("--set"), QStringLiteral("page=1"),
                                      QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-test-%1").arg(QCoreApplication::applicationPid()),
                                      // a fresh data dir: the first-run pages come first; the
                                      // run ends a second after the find and its pulse, long
                                      // enough for a second report to show
                                      QStringLiteral("--exit-on"), QStringLiteral("name=qibla_found"), QStringLiteral("--exit-on"),
                                      QStringLiteral("type=haptic"), QStringLiteral("--exit-linger"), QStringLiteral("1000"),
                                      QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                     90000);
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.state.value(QStringLiteral("found")).toBool(), true);
        QVERIFY(qAbs(run.state.value(QStringLiteral("qiblaBearing")).toDouble() - bearing) < 0.05);
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("qibla_found")).size(), 1);
        QCOMPARE(run.ofType(QStringLiteral("haptic")).size(), 1);
    }

    void pointingAwayStaysNotFound()
    {
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"),
                                      QStringLiteral("10"), QStringLiteral("--set"), QStringLiteral("page=1"),
                                      QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-test-b%1").arg(QCoreApplication::applicationPid()),
                                      QStringLiteral("--exit-after"), QStringLiteral("10000")});
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.state.value(QStringLiteral("found")).toBool(), false);
        QVERIFY(run.ofType(QStringLiteral("event"), QStringLiteral("qibla_found")).isEmpty());
        QVERIFY(run.ofType(QStringLiteral("haptic")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQiblaRun)
#include "tst_qibla_run.moc"
