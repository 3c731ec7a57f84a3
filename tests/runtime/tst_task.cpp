#include "runtime/fake_clock.h"
#include "runtime/stream.h"
#include "runtime/task.h"
#include "runtime/testing/test_support.h"
#include <QTest>

using namespace zenvoro;

namespace {
Task<int> addLater(int a, int b)
{
    co_await delay(100);
    co_return a + b;
}

Task<int> chain()
{
    int x = co_await addLater(1, 2);
    int y = co_await addLater(x, 10);
    co_return y;
}

Task<void> failing()
{
    co_await delay(10);
    throw std::runtime_error("boom");
}

// Counts the frames that hold one: set when a frame that holds it goes.
struct FrameGuard {
    int* gone;
    ~FrameGuard() { ++*gone; }
};

// Waits on a completer of its own that nothing will ever complete, through a
// time-out that no clock will ever fire: the frame and the states it waits on
// hold one another and nothing else holds them.
Task<void> waitForAFrameThatNeverComes(int* gone, int* passed)
{
    FrameGuard guard{gone};
    Completer<void> never;
    co_await timeout(never.task(), 1000);
    ++*passed;
}

Task<void> awaitIt(Task<void> inner, int* gone, int* passed)
{
    FrameGuard guard{gone};
    try {
        co_await inner;
    } catch (...) {
    }
    ++*passed;
}

class Owner : public QObject {
public:
    int steps = 0;
    Task<void> work()
    {
        co_await bindTo(this);
        ++steps;
        co_await delay(100);
        ++steps; // must never run once the owner is gone
        co_await delay(100);
        ++steps;
    }
    Task<int> waitOn(Task<int> t)
    {
        co_await bindTo(this);
        int v = co_await t;
        steps = v;
        co_return v;
    }
};
} // namespace

class TestTask : public QObject {
    Q_OBJECT
private slots:
    void eagerAndSynchronousCompletion()
    {
        auto t = []() -> Task<int> { co_return 7; }();
        QVERIFY(t.isDone());
        QCOMPARE(t.result(), 7);
    }

    void chainedAwaitsOnFakeClock()
    {
        FakeClockScope s;
        auto t = chain();
        QVERIFY(!t.isDone());
        s.clock.advance(100);
        QVERIFY(!t.isDone());
        s.clock.advance(100);
        QVERIFY(t.isDone());
        QCOMPARE(t.result(), 13);
    }

    void exceptionsReachTheAwaiter()
    {
        FakeClockScope s;
        auto outer = []() -> Task<QString> {
            try {
                co_await failing();
            } catch (const std::runtime_error& e) {
                co_return QString::fromUtf8(e.what());
            }
            co_return QString();
        }();
        s.clock.advance(10);
        QCOMPARE(outer.result(), QString("boom"));
    }

    void timeoutFailsSlowTaskAndPassesFastOne()
    {
        FakeClockScope s;
        Completer<int> never;
        auto slow = timeout(never.task(), 5000);
        auto fast = timeout(addLater(2, 3), 5000);
        s.clock.advance(4999);
        QVERIFY(!slow.isDone());
        QCOMPARE(fast.result(), 5);
        s.clock.advance(1);
        QVERIFY(slow.hasError());
        QVERIFY_THROWS_EXCEPTION(TimeoutError, slow.result());
        QCOMPARE(s.clock.pendingTimers(), 0);
    }

    void completerFirstCompletionWins()
    {
        Completer<QString> c;
        auto t = c.task();
        c.complete(QStringLiteral("first"));
        c.complete(QStringLiteral("second"));
        QCOMPARE(t.result(), QString("first"));
    }

    void ownerDestroyedDuringWaitStopsTheCoroutine()
    {
        FakeClockScope s;
        auto* o = new Owner;
        auto t = o->work();
        QCOMPARE(o->steps, 1);
        int* steps = &o->steps;
        Q_UNUSED(steps);
        delete o;
        s.clock.advance(1000); // nothing may touch the deleted owner
        QVERIFY(t.hasError());
        QVERIFY_THROWS_EXCEPTION(TaskCancelled, t.result());
        QCOMPARE(s.clock.pendingTimers(), 0);
    }

    void ownerDestroyedWhileAwaitingAnotherTask()
    {
        FakeClockScope s;
        auto* o = new Owner;
        Completer<int> c;
        auto t = o->waitOn(c.task());
        delete o;
        c.complete(5); // must not resume into the dead owner
        QVERIFY(t.hasError());
    }

    void awaiterOfACancelledTaskWakesFromTheEventLoop()
    {
        // B awaits A; A's owner dies. B must not run inside the owner's
        // destructor (it may touch things that owner is taking down), but on
        // the next turn of the event loop, seeing TaskCancelled.
        FakeClockScope s;
        auto* o = new Owner;
        bool insideDestructor = false;
        bool sawCancelled = false;
        bool resumedInsideDestructor = false;
        // A named closure: a coroutine lambda's captures live in the closure.
        auto awaitWork = [&]() -> Task<void> {
            try {
                co_await o->work();
            } catch (const TaskCancelled&) {
                sawCancelled = true;
                resumedInsideDestructor = insideDestructor;
            }
        };
        auto b = awaitWork();
        insideDestructor = true;
        delete o;
        insideDestructor = false;
        QVERIFY(!sawCancelled);
        QVERIFY(QTest::qWaitFor([&] { return b.isDone(); }, 1000));
        QVERIFY(sawCancelled);
        QVERIFY(!resumedInsideDestructor);
    }

