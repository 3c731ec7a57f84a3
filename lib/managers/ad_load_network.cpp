/*
 * Tracks whether the device is online and, a short delay after the connection returns, calls the
 * listeners and resumes the ad slots. Updates arm or cancel a single timer, and the state is
 * checked again when it fires.
 */
#include "lib/managers/ad_load_network.h"

#include "lib/managers/ad_load_slot.h"
#include "runtime/clock.h"

#include <vector>

namespace zenvoro {

namespace {
struct NetworkState {
    std::optional<bool> online;
    TimerId onlineTimer = 0;
    Clock* timerClock = nullptr;
    std::vector<std::function<void()>> listeners;
};

// Process-wide and never destroyed: a timer may still be armed at exit.
NetworkState& state()
{
    static auto* s = new NetworkState;
    return *s;
}

void cancelOnlineTimer()
{
    NetworkState& s = state();
    // Cancelled only on the clock that issued the id; if the current clock has been replaced, the
    // id is just forgotten.
    if (s.onlineTimer && s.timerClock == &Clock::instance())
        s.timerClock->cancel(s.onlineTimer);
    s.onlineTimer = 0;
    s.timerClock = nullptr;
}

void onOnlineTimer()
{
    NetworkState& s = state();
    // Cleared before the listeners run, so one that calls update can arm a new timer without its
    // id being wiped here.
    s.onlineTimer = 0;
    s.timerClock = nullptr;
    if (s.online == false)
        return;
    const auto listeners = s.listeners; // a listener may add listeners
    for (const auto& l : listeners)
        l();
    AdLoadSlots::resumeAll(QStringLiteral("online"));
}
} // namespace

std::optional<bool> AdLoadNetwork::online() { return state().online; }

void AdLoadNetwork::update(std::optional<bool> online)
{
    NetworkState& s = state();
    const std::optional<bool> previous = s.online;
    s.online = online;
    if (online == false) {
        cancelOnlineTimer();
        return;
    }
    // Leaving offline arms the timer, even towards unknown; from unknown only a definite online
    // does. A repeated online leaves a pending timer running.
    if (previous == false || (!previous.has_value() && online == true)) {
        cancelOnlineTimer();
        s.timerClock = &Clock::instance();
        s.onlineTimer = s.timerClock->schedule(kOnlineDelayMs, 0, onOnlineTimer);
    }
}

void AdLoadNetwork::addOnlineListener(std::function<void()> listener)
{
    if (listener)
        state().listeners.push_back(std::move(listener));
}

bool AdLoadNetwork::isOnlineTimerPending() { return state().onlineTimer != 0; }

void AdLoadNetwork::resetForTests()
{
    cancelOnlineTimer();
    state().online.reset();
    state().listeners.clear();
}

} // namespace zenvoro
