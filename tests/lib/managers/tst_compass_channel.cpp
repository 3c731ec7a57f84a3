/*
 * Runs the compass channel from both ends in one process: a paired messenger plays the host, so
 * tests can call into the app and record what it calls in return. The start-up handler answers
 * until a CompassManager exists, the manager answers while it lives, and the start-up handler
 * takes over again afterwards. Watch events come in pushed, as watchEventReceived, or pulled by
 * WatchManager, and both routes turn the text into analytics events. The parser behind them is
 * also tested alone, with its size limits.
 */
#include "lib/managers/compass_manager.h"
#include "lib/managers/watch_manager.h"
#include "runtime/channel.h"
#include "tests/support/compass_fixture.h"

#include <QCborArray>
#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// The host's end of the compass channel, paired with the app's.
struct ChannelFixture : CompassFixture {
    // Both messengers are declared before toApp, which takes the address of one: members are built
    // in this order and destroyed in reverse.
    BinaryMessenger app;
    BinaryMessenger hostSide;
    MethodChannel toApp{&hostSide, kCompassChannelName};
    QList<MethodCall> hostCalls;
    // The handler reads this at call time, so a test may change it after answerOnHost().
    QCborValue eventsAnswer = QCborArray();

    ChannelFixture()
    {
        BinaryMessenger::pair(app, hostSide);
        // Channels the app code opens on the host's messenger now end at toApp.
        host.messenger = &app;
    }
    // Kept out of the constructor so that a test can leave the host without a handler.
    void answerOnHost()
    {
        toApp.setMethodCallHandler([this](const MethodCall& call) {
            hostCalls.append(call);
            if (call.method == QLatin1String("getAllEventsFromAppGroup"))
                return Task<MethodResult>::fromValue(MethodResult::success(eventsAnswer));
            return Task<MethodResult>::fromValue(MethodResult::success());
        });
    }
    MethodResult callApp(const QString& method, const QCborValue& arg = QCborValue(nullptr))
    {
        auto t = toApp.invokeMethod(method, arg);
        // The paired messengers deliver within the call, so an answer is expected at once; a
        // handler that replied later would trip this.
        Q_ASSERT(t.isDone());
        return t.result();
    }
};
} // namespace

