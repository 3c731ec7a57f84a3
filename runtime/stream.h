/*
 * Carries values and errors from a StreamController to its listeners. The controller owns the
 * shared core, while Stream handles and Subscriptions refer to it weakly, so they may outlive it:
 * listening then gives an inactive Subscription. listen() adds a listener to the core and returns
 * the closure that removes it. The first arrival and the last departure call the two hooks, again
 * each time the list fills from empty or empties.
 */
#pragma once
// Broadcast streams with errors. Listeners are called synchronously in the
// order they subscribed; a Subscription cancels itself when destroyed, so a
// listener never outlives the object that holds its subscription.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace zenvoro {

struct StreamError {
    QString code;
    QString message;
};

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    // A moved-from std::function has an unspecified value, so it is cleared explicitly; otherwise
    // both objects might cancel.
    Subscription(Subscription&& o) noexcept : _cancel(std::move(o._cancel)) { o._cancel = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept
    {
        if (this != &o) {
            // Assigning over a live subscription ends that one first.
            cancel();
            _cancel = std::move(o._cancel);
            o._cancel = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        // The closure is moved out before it runs, so a nested or second cancel finds nothing to
        // do.
        if (auto c = std::move(_cancel)) {
            _cancel = nullptr;
            c();
        }
    }
    bool isActive() const { return bool(_cancel); }

private:
    std::function<void()> _cancel;
};

namespace detail {
template <typename T> struct StreamCore {
    struct Listener {
        quint64 id;
        std::function<void(const T&)> onData;
        std::function<void(const StreamError&)> onError;
        // A delivery under way still holds a listener cancelled in the middle of it; this flag is
        // what stops the call.
        bool active = true;
    };
    std::vector<std::shared_ptr<Listener>> listeners;
    quint64 nextId = 1;
    std::function<void()> onFirstListen;
    std::function<void()> onLastCancel;
};
} // namespace detail

template <typename T> class Stream {
public:
    Stream() = default;
    explicit Stream(std::weak_ptr<detail::StreamCore<T>> core) : _core(std::move(core)) {}

    Subscription listen(std::function<void(const T&)> onData, std::function<void(const StreamError&)> onError = {}) const
    {
        auto core = _core.lock();
        if (!core)
            return Subscription();
        auto l = std::make_shared<typename detail::StreamCore<T>::Listener>();
        l->id = core->nextId++;
        l->onData = std::move(onData);
        l->onError = std::move(onError);
        // Taken before the insertion; the hook runs after it, so a value the hook adds
        // synchronously already reaches this listener, though before the caller has its
        // Subscription.
        const bool first = core->listeners.empty();
        core->listeners.push_back(l);
        if (first && core->onFirstListen)
            core->onFirstListen();
        std::weak_ptr<detail::StreamCore<T>> weak = core;
        return Subscription([weak, l] {
            l->active = false;
            auto c = weak.lock();
            if (!c)
                return;
            auto& v = c->listeners;
            for (auto it = v.begin(); it != v.end(); ++it)
                if (*it == l) {
                    v.erase(it);
                    break;
                }
            if (v.empty() && c->onLastCancel)
                c->onLastCancel();
        });
    }

    bool isValid() const { return !_core.expired(); }

private:
    std::weak_ptr<detail::StreamCore<T>> _core;
};

template <typename T> class StreamController {
public:
    StreamController() : _core(std::make_shared<detail::StreamCore<T>>()) {}
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;

    Stream<T> stream() const { return Stream<T>(_core); }

    void add(const T& value)
    {
        // Callbacks may listen or cancel, which changes the list, so the loop runs over a copy. A
        // listener added during the loop gets its first value from the next add.
        auto snapshot = _core->listeners;
        for (auto& l : snapshot)
            if (l->active && l->onData)
                l->onData(value);
    }

    void addError(const StreamError& error)
    {
        auto snapshot = _core->listeners;
        // A listener without an error handler is passed over silently. An error does not end the
        // stream or remove anyone.
        for (auto& l : snapshot)
            if (l->active && l->onError)
                l->onError(error);
    }

    bool hasListener() const { return !_core->listeners.empty(); }
    int listenerCount() const { return int(_core->listeners.size()); }

    // Called when the first listener arrives / the last one leaves (start and
    // stop a platform source on demand).
    void setOnListen(std::function<void()> f) { _core->onFirstListen = std::move(f); }
    void setOnCancel(std::function<void()> f) { _core->onLastCancel = std::move(f); }

private:
    std::shared_ptr<detail::StreamCore<T>> _core;
};

} // namespace zenvoro
