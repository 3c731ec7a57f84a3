// The AR visit's analytics session: shared stream id and tier, the once-only
// events, durations on the monotonic clock.
#include "tests/support/ar_fixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestArAnalytics : public QObject {
    Q_OBJECT
private slots:
    void streamIdIsMicrosecondsAndARandomNumber()
    {
        ArFixture f;
        const QString id = ArAnalytics::newStreamId();
        // Digits, an underscore, then one to five digits. The two groups separate the time from
        // the random part.
        const QRegularExpression shape(QStringLiteral("^(\\d+)_(\\d{1,5})$"));
        const auto m = shape.match(id);
        QVERIFY2(m.hasMatch(), qPrintable(id));
        // The clock gives milliseconds, so the time part is that value times 1000. The clock is
        // read again after the id was made, so it has to stand still between the two calls.
        QCOMPARE(m.captured(1).toLongLong(), Clock::instance().now().toMSecsSinceEpoch() * 1000);
    }

    void everyEventCarriesTheStreamAndTier()
    {
        ArFixture f;
        // The tap is logged before the session object exists, so the id and tier are passed by
        // hand. They must match those given to the object below for the events to be joined.
        ArAnalytics::logEntryTapped(ArTier::compass2d, QStringLiteral("s1"));
        ArAnalytics a(QStringLiteral("s1"), ArTier::compass2d);
        a.capability();
        a.fallback(QStringLiteral("unsupported"));
        // The first flag is the camera and the second the location. They differ here, so that
        // swapping them would show.
        a.permissionResult(true, false);
        a.error(QStringLiteral("camera_unavailable"));
        a.customizeOpen();
        a.themeSelect(QStringLiteral("crimson"), QStringLiteral("girih"));
        // In the order of the calls above, since the loop compares by position.
        const QStringList names{QStringLiteral("ar_entry_tapped"),     QStringLiteral("ar_capability"),
                                QStringLiteral("ar_fallback"),         QStringLiteral("ar_permission_result"),
                                QStringLiteral("ar_error"),            QStringLiteral("ar_seccade_customize_open"),
                                QStringLiteral("ar_seccade_theme_select")};
        // Comes before the loop, so that the indexing stays in range and an extra event is
        // noticed.
        QCOMPARE(f.analytics.events.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const auto& e = f.analytics.events[i];
            QCOMPARE(e.name, names[i]);
            QCOMPARE(e.params.value(QStringLiteral("stream_id")).toString(), QStringLiteral("s1"));
            QCOMPARE(e.params.value(QStringLiteral("ar_tier")).toString(), QStringLiteral("compass_2d"));
        }
        QCOMPARE(f.analytics.events[2].params.value(QStringLiteral("from")).toString(), QStringLiteral("unsupported"));
        QCOMPARE(f.analytics.events[3].params.value(QStringLiteral("camera")).toBool(), true);
        QCOMPARE(f.analytics.events[3].params.value(QStringLiteral("location")).toBool(), false);
        QCOMPARE(f.analytics.events[6].params.value(QStringLiteral("palette")).toString(), QStringLiteral("crimson"));
        QCOMPARE(f.analytics.events[6].params.value(QStringLiteral("motif")).toString(), QStringLiteral("girih"));
    }

    void alignedOnceWithTimeToAlignAndViewEndDuration()
    {
        ArFixture f;
        ArAnalytics a(QStringLiteral("s2"), ArTier::pseudoAr);
        // The event is still sent, but the duration is left out, because a zero would read as an
        // instant alignment.
        a.aligned(); // before a session start: no time_to_align_ms
        QCOMPARE(f.analytics.count(QStringLiteral("ar_qibla_aligned")), 1);
        QVERIFY(!f.analytics.named(QStringLiteral("ar_qibla_aligned"))[0].params.contains(QStringLiteral("time_to_align_ms")));

        ArAnalytics b(QStringLiteral("s3"), ArTier::pseudoAr);
        b.sessionStart();
        f.advance(1234);
        // The first call decides: the second one, without the flag, sends nothing and does not
        // change is_istiwa.
        b.aligned(true);
        b.aligned();
        f.advance(1000);
        b.viewEnd();
        const auto aligned = f.analytics.named(QStringLiteral("ar_qibla_aligned"));
        QCOMPARE(aligned.size(), 2); // one per object
        QCOMPARE(aligned[1].params.value(QStringLiteral("time_to_align_ms")).toLongLong(), 1234);
        QCOMPARE(aligned[1].params.value(QStringLiteral("is_istiwa")).toBool(), true);
        const auto end = f.analytics.named(QStringLiteral("ar_view_end"));
        QCOMPARE(end.size(), 1);
        // Counted from the session start and not from the alignment: 1234 + 1000 = 2234.
        QCOMPARE(end[0].params.value(QStringLiteral("duration_ms")).toLongLong(), 2234);
        QCOMPARE(end[0].params.value(QStringLiteral("aligned")).toBool(), true);
    }

    void durationsIgnoreWallClockJumps()
    {
        ArFixture f;
        ArAnalytics a(QStringLiteral("s4"), ArTier::pseudoAr);
        a.sessionStart();
        // The start was taken before this jump. A duration worked out from the wall clock would
        // come out about an hour below zero, not 500.
        f.clock.clock.setNow(f.clock.clock.now().addSecs(-3600)); // the user set the clock back
        f.advance(500);
        a.viewEnd();
        const auto end = f.analytics.named(QStringLiteral("ar_view_end"));
        QCOMPARE(end[0].params.value(QStringLiteral("duration_ms")).toLongLong(), 500);
        QCOMPARE(end[0].params.value(QStringLiteral("aligned")).toBool(), false);
    }

    // The page switches from the camera view to the scene: the camera
    // view's session ends at the switch, before the scene's starts, and its
    // own end when it is destroyed later sends nothing more.
    void switchEndsTheOpenViewBeforeTheNextStarts()
    {
        ArFixture f;
        ArAnalytics a(QStringLiteral("s6"), ArTier::fullAr);
        // Only the addresses matter: they serve as keys for the two views. The equal values do no
        // harm, since two objects never share an address.
        const int camera = 0, scene = 0;
        a.sessionStart(&camera);
        f.advance(1000);
        // Closes the camera's session at 1000 ms without needing its key.
        a.endOpenViews();
        a.sessionStart(&scene);
        f.advance(300);
        // The camera's session is already closed, so this sends nothing, and it must not end the
        // scene's session either.
        a.viewEnd(&camera);
        f.advance(700);
        a.viewEnd(&scene);
        QStringList names;
        for (const auto& e : f.analytics.events)
            names << e.name;
        QCOMPARE(names, (QStringList{QStringLiteral("ar_session_start"), QStringLiteral("ar_view_end"), QStringLiteral("ar_session_start"),
                                     QStringLiteral("ar_view_end")}));
        const auto ends = f.analytics.named(QStringLiteral("ar_view_end"));
        QCOMPARE(ends[0].params.value(QStringLiteral("duration_ms")).toLongLong(), 1000);
        // The scene ran for 300 + 700 ms. The late end of the camera view in between neither cut
        // this short nor restarted it.
        QCOMPARE(ends[1].params.value(QStringLiteral("duration_ms")).toLongLong(), 1000);
    }

    void viewEndWithoutSessionIsZeroAndVerifiedOnce()
    {
        ArFixture f;
        ArAnalytics a(QStringLiteral("s5"), ArTier::pseudoAr);
        // Ending a view that never started still sends the event, with a duration of 0.
        a.viewEnd();
        a.istiwaQiblaVerified();
        // The repeat must send nothing, so the count below stays at one.
        a.istiwaQiblaVerified();
        QCOMPARE(f.analytics.named(QStringLiteral("ar_view_end"))[0].params.value(QStringLiteral("duration_ms")).toLongLong(), 0);
        QCOMPARE(f.analytics.count(QStringLiteral("istiwa_qibla_verified")), 1);
    }
};

QTEST_GUILESS_MAIN(TestArAnalytics)
#include "tst_ar_analytics.moc"
