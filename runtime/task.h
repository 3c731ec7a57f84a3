#pragma once
// Task<T>: an eager C++20 coroutine, awaited like a future.
//
// - A coroutine returning Task<T> starts running at once and runs until its
//   first suspension; its frame frees itself when it ends. The Task handle
//   shares the result (value or exception) with the frame.
// - Resumption happens inline on the thread that completes what was awaited
//   (the UI thread: timers, replies and channel answers all arrive there).
// - `co_await bindTo(owner)` binds the running coroutine to a QObject: when
//   the owner is destroyed while the coroutine is suspended, the frame is
//   destroyed instead of resumed, so no code runs against a dead object.
//   Whoever awaited that coroutine sees TaskCancelled.
// - delay(ms) waits on Clock::instance(); timeout(task, ms) fails with
//   TimeoutError; Completer<T> bridges callback APIs; detach(task, tag) runs
//   work nobody awaits and logs its failure.
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace zenvoro {

struct TaskCancelled : std::exception {
    const char* what() const noexcept override { return "task cancelled"; }
};

struct TimeoutError : std::exception {
    const char* what() const noexcept override { return "timed out"; }
};

template <typename T> class Task;

namespace detail {

// Queues fn on the application's event loop; false when there is none.
bool postToEventLoop(std::function<void()> fn);

// True while the application's end destroys the frames still suspended.
bool sweepingFrames();
// Destroys every coroutine frame that is still suspended: a
// wait nobody will end any more (a completer dropped unfinished, a timer the
// ended event loop never fires, a frame a wait holds in a cycle of its own
// states). No frame is resumed meanwhile; whoever awaited one is destroyed
// in turn. Runs when the application object goes (a post routine), so the
// frames and everything they hold are freed before the process ends.
void destroySuspendedFrames();

struct PromiseBase {
    std::vector<QPointer<QObject>> owners;
    std::vector<QMetaObject::Connection> connections;
    bool suspended = false;
    bool finished = false;
    // The unfinished frames, newest first (see destroySuspendedFrames).
    std::coroutine_handle<> frame;
    PromiseBase* prevLive = nullptr;
    PromiseBase* nextLive = nullptr;

    void registerFrame(std::coroutine_handle<> h);
    void unregisterFrame();

    bool alive() const
    {
        for (const auto& o : owners)
            if (!o)
                return false;
        return true;
    }

    void bind(QObject* owner, std::coroutine_handle<> h)
    {
        if (!owner)
            return;
        owners.emplace_back(owner);
        connections.push_back(QObject::connect(owner, &QObject::destroyed, [this, h] {
            if (suspended)
                h.destroy();
        }));
    }

    ~PromiseBase()
    {
        unregisterFrame();
        for (auto& c : connections)
            QObject::disconnect(c);
    }
};

inline void resumeOrDestroy(std::coroutine_handle<> h, PromiseBase* p)
{
    // The application is ending: the sweep destroys this frame instead.
    if (p && sweepingFrames())
        return;
    if (p) {
        p->suspended = false;
        if (!p->alive()) {
            h.destroy();
            return;
        }
    }
    h.resume();
}

template <typename P> PromiseBase* promiseBaseOf(std::coroutine_handle<P> h)
{
    if constexpr (std::is_base_of_v<PromiseBase, P>) {
        h.promise().suspended = true;
        return &h.promise();
    } else {
        return nullptr;
    }
}

template <typename T> struct TaskState {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool done = false;
    std::vector<std::pair<quint64, std::function<void()>>> callbacks;
    quint64 nextId = 1;

    quint64 addCallback(std::function<void()> cb)
    {
        if (done) {
            cb();
            return 0;
        }
        const quint64 id = nextId++;
        callbacks.emplace_back(id, std::move(cb));
        return id;
    }

    void removeCallback(quint64 id)
    {
        for (auto it = callbacks.begin(); it != callbacks.end(); ++it)
            if (it->first == id) {
                callbacks.erase(it);
                return;
            }
    }

    void finish()
    {
        if (done)
            return;
        done = true;
        runCallbacks();
    }

    void runCallbacks()
    {
        auto cbs = std::move(callbacks);
        callbacks.clear();
        for (auto& [id, cb] : cbs)
            cb();
    }

    // Marks the task finished now but wakes its awaiters from the event loop.
    // Used when a frame is torn down with its owner: the awaiters must not run
    // inside that owner's destructor. An awaiter destroyed meanwhile removes
    // its callback and is never resumed.
    void finishLater(const std::shared_ptr<TaskState>& self)
    {
        if (done)
            return;
        done = true;
        if (callbacks.empty())
            return;
        if (!postToEventLoop([self] { self->runCallbacks(); }))
            runCallbacks();
    }
};

template <typename T> struct TaskPromiseCore : PromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

    Task<T> get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }

    template <typename P> struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        void await_suspend(std::coroutine_handle<P> h) noexcept
        {
            auto st = h.promise().state;
            h.promise().finished = true;
            h.destroy();
            st->finish();
        }
        void await_resume() noexcept {}
    };

    void unhandled_exception() { state->error = std::current_exception(); }

    ~TaskPromiseCore()
    {
        if (!finished && !state->done) {
            state->error = std::make_exception_ptr(TaskCancelled());
            state->finishLater(state);
        }
    }
};