class TestCompassChannel : public QObject {
    Q_OBJECT
private slots:
    void parser_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("params");
        // The text has the form name|key=value&key=value, and a part that does not fit is dropped
        // without losing the rest.
        QTest::newRow("bare name") << "watch_app_open" << "watch_app_open" << QVariantMap{};
        QTest::newRow("int, text, skipped part")
            << "a|x=1&y=two&z" << "a" << QVariantMap{{"x", qint64(1)}, {"y", QStringLiteral("two")}};
        // Splitting x=1=2 at "=" gives three pieces, so the pair is dropped whole instead of being
        // read as x with the text "1=2".
        QTest::newRow("three pieces skipped") << "a|x=1=2" << "a" << QVariantMap{};
        QTest::newRow("empty parameters") << "a|" << "a" << QVariantMap{};
        // Only the piece after the first "|" is read for parameters. Here that is b, which has no
        // "=", and x=1 is never reached.
        QTest::newRow("second piece only") << "a|b|x=1" << "a" << QVariantMap{};
        QTest::newRow("empty name") << "|x=1" << "" << QVariantMap{{"x", qint64(1)}};
        QTest::newRow("later wins") << "a|x=1&x=2" << "a" << QVariantMap{{"x", qint64(2)}};
        QTest::newRow("signed and spaced") << "a|n= -42 &p=+7" << "a" << QVariantMap{{"n", qint64(-42)}, {"p", qint64(7)}};
        QTest::newRow("hexadecimal") << "a|h=0x1F" << "a" << QVariantMap{{"h", qint64(31)}};
        QTest::newRow("not quite a number") << "a|v=1.5&w=12abc" << "a"
                                            << QVariantMap{{"v", QStringLiteral("1.5")}, {"w", QStringLiteral("12abc")}};
        // The largest signed 64-bit value is about 9.2e18 and this one is about 1e20, so it is
        // kept as text and not wrapped or clamped.
        QTest::newRow("too large for 64 bits stays text")
            << "a|big=99999999999999999999" << "a" << QVariantMap{{"big", QStringLiteral("99999999999999999999")}};
        QTest::newRow("empty value") << "a|k=" << "a" << QVariantMap{{"k", QString()}};
    }
    void parser()
    {
        QFETCH(QString, raw);
        QFETCH(QString, name);
        QFETCH(QVariantMap, params);
        const WatchEvent e = parseWatchEventString(raw);
        QCOMPARE(e.name, name);
        QCOMPARE(e.parameters, params);
    }

    // What arrives from the watch is bounded before it reaches analytics.
    void parserBounds()
    {
        const QString longName = QString(60, QLatin1Char('n'));
        // The limit of 40 applies both to a bare name and to one followed by parameters.
        QCOMPARE(parseWatchEventString(longName).name.size(), 40);
        QCOMPARE(parseWatchEventString(longName + "|k=1").name.size(), 40);

        QStringList pairs;
        for (int i = 0; i < 60; ++i)
            pairs << QStringLiteral("k%1=%1").arg(i);
        // The 60 keys k0 to k59 exceed the limit of 25, and k0=9 comes after them all. Reading
        // must therefore go on once the map is full, refusing new keys but still updating k0.
        const WatchEvent many = parseWatchEventString("a|" + pairs.join('&') + "&k0=9");
        QCOMPARE(many.parameters.size(), 25);
        QCOMPARE(many.parameters.value("k0").toLongLong(), 9); // a known key may still be replaced

        const WatchEvent longValue = parseWatchEventString("a|" + QString(50, 'k') + "=" + QString(500, 'v'));
        QCOMPARE(longValue.parameters.size(), 1);
        QCOMPARE(longValue.parameters.firstKey().size(), 40);
        QCOMPARE(longValue.parameters.first().toString().size(), 100);

        // The long run of x has no "=" and gives no parameter, and y=1 lies beyond the cut, so
        // nothing is left.
        const WatchEvent huge = parseWatchEventString("a|" + QString(100000, 'x') + "&y=1");
        QVERIFY(huge.parameters.isEmpty()); // cut before it is read
    }

    void startupHandlerAnswersBeforeCompassManager()
    {
        ChannelFixture f;
        installCompassChannelStartupHandler();
        const MethodResult initial = f.callApp("getInitialCompass");
        QVERIFY(initial.isSuccess());
        QVERIFY(initial.value.isNull() || initial.value.isUndefined());
        // Unknown methods succeed here, while a living CompassManager answers them with an
        // Unimplemented error.
        QVERIFY(f.callApp("anythingElse").isSuccess());
        QVERIFY(f.callApp("watchEventReceived", QStringLiteral("watch_open|n=3")).isSuccess());
        const auto e = f.analytics.named("watch_open");
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].params.value("n").toLongLong(), 3);
        QVERIFY(f.callApp("watchEventReceived", 5).isSuccess()); // not a string: ignored
        QCOMPARE(f.analytics.events.size(), 1);
    }

    void compassManagerSendsDesignAndAnswers()
    {
        ChannelFixture f;
        f.answerOnHost();
        installCompassChannelStartupHandler();
        // Must be stored before the manager is built, because the constructor reads it and sends
        // it to the host straight away.
        CacheHelper::instance().setSelectedCompass(4);
        CompassManager cm(nullptr);
        QCOMPARE(cm.style(), 4);
        QCOMPARE(f.hostCalls.size(), 1);
        QCOMPARE(f.hostCalls[0].method, QStringLiteral("updateCompass"));
        QCOMPARE(f.hostCalls[0].arguments.toInteger(), 4);
        QCOMPARE(f.callApp("getInitialCompass").value.toInteger(), 4);

        QSignalSpy spy(&cm, &CompassManager::changed);
        // One change has to reach four places: the changed signal, the cache, analytics and the
        // host.
        auto t = cm.changeCompassUi(6);
        QVERIFY(t.isDone());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(CacheHelper::instance().getSelectedCompass(), 6);
        const auto sel = f.analytics.named("compass_style_select");
        QCOMPARE(sel.size(), 1);
        QCOMPARE(sel[0].params.value("style").toLongLong(), 6);
        QCOMPARE(f.hostCalls.last().arguments.toInteger(), 6);
        QCOMPARE(f.callApp("getInitialCompass").value.toInteger(), 6);

        cm.changeCompassUi(6); // same design: nothing
        // One call came from the constructor with 4 and one from the change to 6; repeating 6 adds
        // none.
        QCOMPARE(f.hostCalls.size(), 2);
        QCOMPARE(spy.count(), 1);

        const MethodResult unknown = f.callApp("setSomething");
        QVERIFY(unknown.isError());
        QCOMPARE(unknown.code, QStringLiteral("Unimplemented"));
        QCOMPARE(unknown.details.toString(), QStringLiteral("Method setSomething not implemented"));
        QVERIFY(f.callApp("watchEventReceived", QStringLiteral("w")).isSuccess());
        QCOMPARE(f.analytics.count("w"), 1);
    }

    void storedDesignSurvivesWithoutHost()
    {
        ChannelFixture f; // the host answers nothing
        CompassManager cm(nullptr);
        QCOMPARE(cm.style(), 1); // default design
        // The call to the host finds no handler, yet the task must end without an error and the
        // choice must still be stored and reported.
        auto t = cm.changeCompassUi(3);
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(CacheHelper::instance().getSelectedCompass(), 3);
        QCOMPARE(f.analytics.count("compass_style_select"), 1);
    }

    void destroyedManagerHandsTheChannelBack()
    {
        ChannelFixture f;
        {
            // This test does not install the start-up handler itself, so the answers after this
            // block come from what the manager leaves behind when it is destroyed.
            CompassManager cm(nullptr);
        }
        const MethodResult r = f.callApp("getInitialCompass");
        QVERIFY(r.isSuccess()); // the start-up handler answers again
        QVERIFY(f.callApp("watchEventReceived", QStringLiteral("late")).isSuccess());
        QCOMPARE(f.analytics.count("late"), 1);
    }

    void pullsWatchEvents()
    {
        ChannelFixture f;
        f.answerOnHost();
        f.eventsAnswer = QCborArray{QStringLiteral("watch_app_open"), QStringLiteral("design|d=3")};
        auto t = WatchManager::instance().sendWatchEvent();
        QVERIFY(t.isDone());
        // The caller gets the raw strings back; the split into name and parameters shows only in
        // analytics.
        QCOMPARE(t.result(), (QStringList{"watch_app_open", "design|d=3"}));
        QCOMPARE(f.analytics.count("watch_app_open"), 1);
        QCOMPARE(f.analytics.named("design")[0].params.value("d").toLongLong(), 3);
    }

    void badWatchEventAnswers_data()
    {
        QTest::addColumn<QCborValue>("answer");
        QTest::addColumn<int>("sentBefore");
        QTest::newRow("not a list") << QCborValue(QStringLiteral("oops")) << 0;
        // Elements are sent one at a time: "first" is out before 7 stops the run, "third" is never
        // sent, and the result is empty even so.
        QTest::newRow("element not a string") << QCborValue(QCborArray{QStringLiteral("first"), 7, QStringLiteral("third")}) << 1;
    }
    void badWatchEventAnswers()
    {
        QFETCH(QCborValue, answer);
        QFETCH(int, sentBefore);
        ChannelFixture f;
        f.answerOnHost();
        f.eventsAnswer = answer;
        auto t = WatchManager::instance().sendWatchEvent();
        QVERIFY(t.isDone());
        QVERIFY(t.result().isEmpty());
        QCOMPARE(f.analytics.events.size(), sentBefore);
    }

    void noHostSideMeansNoEvents()
    {
        ChannelFixture f;
        // Without a handler on the host the pull has to finish with an empty list, neither hanging
        // nor failing.
        auto t = WatchManager::instance().sendWatchEvent();
        QVERIFY(t.isDone());
        QVERIFY(t.result().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCompassChannel)
#include "tst_compass_channel.moc"
