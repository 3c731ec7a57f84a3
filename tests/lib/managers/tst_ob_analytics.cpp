/*
 * Checks that the ObAnalytics calls send an analytics event with a fixed name and also write a
 * matching "[OB]" log line. Every test creates the analytics fixture and the log capture before
 * the call, so both are in place when the event goes out, and then compares what they recorded.
 */
#include "lib/managers/ob_analytics.h"
#include "runtime/testing/test_support.h"
#include "tests/support/analytics_fakes.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestObAnalytics : public QObject {
    Q_OBJECT
private slots:
    void modeSelected()
    {
        AnalyticsFixture f;
        LogCapture log;
        ObAnalytics::modeSelected(NetworkBand::weak, QStringLiteral("normal"), QStringLiteral("weak_net"), DeviceTier::high);
        // The count is checked first because QCOMPARE leaves the test function on a mismatch, so
        // events[0] is not read from an empty list.
        QCOMPARE(f.analytics.events.size(), 1);
        QCOMPARE(f.analytics.events[0].name, QStringLiteral("ob_mode_selected"));
        // The enums arrive as plain words, DeviceTier::high as "high". The whole map is compared,
        // so an extra key fails as well as a missing one.
        const QVariantMap expected{{QStringLiteral("experience"), QStringLiteral("normal")},
                                   {QStringLiteral("tier"), QStringLiteral("high")},
                                   {QStringLiteral("band"), QStringLiteral("weak")},
                                   {QStringLiteral("reason"), QStringLiteral("weak_net")}};
        QCOMPARE(f.analytics.events[0].params, expected);
        QVERIFY(log.contains(QStringLiteral("[OB] mode_selected exp=normal tier=high band=weak reason=weak_net")));
    }

    void fallbackTriggered()
    {
        AnalyticsFixture f;
        LogCapture log;
        ObAnalytics::fallbackTriggered(QStringLiteral("offline"));
        QCOMPARE(f.analytics.events.size(), 1);
        QCOMPARE(f.analytics.events[0].name, QStringLiteral("ob_fallback_triggered"));
        // The caller passes only the reason; "satellite" and "normal" come from the call itself.
        const QVariantMap expected{{QStringLiteral("from"), QStringLiteral("satellite")},
                                   {QStringLiteral("to"), QStringLiteral("normal")},
                                   {QStringLiteral("reason"), QStringLiteral("offline")}};
        QCOMPARE(f.analytics.events[0].params, expected);
        QVERIFY(log.contains(QStringLiteral("[OB] fallback_triggered satellite->normal reason=offline")));
    }

    void calibrationEventsHaveNoParameters()
    {
        AnalyticsFixture f;
        LogCapture log;
        ObAnalytics::calibrationSkipped();
        ObAnalytics::calibrationCompleted();
        // Comparing the whole list pins the order and proves that both entries exist before they
        // are indexed.
        QCOMPARE(f.analytics.eventNames(),
                 (QStringList{QStringLiteral("ob_calibration_skipped"), QStringLiteral("ob_calibration_completed")}));
        QVERIFY(f.analytics.events[0].params.isEmpty());
        QVERIFY(f.analytics.events[1].params.isEmpty());
        QVERIFY(log.contains(QStringLiteral("[OB] calibration_skipped")));
        QVERIFY(log.contains(QStringLiteral("[OB] calibration_completed")));
    }
};

QTEST_GUILESS_MAIN(TestObAnalytics)
#include "tst_ob_analytics.moc"
