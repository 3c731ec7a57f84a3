#include "runtime/clock.h"
#include "runtime/real_clock.h"

namespace zenvoro {

namespace {
Clock* g_installed = nullptr;
}

Clock& Clock::instance()
{
    if (g_installed)
        return *g_installed;
    static RealClock real;
    return real;
}

void Clock::install(Clock* clock) { g_installed = clock; }

TimerId Clock::singleShot(QObject* owner, qint64 delayMs, std::function<void()> callback)
{
    QPointer<QObject> guard(owner);
    const bool hasOwner = owner != nullptr;
    auto id = std::make_shared<TimerId>(0);
    *id = schedule(delayMs, 0, [guard, hasOwner, callback = std::move(callback)] {
        if (hasOwner && !guard)
            return;
        callback();
    });
    if (owner) {
        Clock* self = this;
        QObject::connect(owner, &QObject::destroyed, [self, id] {
            if (&Clock::instance() == self)
                self->cancel(*id);
        });
    }
    return *id;
}

void Timer::start(qint64 delayMs, std::function<void()> callback)
{
    cancel();
    _clock = &Clock::instance();
    _id = _clock->schedule(delayMs, 0, std::move(callback));
}

void Timer::startPeriodic(qint64 periodMs, std::function<void()> callback)
{
    cancel();
    _clock = &Clock::instance();
    _id = _clock->schedule(periodMs, periodMs, std::move(callback));
}

void Timer::cancel()
{
    if (_id && _clock && _clock == &Clock::instance())
        _clock->cancel(_id);
    _id = 0;
    _clock = nullptr;
}

bool Timer::isActive() const
{
    return _id && _clock && _clock == &Clock::instance() && _clock->isScheduled(_id);
}

void Stopwatch::start()
{
    if (_running)
        return;
    _running = true;
    _startedAt = Clock::instance().monotonicMs();
}

void Stopwatch::stop()
{
    if (!_running)
        return;
    _accumulated += Clock::instance().monotonicMs() - _startedAt;
    _running = false;
}

void Stopwatch::reset()
{
    _accumulated = 0;
    _startedAt = Clock::instance().monotonicMs();
}

qint64 Stopwatch::elapsedMs() const
{
    return _accumulated + (_running ? Clock::instance().monotonicMs() - _startedAt : 0);
}

} // namespace zenvoro