template <typename T> struct TaskPromise : TaskPromiseCore<T> {
    typename TaskPromiseCore<T>::template FinalAwaiter<TaskPromise<T>> final_suspend() noexcept { return {}; }
    template <typename U> void return_value(U&& v) { this->state->value.emplace(std::forward<U>(v)); }
};

template <> struct TaskPromise<void> : TaskPromiseCore<void> {
    FinalAwaiter<TaskPromise<void>> final_suspend() noexcept { return {}; }
    void return_void() { state->value.emplace(); }
};

template <typename T> struct TaskAwaiter {
    std::shared_ptr<TaskState<T>> state;
    quint64 callbackId = 0;

    bool await_ready() const noexcept { return state->done; }

    template <typename P> void await_suspend(std::coroutine_handle<P> h)
    {
        PromiseBase* pb = promiseBaseOf(h);
        callbackId = state->addCallback([this, h, pb] {
            callbackId = 0;
            resumeOrDestroy(h, pb);
        });
    }

    T await_resume()
    {
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*state->value);
    }

    ~TaskAwaiter()
    {
        if (callbackId)
            state->removeCallback(callbackId);
    }
};

} // namespace detail

template <typename T> class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using State = detail::TaskState<T>;

    Task() : _state(std::make_shared<State>()) {}
    explicit Task(std::shared_ptr<State> s) : _state(std::move(s)) {}

    bool isDone() const { return _state->done; }
    bool hasError() const { return _state->done && _state->error != nullptr; }
    std::exception_ptr error() const { return _state->error; }

    // The result of a finished task; rethrows its failure.
    decltype(auto) result() const
    {
        if (!_state->done)
            throw std::logic_error("task not finished");
        if (_state->error)
            std::rethrow_exception(_state->error);
        if constexpr (!std::is_void_v<T>)
            return static_cast<const T&>(*_state->value);
    }

    // Runs cb once the task has finished (at once when it already has).
    void then(std::function<void()> cb) const { _state->addCallback(std::move(cb)); }

    detail::TaskAwaiter<T> operator co_await() const { return detail::TaskAwaiter<T>{_state}; }
    const std::shared_ptr<State>& state() const { return _state; }

    template <typename U = T>
    static Task fromValue(U&& v) requires(!std::is_void_v<T>)
    {
        auto s = std::make_shared<State>();
        s->value.emplace(std::forward<U>(v));
        s->done = true;
        return Task(s);
    }
    static Task done() requires(std::is_void_v<T>)
    {
        auto s = std::make_shared<State>();
        s->value.emplace();
        s->done = true;
        return Task(s);
    }
    static Task fromError(std::exception_ptr e)
    {
        auto s = std::make_shared<State>();
        s->error = std::move(e);
        s->done = true;
        return Task(s);
    }

private:
    std::shared_ptr<State> _state;
};

namespace detail {
template <typename T> Task<T> TaskPromiseCore<T>::get_return_object()
{
    registerFrame(std::coroutine_handle<TaskPromise<T>>::from_promise(static_cast<TaskPromise<T>&>(*this)));
    return Task<T>(state);
}

struct BindAwaiter {
    QObject* owner;
    bool await_ready() const noexcept { return false; }
    template <typename P> bool await_suspend(std::coroutine_handle<P> h)
    {
        static_assert(std::is_base_of_v<PromiseBase, P>, "bindTo works inside Task coroutines");
        h.promise().bind(owner, h);
        return false; // never actually suspends
    }
    void await_resume() const noexcept {}
};

struct DelayAwaiter {
    qint64 ms;
    TimerId id = 0;
    Clock* clock = nullptr;

