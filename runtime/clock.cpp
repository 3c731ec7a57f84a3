#include "runtime/clock.h"
#include "runtime/real_clock.h"

#include <memory>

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

namespace {
// The link between a timer and its owner's destroyed signal. It goes with
// the timer's callback (run, or cancelled) and takes the connection with it:
// an owner that lives long (a session endpoint, a model) would otherwise
// keep one connection for every timer it ever had.
struct OwnerLink {
    QMetaObject::Connection connection;
    ~OwnerLink() { QObject::disconnect(connection); }
};
} // namespace

TimerId Clock::singleShot(QObject* owner, qint64 delayMs, std::function<void()> callback)
{
    if (!owner)
        return schedule(delayMs, 0, std::move(callback));
    QPointer<QObject> guard(owner);
    auto link = std::make_shared<OwnerLink>();
    const TimerId id = schedule(delayMs, 0, [guard, link, callback = std::move(callback)] {
        if (!guard)
            return;
        callback();
    });
    Clock* self = this;
    link->connection = QObject::connect(owner, &QObject::destroyed, [self, id] {
        if (&Clock::instance() == self)
            self->cancel(id);
    });
    return id;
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
