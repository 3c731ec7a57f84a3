/*
 * Runs the app's start-up through zenvoro::main on a StartupFixture and checks which performance
 * traces it records, in what order and how long they last. Time comes from the fixture's clock,
 * which the tests advance by hand, and a frame ends when a test calls frameEnded(), so expected
 * durations are exact. Cases that need something on screen add an OnScreen after the fixture.
 * Where main runs to its end in one call, a test gets in halfway through the perf.onTrace hook.
 */
#include "lib/main.h"
#include "runtime/testing/test_support.h"
#include "tests/support/startup_fixture.h"

#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include <utility>

using namespace zenvoro;
using namespace zenvoro::testing;

// A window of the given size, and a QML engine, as the host's; handed back
// when the case ends, before they go.
struct OnScreen {
    // Held by reference and used again in the destructor, so the fixture must be declared before
    // this object.
    StartupFixture& f;
    QQmlEngine engine;
    QQuickWindow window;
    OnScreen(StartupFixture& fixture, QSize size) : f(fixture)
    {
        window.resize(size);
        // A QQuickWindow sizes its content item when it gets a resize event, which a window not
        // yet shown may not get, so the size is set here too.
        window.contentItem()->setSize(QSizeF(size));
        f.host.engine = &engine;
        f.host.window = &window;
    }
    ~OnScreen()
    {
        Host::setCurrent(&f.host);
        f.host.engine = nullptr;
        // A case may install a factory that captures its own locals by reference. Those declared
        // after this object are already gone by now, so the factory must not stay behind.
        f.host.engineFactory = nullptr;
        f.host.window = nullptr;
    }
};

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void coldStartAboveFourSecondsIsFlagged_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<bool>("exceeded");
        QTest::newRow("fast") << qint64(850) << false;
        // The limit is exclusive: 4000 ms sends no event, 4001 ms does.
        QTest::newRow("exactly 4000") << qint64(4000) << false;
        QTest::newRow("4001") << qint64(4001) << true;
    }
    void coldStartAboveFourSecondsIsFlagged()
    {
        QFETCH(qint64, ms);
        QFETCH(bool, exceeded);
        StartupFixture f;
        clarityOnText = QStringLiteral("true");
        // main does not run in this case, so the test starts the stopwatch itself, after the
        // fixture whose clock it is measured against.
        _coldStartSw.start();
        f.clock.clock.advance(ms);
        _emitColdStart();
        const auto* trace = f.perf.find(QStringLiteral("cold_start"));
        // QVERIFY leaves the test function when it fails, so a null trace is not dereferenced
        // below.
        QVERIFY(trace);
        QCOMPARE(trace->durationMs, ms);
        QCOMPARE(trace->attributes.value(QStringLiteral("clarity_on")), QStringLiteral("true"));
        QCOMPARE(f.analytics.count(QStringLiteral("perf_cold_start_exceeded")), exceeded ? 1 : 0);
        if (exceeded) {
            const QVariantMap p = f.analytics.events.back().second;
            QCOMPARE(p.value(QStringLiteral("duration_ms")).toLongLong(), ms);
            QCOMPARE(p.value(QStringLiteral("threshold_ms")).toLongLong(), qint64(4000));
        }
        // Reported once per process.
        f.clock.clock.advance(10);
        // The second call, 10 ms later, must add nothing. Each data row still expects a trace of
        // its own, so the mark that it was reported has to be reset between rows.
        _emitColdStart();
        QCOMPARE(f.perf.names().count(QStringLiteral("cold_start")), 1);
    }

    void initEndingBeforeTheFirstFrameSendsNoPlaceholderTrace()
    {
        StartupFixture f;
        auto run = zenvoro::main(f.host);
        // Without a visible window nothing holds start-up back, so the run is already done when
        // main returns.
        QVERIFY(run.isDone() && !run.hasError());
        QVERIFY(f.perf.find(QStringLiteral("init_hive_dotenv")));
        QVERIFY(f.perf.find(QStringLiteral("services_init_total")));
        QVERIFY(!f.perf.find(QStringLiteral("cold_start"))); // waits for the root's first frame
        f.clock.clock.advance(120);
        FrameScheduler::instance().frameEnded();
        const auto* cold = f.perf.find(QStringLiteral("cold_start"));
        QVERIFY(cold);
        // The clock stood still during start-up, so the cold start is just the 120 ms before the
        // frame.
        QCOMPARE(cold->durationMs, 120);
        QVERIFY(!f.perf.find(QStringLiteral("placeholder_first_frame")));
        // A second frame shows that nothing was merely late: no placeholder trace turns up and the
        // cold start is not sent again.
        FrameScheduler::instance().frameEnded();
        QVERIFY(!f.perf.find(QStringLiteral("placeholder_first_frame")));
        QCOMPARE(f.perf.names().count(QStringLiteral("cold_start")), 1);
    }

    void placeholderFrameDuringInitIsTraced()
    {
        StartupFixture f;
        // The placeholder's first frame ends while the store is being opened.
        f.perf.onTrace = [&](const QString& name) {
            if (name == QLatin1String("init_hive_dotenv")) {
                // The frame ends 35 ms in and the services take 15 ms more, so the placeholder's
                // trace must read 35 and the services' total 35 + 15 = 50.
                f.clock.clock.advance(35);
                FrameScheduler::instance().frameEnded();
                f.clock.clock.advance(15);
            }
        };
        auto run = zenvoro::main(f.host);
        QVERIFY(run.isDone());
        const auto* ph = f.perf.find(QStringLiteral("placeholder_first_frame"));
        QVERIFY(ph);
        QCOMPARE(ph->durationMs, 35);
        QCOMPARE(f.perf.find(QStringLiteral("services_init_total"))->durationMs, 50);
        // The frame ended before the services did, yet its trace is recorded after their total.
        QVERIFY(f.perf.names().indexOf(QStringLiteral("services_init_total")) <
                f.perf.names().indexOf(QStringLiteral("placeholder_first_frame")));
    }

    void placeholderIsShownThenReplacedByTheRoot()
    {
        StartupFixture f;
        // 414 is half of 828, so an icon that takes 320/828 of the width is exactly 160 wide.
        OnScreen screen(f, QSize(414, 896));
        QQuickWindow& window = screen.window;
        QStringList shownFirst;
        // A QPointer turns null when its item is destroyed, so the last check on it proves
        // deletion and not just removal from the window.
        QPointer<QQuickItem> placeholder;
        // What is on screen when start-up first waits: the placeholder.
        f.perf.onTrace = [&](const QString& name) {
            if (name != QLatin1String("init_hive_dotenv"))
                return;
            for (QQuickItem* child : window.contentItem()->childItems()) {
                shownFirst << child->objectName();
                placeholder = child;
            }
        };
        auto run = zenvoro::main(f.host);
        QVERIFY(run.isDone() && !run.hasError());
        QCOMPARE(shownFirst, QStringList{QStringLiteral("bootPlaceholder")});
        // The placeholder must still exist when main returns, which lets its colour and icon be
        // read here.
        QVERIFY(placeholder);
        QCOMPARE(placeholder->property("color").value<QColor>(), QColor(0x65, 0xCC, 0x96));
        auto* icon = placeholder->findChild<QQuickItem*>(QStringLiteral("bootSplashIcon"));
        QVERIFY(icon);
        QCOMPARE(icon->width(), 160.0); // 320/828 of the width
        auto shownNames = [&] {
            QStringList n;
            for (QQuickItem* child : window.contentItem()->childItems())
                n << child->objectName();
            return n;
        };
        // The placeholder may still be next to the root at this point, so only the root's presence
        // is checked. QTRY_COMPARE then runs the event loop until the root is alone.
        QVERIFY(shownNames().contains(QStringLiteral("appRoot")));
        QTRY_COMPARE(shownNames(), QStringList{QStringLiteral("appRoot")});
        QVERIFY(!placeholder);
        // The root's first page, the splash page, is built before the root is
        // laid out in the window; it still shows the icon at the screen's
        // scale, as large as the placeholder did.
        auto* splashIcon = window.findChild<QQuickItem*>(QStringLiteral("animatedSplashIcon"));
        QVERIFY(splashIcon);
        QCOMPARE(splashIcon->width(), 160.0);
    }

    // The cold start ends with the root's first frame: work that the root's
    // build leaves for after that frame does not count.
    void coldStartEndsWithTheRootsFrameNotWithWorkLeftForAfterIt()
    {
        StartupFixture f;
        OnScreen screen(f, QSize(414, 896));
        QQuickWindow& window = screen.window;
        // While the root is put on screen, something of it asks for 40 ms of
        // work after the next frame.
        bool asked = false;
        // childrenChanged fires again whenever a child comes or goes. std::exchange returns the
        // old value of the flag, so the callback is queued only the first time the root is seen.
        const auto watch = QObject::connect(window.contentItem(), &QQuickItem::childrenChanged, &window, [&] {
            for (QQuickItem* child : window.contentItem()->childItems())
                if (child->objectName() == QLatin1String("appRoot") && !std::exchange(asked, true))
                    FrameScheduler::instance().addPostFrameCallback([&] { f.clock.clock.advance(40); });
        });
        // The window is destroyed after the flag that the lambda captures. Without this guard, a
        // change of children during that destruction would write to a dead variable.
        const auto unwatch = qScopeGuard([&] { QObject::disconnect(watch); });
        auto run = zenvoro::main(f.host);
        QVERIFY(run.isDone() && !run.hasError());
        QVERIFY(asked);
        f.clock.clock.advance(25);
        // Read just before the frame ends. If the callback's work were counted, the trace would be
        // 40 ms longer than this.
        const qint64 frameEnd = _coldStartSw.elapsedMs();
        FrameScheduler::instance().frameEnded();
        const auto* cold = f.perf.find(QStringLiteral("cold_start"));
        QVERIFY(cold);
        QCOMPARE(cold->durationMs, frameEnd);
    }

    // The store opens synchronously; on a window that is on screen it waits
    // for the placeholder's first frame, or for the ceiling when none comes.
    void servicesStartAfterThePlaceholderIsOnScreen_data()
    {
        QTest::addColumn<bool>("frameComes");
        QTest::newRow("frame drawn") << true;
        QTest::newRow("no frame") << false;
    }
    void servicesStartAfterThePlaceholderIsOnScreen()
    {
        QFETCH(bool, frameComes);
        StartupFixture f;
        OnScreen screen(f, QSize(414, 896));
        screen.window.show();
        // The QML engine, which the placeholder does not need, is made after
        // its first frame (or once the app stops waiting for one).
        int enginesMade = 0;
        // OnScreen has already set an engine; clearing it makes start-up ask the factory.
        f.host.engine = nullptr;
        f.host.engineFactory = [&] {
            ++enginesMade;
            return &screen.engine;
        };
        auto run = zenvoro::main(f.host);
        QVERIFY(!run.isDone());
        QVERIFY(!f.perf.find(QStringLiteral("init_hive_dotenv")));
        QCOMPARE(enginesMade, 0);
        if (frameComes) {
            f.clock.clock.advance(30);
            FrameScheduler::instance().frameEnded();
        } else {
            // One millisecond short of the ceiling nothing may have started; the next millisecond
            // ends the wait.
            f.clock.clock.advance(kPlaceholderFrameWaitMs - 1);
            QVERIFY(!f.perf.find(QStringLiteral("init_hive_dotenv")));
            QCOMPARE(enginesMade, 0);
            f.clock.clock.advance(1);
        }
        // The rest of start-up may wait on the clock too. The loop stops after 100 steps, so a run
        // that hangs fails the check below instead of blocking the test.
        for (int i = 0; i < 100 && !run.isDone(); ++i)
            f.clock.clock.advance(10);
        QVERIFY(run.isDone() && !run.hasError());
        QVERIFY(f.perf.find(QStringLiteral("init_hive_dotenv")));
        const auto* ph = f.perf.find(QStringLiteral("placeholder_first_frame"));
        QCOMPARE(bool(ph), frameComes);
        // Only the 30 ms before the frame count, not the time that the loop adds.
        if (ph)
            QCOMPARE(ph->durationMs, 30);
        QCOMPARE(enginesMade, 1);
        QCOMPARE(f.host.engine, &screen.engine);
    }

    void clarityDecisionIsTimedAfterTheServices()
    {
        StartupFixture f;
        auto run = zenvoro::main(f.host);
        QVERIFY(run.isDone() && !run.hasError());
        const QStringList names = f.perf.names();
        const int total = names.indexOf(QStringLiteral("services_init_total"));
        QVERIFY(total >= 0);
        // value() gives an empty string past the end of the list, so a missing trace fails the
        // comparison instead of asserting.
        QCOMPARE(names.value(total + 1), QStringLiteral("init_clarity_config"));
        QCOMPARE(f.perf.find(QStringLiteral("init_clarity_config"))->attributes,
                 (QMap<QString, QString>{{QStringLiteral("clarity_on"), QStringLiteral("false")}}));
        QCOMPARE(names.count(QStringLiteral("init_clarity_config")), 1);
    }

    void storeThatCannotOpenStillLeadsToTheRoot()
    {
        StartupFixture f;
        QFile blocker(f.dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The parent of this path is a regular file, so the directory cannot be created and the
        // store cannot open.
        f.host.dataDir = blocker.fileName() + QStringLiteral("/sub");
        auto run = zenvoro::main(f.host);
        for (int i = 0; i < 100 && !run.isDone(); ++i)
            f.clock.clock.advance(100);
        // The failed store must not surface as an error of the run; start-up goes on without it.
        QVERIFY(run.isDone() && !run.hasError());
        QVERIFY(!CacheHelper::instance().isOpen());
        QVERIFY(f.perf.find(QStringLiteral("services_init_total")));
        FrameScheduler::instance().frameEnded(); // the root's first frame
        QVERIFY(f.perf.find(QStringLiteral("cold_start")));
    }
};

// QTEST_MAIN creates a GUI application, which QQuickWindow needs.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
