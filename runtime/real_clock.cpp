/*
 * Runs timers as single-shot QTimers aimed at deadlines on the monotonic clock, so a change of the
 * wall time does not move them. schedule() stores an entry and arms its first step; each timeout
 * either arms another step or, once the deadline is reached, runs the callback.
 */
#include "runtime/real_clock.h"
#include "runtime/numbers.h"
#include <QTimer>
#include <algorithm>

namespace zenvoro {

// The upper bound keeps each step within int, which the cast in _armStep relies on; zero or less
// becomes 1.
RealClock::RealClock(qint64 maxStepMs) : _maxStepMs(std::clamp<qint64>(maxStepMs, 1, kMaxStepMs)) { _elapsed.start(); }

RealClock::~RealClock()
{
    // The timers have no parent, so the entries own them.
    for (const Entry& e : std::as_const(_timers))
        delete e.timer;
}

QDateTime RealClock::now() const { return QDateTime::currentDateTime(); }
QTimeZone RealClock::timeZone() const { return QTimeZone::systemTimeZone(); }
qint64 RealClock::monotonicMs() const { return _elapsed.elapsed(); }

TimerId RealClock::schedule(qint64 delayMs, qint64 periodMs, std::function<void()> callback)
{
    const TimerId id = _next++;
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true); // every step is armed by hand
    const qint64 period = std::max<qint64>(0, periodMs);
    _timers.insert(id, Entry{timer, numbers::addSaturating(monotonicMs(), std::max<qint64>(0, delayMs)), period});
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, callback] {
        auto it = _timers.find(id);
        if (it == _timers.end())
            return;
        if (monotonicMs() < it->dueAt) {
            _armStep(id); // an intermediate step of a long delay
            return;
        }
        // With dueAt 1000 and period 100, a timeout at 1030 sets the next deadline to 1100. One at
        // 1250 sets 1250: missed periods collapse into a single immediate call instead of a burst.
        if (it->period > 0) {
            // Periodic: the next deadline follows this one, not the moment
            // the callback ran.
            it->dueAt = std::max(numbers::addSaturating(it->dueAt, it->period), monotonicMs());
            _armStep(id);
        } else {
            // This timer is still emitting its signal, so it may only be deleted later.
            QTimer* t = it->timer;
            _timers.erase(it);
            t->deleteLater();
        }
        // Last, because the callback may schedule or cancel timers, this one included, which can
        // invalidate the iterator.
        callback();
    });
    _armStep(id);
    return id;
}

void RealClock::_armStep(TimerId id)
{
    const auto it = _timers.constFind(id);
    if (it == _timers.cend())
        return;
    const qint64 remaining = std::max<qint64>(0, it->dueAt - monotonicMs());
    // With steps of at most 1000, a wait of 2500 runs as about 1000, 1000 and 500.
    it->timer->start(int(std::min(remaining, _maxStepMs)));
}

void RealClock::cancel(TimerId id)
{
    const auto it = _timers.find(id);
    if (it == _timers.end())
        return;
    QTimer* t = it->timer;
    _timers.erase(it);
    t->stop();
    t->deleteLater();
}

bool RealClock::isScheduled(TimerId id) const { return _timers.contains(id); }

qint64 RealClock::remainingMs(TimerId id) const
{
    const auto it = _timers.constFind(id);
    return it == _timers.cend() ? -1 : std::max<qint64>(0, it->dueAt - monotonicMs());
}

qint64 RealClock::stepMs(TimerId id) const
{
    const auto it = _timers.constFind(id);
    return it == _timers.cend() ? -1 : it->timer->interval();
}

} // namespace zenvoro
