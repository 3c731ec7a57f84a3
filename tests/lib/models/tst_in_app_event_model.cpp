/*
 * Pins how the state of an in-app event follows from its four schedule times and the moment asked
 * about. The cases start from one valid event and change what they test, and the moment is passed
 * in, so no clock has to be faked.
 */
#include "lib/models/in_app_event_model.h"

#include <QTest>

using namespace zenvoro;

namespace {
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

InAppEventModel qiblaDay()
{
    InAppEventModel m;
    m.eventId = QStringLiteral("qibla_day_2026");
    m.revision = 1;
    m.enabled = true;
    m.teaserStart = utc("2026-07-10T00:00:00Z");
    m.countdownStart = utc("2026-07-15T00:00:00Z");
    m.liveStart = utc("2026-07-16T09:27:00Z");
    m.eventEnd = utc("2026-07-16T21:00:00Z");
    return m;
}
} // namespace

class TestInAppEventModel : public QObject {
    Q_OBJECT
private slots:
    void stateFollowsTheSchedule_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("state");
        // Each start time belongs to the state it opens: one second before liveStart is still
        // countdown, and liveStart itself is live. The row with the +03:00 offset is the same
        // instant, since 12:27 minus three hours is 09:27 UTC.
        QTest::newRow("before") << "2026-07-09T23:59:59Z" << "off";
        QTest::newRow("teaser") << "2026-07-10T00:00:00Z" << "teaser";
        QTest::newRow("countdown") << "2026-07-16T09:26:59Z" << "countdown";
        QTest::newRow("live") << "2026-07-16T09:27:00Z" << "live";
        QTest::newRow("live, other zone") << "2026-07-16T12:27:00+03:00" << "live";
        QTest::newRow("ended") << "2026-07-16T21:00:00Z" << "ended";
    }
    void stateFollowsTheSchedule()
    {
        QFETCH(QString, at);
        QFETCH(QString, state);
        const QDateTime t = QDateTime::fromString(at, Qt::ISODate);
        QCOMPARE(inAppEventStateName(qiblaDay().computeState(t)), state);
    }

    void disabledOrIdlessEventIsOff()
    {
        auto m = qiblaDay();
        m.enabled = false;
        QCOMPARE(m.computeState(utc("2026-07-16T10:00:00Z")), InAppEventState::off);
        m = qiblaDay();
        m.eventId.clear();
        QCOMPARE(m.computeState(utc("2026-07-16T10:00:00Z")), InAppEventState::off);
        m = qiblaDay();
        // With no times at all the event is off, not ended.
        m.teaserStart.reset();
        m.countdownStart.reset();
        m.liveStart.reset();
        m.eventEnd.reset();
        QCOMPARE(m.computeState(utc("2026-07-16T10:00:00Z")), InAppEventState::off);
    }

    void endBeforeLiveEndsTheEvent()
    {
        auto m = qiblaDay();
        // The end now lies before liveStart, so at the tested moment both have passed, and the end
        // must win.
        m.eventEnd = utc("2026-07-14T00:00:00Z");
        QCOMPARE(m.computeState(utc("2026-07-16T10:00:00Z")), InAppEventState::ended);
    }

    void frequencyNamespaces()
    {
        const auto m = qiblaDay();
        // The namespace joins the event id and the revision, so raising the revision gives a fresh
        // one. The state is added as a suffix.
        QCOMPARE(m.freqNamespace(), QStringLiteral("iae_qibla_day_2026_v1"));
        QCOMPARE(m.freqNamespaceFor(InAppEventState::teaser), QStringLiteral("iae_qibla_day_2026_v1_teaser"));
        QCOMPARE(m.freqNamespaceFor(InAppEventState::live), QStringLiteral("iae_qibla_day_2026_v1_live"));
    }
};

QTEST_GUILESS_MAIN(TestInAppEventModel)
#include "tst_in_app_event_model.moc"
