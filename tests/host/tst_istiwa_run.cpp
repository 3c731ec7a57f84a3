// The sun-shadow verification end to end, on the day the sun stands over the
// Kaaba: in Istanbul at 12:27 local time, facing the qibla, the synthetic
// camera shows a stick whose shadow falls where the real sun's would; the
// mode sees it, holds two seconds, verifies and opens the share-success page.
#include "tests/support/host_process.h"

#include <QTest>

using namespace zenvoro::testing;

namespace {
QStringList names(const HostRun& run)
{
    QStringList out;
    for (const QJsonObject& e : run.ofType(QStringLiteral("event")))
        out << e.value(QStringLiteral("name")).toString();
    return out;
}
// Istanbul on the day, at 12:27 local, with the synthetic floor's shadow
// following the real sun and the mode switched on.
// The run ends after exitAfterMs, or once an events line matches exitOn.
HostRun runOnTheDay(const QString& heading, const QString& tag, int exitAfterMs, const QString& exitOn = {})
{
    QStringList end{QStringLiteral("--exit-after"), QString::number(exitAfterMs)};
    if (!exitOn.isEmpty())
        end << QStringLiteral("--exit-on") << exitOn;
    const HostCase host;
    return host.run(
                    QStringList{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"), heading,
                     QStringLiteral("--set"), QStringLiteral("time=2026-07-16T12:27:00+03:00"), QStringLiteral("--set"),
                     QStringLiteral("camera_scene=floor"), QStringLiteral("--set"), QStringLiteral("camera_shadow_deg=sun"),
                     QStringLiteral("--set"), QStringLiteral("remote_values={\"istiwa_mode_enabled\":true}"),
                     QStringLiteral("--set"), QStringLiteral("page=4"), QStringLiteral("--set"),
                     QStringLiteral("watch_socket=zenvoro-test-istiwa-%1%2").arg(tag).arg(QCoreApplication::applicationPid())}
                        + end);
}
} // namespace

class TestIstiwaRun : public QObject {
    Q_OBJECT
private slots:
    void facingTheQiblaOnTheDayVerifies()
    {
        ZENVORO_REQUIRE_HOST();
        // Ends once the success page is shown (60 s at most).
        const HostRun run = runOnTheDay(QStringLiteral("151.62"), QStringLiteral("a"), 60000,
                                        QStringLiteral("name=istiwa_success_shown"));
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        const QStringList events = names(run);
        const qsizetype verified = events.indexOf(QStringLiteral("istiwa_qibla_verified"));
        const qsizetype shown = events.indexOf(QStringLiteral("istiwa_success_shown"));
        QVERIFY2(verified >= 0, qPrintable(events.join(QLatin1Char(' '))));
        QVERIFY(shown > verified);
        QCOMPARE(events.count(QStringLiteral("istiwa_qibla_verified")), 1);
    }

    void facingAwayNeverVerifies()
    {
        ZENVORO_REQUIRE_HOST();
        const HostRun run = runOnTheDay(QStringLiteral("300"), QStringLiteral("b"), 9000);
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        QVERIFY(!names(run).contains(QStringLiteral("istiwa_qibla_verified")));
    }
};

QTEST_GUILESS_MAIN(TestIstiwaRun)
#include "tst_istiwa_run.moc"
