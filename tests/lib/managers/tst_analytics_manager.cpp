/*
 * Checks the two paths an event takes through AnalyticsManager. The name is first cut to 40
 * characters; the event then goes to the analytics service, unless the name is reserved or a
 * parameter is null, and to the replay service while replay is on. The paths are independent, so
 * an event kept from one can still reach the other. Failures must end in a finished task without
 * an error. User properties, default parameters and performance traces are checked through the
 * same AnalyticsFixture, whose fakes record what they receive. Tests that look at the replay side
 * call enableReplay before sending.
 */
#include "lib/managers/analytics_manager.h"
#include "lib/managers/clarity_manager.h"
#include "runtime/testing/test_support.h"
#include "tests/support/analytics_fakes.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestAnalyticsManager : public QObject {
    Q_OBJECT
private slots:
    // The rows stand on both sides of the limit: 39 and 40 characters pass unchanged, 41 loses its
    // last one, and 80 keeps its first half.
    void namesAreCutTo40Characters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sent");
        const QString forty = QStringLiteral("abcdefghij").repeated(4);
        QTest::newRow("39") << forty.left(39) << forty.left(39);
        QTest::newRow("40") << forty << forty;
        QTest::newRow("41") << forty + QStringLiteral("k") << forty;
        QTest::newRow("80") << forty + forty << forty;
    }
    void namesAreCutTo40Characters()
    {
        QFETCH(QString, name);
        QFETCH(QString, sent);
        AnalyticsFixture f;
        QVERIFY(f.enableReplay());
        auto t = AnalyticsManager::sendAnalyticsEvent(name, {{QStringLiteral("k"), 1}});
        // The task is already complete when the call returns, so the recorded events can be read
        // straight away.
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(f.analytics.eventNames(), QStringList{sent});
        QCOMPARE(f.analytics.events[0].params.value(QStringLiteral("k")).toInt(), 1);
        // The replay side gets the cut name too, not the full one.
        QCOMPARE(f.replay.events, QStringList{sent});
    }

    void reservedNamesAreNotLoggedButStillMirrored()
    {
        AnalyticsFixture f;
        QVERIFY(f.enableReplay());
        const QSet<QString>& reserved = AnalyticsManager::reservedEventNames();
        // Pins the size of the list, so adding or removing a reserved name also means changing
        // this test.
        QCOMPARE(reserved.size(), 33);
        for (const QString& name : reserved)
            AnalyticsManager::sendAnalyticsEvent(name);
        QVERIFY(f.analytics.events.isEmpty());
        // A QSet has no defined order, so the mirrored events are compared by number and not as a
        // list.
        QCOMPARE(f.replay.events.size(), 33);

        // Names that only resemble reserved ones are ordinary events.
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("screen_view_map"));
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("Screen_View"));
        // Reserved names match as a whole and by case: neither a longer name nor another spelling
        // in capitals is held back.
        QCOMPARE(f.analytics.eventNames(), (QStringList{QStringLiteral("screen_view_map"), QStringLiteral("Screen_View")}));
    }

    void reservedNameReachedOnlyByCutting()
    {
        // The cut name is what is checked: a long name whose first 40
        // characters are not reserved is logged under its cut name.
        AnalyticsFixture f;
        // This name has 44 characters, so the cut takes off the final "text" and leaves a name
        // that ends in an underscore.
        const QString name = QStringLiteral("app_store_subscription_convert_and_more_text");
        AnalyticsManager::sendAnalyticsEvent(name);
        QCOMPARE(f.analytics.eventNames(), QStringList{name.left(40)});
    }

    void nullParameterDropsTheEventButNotTheMirror_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("invalid") << QVariant();
        // A QVariant holding nullptr is valid but null, so a check for validity alone would let it
        // through.
        QTest::newRow("nullptr") << QVariant::fromValue(nullptr);
    }
    void nullParameterDropsTheEventButNotTheMirror()
    {
        QFETCH(QVariant, value);
        AnalyticsFixture f;
        QVERIFY(f.enableReplay());
        LogCapture log;
        // One null parameter drops the event as a whole; the good value under "a" is not sent
        // without it.
        auto t = AnalyticsManager::sendAnalyticsEvent(QStringLiteral("compass_anomaly"),
                                                      {{QStringLiteral("a"), 1}, {QStringLiteral("b"), value}});
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(f.analytics.events.isEmpty());
        QCOMPARE(f.replay.events, QStringList{QStringLiteral("compass_anomaly")});
        // The log line is the only sign of the drop, since the task itself reports success.
        QVERIFY(log.noted(QStringLiteral("[Analytics] Error sending event compass_anomaly: ")));
    }

    void emptyTextsAndZerosAreNotNull()
    {
        AnalyticsFixture f;
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("live_content_view"),
                                             {{QStringLiteral("stream_id"), QString()}, {QStringLiteral("n"), 0}, {QStringLiteral("r"), 0.0}});
        QCOMPARE(f.analytics.events.size(), 1);
        // Empty text, 0 and 0.0 are values in their own right, so all three parameters must arrive
        // and none may be stripped.
        QCOMPARE(f.analytics.events[0].params.size(), 3);
    }

    void nothingIsMirroredWhileReplayIsOff()
    {
        AnalyticsFixture f;
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("app_open_count"), {{QStringLiteral("open_count"), 1}});
        QCOMPARE(f.analytics.eventNames(), QStringList{QStringLiteral("app_open_count")});
        // Replay was not enabled in this test, and that must not keep the event from the analytics
        // service.
        QVERIFY(f.replay.events.isEmpty());
    }

    void serviceFailuresNeverReachTheCaller()
    {
        AnalyticsFixture f;
        QVERIFY(f.enableReplay());
        f.analytics.throwNow = true;
        auto t = AnalyticsManager::sendAnalyticsEvent(QStringLiteral("a"));
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(f.replay.events, QStringList{QStringLiteral("a")}); // still mirrored

        // Cleared before failLater is set, so the second send meets only the second kind of
        // failure.
        f.analytics.throwNow = false;
        f.analytics.failLater = true;
        auto t2 = AnalyticsManager::sendAnalyticsEvent(QStringLiteral("b"));
        QVERIFY(t2.isDone() && !t2.hasError());

        // failLater is still set, so in this last send both services are made to fail and the task
        // must still end without an error.
        f.replay.throwNow = true;
        auto t3 = AnalyticsManager::sendAnalyticsEvent(QStringLiteral("c"));
        QVERIFY(t3.isDone() && !t3.hasError());
    }

    void withoutAnyServiceEventsAreDropped()
    {
        Host* previous = Host::current();
        // With no current host there is nowhere to look up a service, and sending must still
        // complete normally.
        Host::setCurrent(nullptr);
        auto t = AnalyticsManager::sendAnalyticsEvent(QStringLiteral("a"));
        QVERIFY(t.isDone() && !t.hasError());
        // record returns nothing to check, so the point is that the call comes back at all.
        PerfTracer::record(QStringLiteral("cold_start"), 10);
        // The host is shared by the whole process, so the earlier one is put back for the tests
        // that follow.
        Host::setCurrent(previous);
    }

    void userPropertyFailureIsSwallowed()
    {
        AnalyticsFixture f;
        auto ok = AnalyticsManager::setUserProperty(QStringLiteral("push_optin"), QStringLiteral("true"));
        QVERIFY(ok.isDone() && !ok.hasError());
        QCOMPARE(f.analytics.userProperties.size(), 1);
        QCOMPARE(f.analytics.userProperties[0].second, QStringLiteral("true"));

        LogCapture log;
        f.analytics.failLater = true;
        auto failed = AnalyticsManager::setUserProperty(QStringLiteral("sensor_quality"), QStringLiteral("poor"));
        QVERIFY(failed.isDone() && !failed.hasError());
        // The caller sees success, so the log has to name the property that could not be set.
        QVERIFY(log.noted(QStringLiteral("sensor_quality")));
    }

    void initAnalyticsSetsTheCurrencyDefault()
    {
        AnalyticsFixture f;
        f.device.region = QString(); // no region: the fallback currency
        auto t = AnalyticsManager::initAnalytics();
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(f.analytics.defaults.size(), 1);
        // The currency must be the only default set, as defaults are kept apart from the
        // parameters of single events.
        QCOMPARE(f.analytics.defaults[0].keys(), QStringList{QStringLiteral("currency")});
        QCOMPARE(f.analytics.defaults[0].value(QStringLiteral("currency")).toString(), QStringLiteral("USD"));
    }

    void tracesCarryDurationAndAttributes()
    {
        AnalyticsFixture f;
        PerfTracer::record(QStringLiteral("cold_start"), 1234, {{QStringLiteral("clarity_on"), QStringLiteral("false")}});
        // Attributes belong to one trace. The clarity_on value passed with the first must not
        // carry over to this one.
        PerfTracer::record(QStringLiteral("init_admob"), 50); // sent before the flag was read: no attribute
        QCOMPARE(f.performance.traces.size(), 2);
        QCOMPARE(f.performance.traces[0].durationMs, 1234);
        QCOMPARE(f.performance.traces[0].attributes.value(QStringLiteral("clarity_on")), QStringLiteral("false"));
        QCOMPARE(f.performance.traces[1].name, QStringLiteral("init_admob"));
        QVERIFY(f.performance.traces[1].attributes.isEmpty());
    }

    void failedTraceIsDroppedSilently()
    {
        AnalyticsFixture f;
        f.performance.throwNow = true;
        LogCapture log;
        PerfTracer::record(QStringLiteral("cold_start"), 1);
        // A failed trace leaves no log line, unlike a dropped event or a failed user property.
        QVERIFY(log.lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAnalyticsManager)
#include "tst_analytics_manager.moc"