    // A task that never finishes must not keep itself alive through the
    // callbacks it holds: once nobody holds it, it is freed.
    void unfinishedTasksDoNotKeepThemselvesAlive()
    {
        FakeClockScope clock;
        std::weak_ptr<detail::TaskState<int>> detached, bounded;
        {
            Completer<int> never;
            detach(never.task(), QStringLiteral("test"));
            detached = never.task().state();
        }
        QVERIFY(detached.expired());
        {
            Completer<int> never;
            Task<int> t = timeout(never.task(), 1000);
            bounded = never.task().state();
        }
        clock.clock.advance(1000); // the timer lets go of the outer task
        QVERIFY(bounded.expired());
        // Finished tasks still reach their callbacks.
        Completer<int> c;
        testing::LogCapture logs;
        detach(c.task(), QStringLiteral("[later]"));
        Task<int> bound = timeout(c.task(), 1000);
        c.completeError(std::make_exception_ptr(std::runtime_error("late failure")));
        QVERIFY(logs.contains(QStringLiteral("[later] failed")));
        QVERIFY(bound.hasError());
    }

    // At the application's end the frames still suspended are destroyed,
    // the one waiting on a wait of its own and the one awaiting it, and no
    // code after their awaits runs.
    void suspendedFramesAreFreedAtTheEnd()
    {
        int gone = 0, passed = 0;
        {
            FakeClockScope clock;
            Task<void> inner = waitForAFrameThatNeverComes(&gone, &passed);
            detach(awaitIt(inner, &gone, &passed), QStringLiteral("[TEST] outer"));
        }
        QCOMPARE(gone, 0);
        detail::destroySuspendedFrames();
        QCOMPARE(gone, 2);
        QCOMPARE(passed, 0);
        QVERIFY(!detail::sweepingFrames());
        // The running ones are not touched, and tasks work on afterwards.
        FakeClockScope clock;
        Task<int> later = addLater(1, 2);
        clock.clock.advance(100);
        QCOMPARE(later.result(), 3);
    }

    void detachLogsFailures()
    {
        FakeClockScope s;
        testing::LogCapture logs;
        detach(failing(), QStringLiteral("[TEST] job"));
        s.clock.advance(10);
        QVERIFY(logs.contains(QStringLiteral("[TEST] job failed: boom")));
    }

    // Whether the task had ended before it was detached or ends later, a
    // failure is logged and reported once with the trace of the detaching
    // call; a success leaves nothing and a cancellation only a note.
    void detachReportsEachOutcomeOnce_data()
    {
        QTest::addColumn<bool>("endedBefore");
        QTest::addColumn<int>("outcome"); // 0 success, 1 failure, 2 cancelled
        for (bool before : {true, false}) {
            const char* when = before ? "ended before" : "ends after";
            QTest::addRow("%s: success", when) << before << 0;
            QTest::addRow("%s: failure", when) << before << 1;
            QTest::addRow("%s: cancelled", when) << before << 2;
        }
    }
    void detachReportsEachOutcomeOnce()
    {
        QFETCH(bool, endedBefore);
        QFETCH(int, outcome);
        testing::LogCapture logs;
        QStringList traces;
        setDetachedFailureSink([&](const QString& tag, std::exception_ptr, const QString& trace) {
            QCOMPARE(tag, QStringLiteral("[TEST] work"));
            traces << trace;
        });
        Completer<void> work;
        const auto end = [&] {
            if (outcome == 0)
                work.complete();
            else if (outcome == 1)
                work.completeError(std::make_exception_ptr(std::runtime_error("refused")));
            else
                work.completeError(std::make_exception_ptr(TaskCancelled()));
        };
        if (endedBefore)
            end();
        detach(work.task(), QStringLiteral("[TEST] work"));
        if (!endedBefore)
            end();
        setDetachedFailureSink(nullptr);
        QCOMPARE(traces.size(), outcome == 1 ? 1 : 0);
        QCOMPARE(logs.contains(QStringLiteral("[TEST] work failed: refused")), outcome == 1);
        QCOMPARE(logs.noted(QStringLiteral("[TEST] work: cancelled")), outcome == 2);
        if (outcome == 1)
            QVERIFY2(traces.first().startsWith(QStringLiteral("#0 ")) &&
                         (traces.first().contains(QStringLiteral("detachReportsEachOutcomeOnce")) ||
                          traces.first().contains(QStringLiteral("0x"))),
                     qPrintable(traces.first()));
    }

    void streamBroadcastErrorsAndRaiiSubscription()
    {
        StreamController<int> ctl;
        QList<int> a, b;
        QStringList errors;
        auto subA = ctl.stream().listen([&](const int& v) { a << v; }, [&](const StreamError& e) { errors << e.message; });
        {
            auto subB = ctl.stream().listen([&](const int& v) { b << v; });
            ctl.add(1);
        }
        ctl.add(2);
        ctl.addError({QStringLiteral("x"), QStringLiteral("bad")});
        QCOMPARE(a, (QList<int>{1, 2}));
        QCOMPARE(b, (QList<int>{1}));
        QCOMPARE(errors, QStringList{QStringLiteral("bad")});
        subA.cancel();
        QVERIFY(!ctl.hasListener());
    }

    void listenerMayCancelItselfDuringDelivery()
    {
        StreamController<int> ctl;
        int n = 0;
        Subscription sub;
        sub = ctl.stream().listen([&](const int&) {
            ++n;
            sub.cancel();
        });
        ctl.add(1);
        ctl.add(2);
        QCOMPARE(n, 1);
    }
};

QTEST_GUILESS_MAIN(TestTask)
#include "tst_task.moc"