    bool await_ready() const noexcept { return false; }
    template <typename P> void await_suspend(std::coroutine_handle<P> h)
    {
        PromiseBase* pb = promiseBaseOf(h);
        clock = &Clock::instance();
        id = clock->schedule(ms, 0, [this, h, pb] {
            id = 0;
            resumeOrDestroy(h, pb);
        });
    }
    void await_resume() const noexcept {}
    ~DelayAwaiter()
    {
        if (id && clock == &Clock::instance())
            clock->cancel(id);
    }
};
} // namespace detail

// Binds the current coroutine to owner's lifetime (see the file comment).
inline detail::BindAwaiter bindTo(QObject* owner) { return {owner}; }

// Waits ms milliseconds on the app clock.
inline detail::DelayAwaiter delay(qint64 ms) { return {ms}; }

// Bridges a callback API into a Task. The first completion wins.
template <typename T> class Completer {
public:
    Task<T> task() const { return Task<T>(_state); }
    bool isCompleted() const { return _state->done; }

    template <typename... A> void complete(A&&... v)
    {
        if (_state->done)
            return;
        _state->value.emplace(std::forward<A>(v)...);
        _state->finish();
    }
    void completeError(std::exception_ptr e)
    {
        if (_state->done)
            return;
        _state->error = std::move(e);
        _state->finish();
    }

private:
    std::shared_ptr<detail::TaskState<T>> _state = std::make_shared<detail::TaskState<T>>();
};

// A task that fails with TimeoutError when `inner` has not finished within ms.
template <typename T> Task<T> timeout(Task<T> inner, qint64 ms)
{
    if (inner.isDone())
        return inner;
    auto out = std::make_shared<detail::TaskState<T>>();
    Clock* clock = &Clock::instance();
    auto timerId = std::make_shared<TimerId>(0);
    *timerId = clock->schedule(ms, 0, [out] {
        if (!out->done) {
            out->error = std::make_exception_ptr(TimeoutError());
            out->finish();
        }
    });
    auto in = inner.state();
    // The callback lives in `in`: it must not own `in`, or a task that never
    // finishes would keep itself alive for ever. `in` calls it, so it is alive then.
    std::weak_ptr<detail::TaskState<T>> weakIn = in;
    in->addCallback([out, weakIn, timerId, clock] {
        if (clock == &Clock::instance())
            clock->cancel(*timerId);
        const auto in = weakIn.lock();
        if (out->done || !in)
            return;
        out->error = in->error;
        if (in->value)
            out->value = std::move(in->value);
        out->finish();
    });
    return Task<T>(out);
}

// Describes an exception for a log line.
QString describeException(std::exception_ptr e);

// Where failures of fire-and-forget tasks go besides the console: the app's
// crash catcher installs itself here, so they arrive as non-fatal reports.
// The trace is where the task was detached. nullptr removes the sink.
using DetachedFailureSink = std::function<void(const QString& tag, std::exception_ptr error, const QString& trace)>;
void setDetachedFailureSink(DetachedFailureSink sink);

namespace detail {
// Return addresses of the caller's stack, cheap to take; symbols are looked
// up only when the task fails.
using CallSite = std::shared_ptr<const std::vector<void*>>;
CallSite captureCallSite();
QString describeCallSite(const CallSite& site);
void reportDetachedFailure(const QString& tag, std::exception_ptr error, const CallSite& site);
// What a detached task's end leaves: nothing when it succeeded, a note when
// it was cancelled, else the console line and the report. Without a site
// (the task had ended when it was detached) the trace is taken here.
void reportDetachedOutcome(const QString& tag, std::exception_ptr error, const CallSite& site);
} // namespace detail

// Fire and forget: the task runs on; when it fails, the failure is logged on
// the console with its tag and handed to the failure sink with the trace of
// the detaching call. A cancelled task is only noted on the developer log.
template <typename T> void detach(const Task<T>& task, const QString& tag)
{
    // Most detached work has ended by the time it is detached: its failure,
    // if any, is reported at once, from the detaching call itself, and only
    // then is a trace taken. Only work that may still fail keeps one.
    if (task.isDone()) {
        detail::reportDetachedOutcome(tag, task.error(), nullptr);
        return;
    }
    // Not owning: a detached task that never finishes is freed with whatever
    // holds it (its frame, its completer) instead of holding itself.
    std::weak_ptr<detail::TaskState<T>> weak = task.state();
    detail::CallSite site = detail::captureCallSite();
    task.state()->addCallback([weak, tag, site] {
        if (const auto st = weak.lock())
            detail::reportDetachedOutcome(tag, st->error, site);
    });
}

} // namespace zenvoro
