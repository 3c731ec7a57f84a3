/*
 * Simulates time with a millisecond counter that advance() moves, firing due timers on the way.
 * _timers owns the entries and _queue orders them by due time, so the two must agree on each
 * deadline. Wall time is the counter plus an offset, so setNow() moves no timer.
 */
#include "runtime/fake_clock.h"
#include "runtime/numbers.h"

namespace zenvoro {

FakeClock::FakeClock(QDateTime start) : _wallAtZero(start.toUTC()), _zone(start.timeZone()) {}

QDateTime FakeClock::now() const { return _wallAtZero.addMSecs(_mono).toTimeZone(_zone); }

void FakeClock::setNow(const QDateTime& wall)
{
    // With _mono at 5000 and a wall time of 12:00:10, zero becomes 12:00:05, and now() adds the 5
    // s back.
    _wallAtZero = wall.toUTC().addMSecs(-_mono);
    _zone = wall.timeZone();
}

TimerId FakeClock::schedule(qint64 delayMs, qint64 periodMs, std::function<void()> callback)
{
    const TimerId id = _next++;
    const qint64 due = numbers::addSaturating(_mono, std::max<qint64>(0, delayMs));
    _timers[id] = Entry{due, periodMs, std::move(callback)};
    _queue[{due, id}] = id;
    return id;
}

void FakeClock::cancel(TimerId id)
{
    auto it = _timers.find(id);
    if (it == _timers.end())
        return;
    _queue.erase({it->second.due, id});
    _timers.erase(it);
}

bool FakeClock::isScheduled(TimerId id) const { return _timers.count(id) > 0; }

void FakeClock::advance(qint64 ms)
{
    const qint64 target = numbers::addSaturating(_mono, std::max<qint64>(0, ms));
    // The front is read afresh each turn, so a timer added by a callback still fires if due by
    // target. With delay and period 100, advance(250) from 0 fires at 100 and 200 and leaves 300
    // queued.
    while (!_queue.empty()) {
        auto first = _queue.begin();
        const qint64 due = first->first.first;
        if (due > target)
            break;
        const TimerId id = first->second;
        _queue.erase(first);
        auto it = _timers.find(id);
        if (it == _timers.end())
            continue;
        _mono = std::max(_mono, due);
        // Copied because the entry may be erased before or during the call.
        std::function<void()> cb = it->second.callback;
        // A periodic timer at the end of time has no next turn (its next
        // deadline would be this one again).
        if (it->second.period > 0 && due < std::numeric_limits<qint64>::max()) {
            it->second.due = numbers::addSaturating(due, it->second.period);
            _queue[{it->second.due, id}] = id;
        } else {
            _timers.erase(it);
        }
        cb();
    }
    _mono = target;
}

} // namespace zenvoro
