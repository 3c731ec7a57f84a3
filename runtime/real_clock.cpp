#include "runtime/real_clock.h"
#include <QTimer>

namespace zenvoro {

RealClock::RealClock() { _elapsed.start(); }

RealClock::~RealClock()
{
    for (QTimer* t : std::as_const(_timers))
        delete t;
}

QDateTime RealClock::now() const { return QDateTime::currentDateTime(); }
QTimeZone RealClock::timeZone() const { return QTimeZone::systemTimeZone(); }
qint64 RealClock::monotonicMs() const { return _elapsed.elapsed(); }

TimerId RealClock::schedule(qint64 delayMs, qint64 periodMs, std::function<void()> callback)
{
    const TimerId id = _next++;
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(periodMs == 0);
    _timers.insert(id, timer);
    const bool periodic = periodMs > 0;
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, periodic, periodMs, callback] {
        if (periodic) {
            if (timer->interval() != periodMs)
                timer->setInterval(int(periodMs));
        } else {
            _timers.remove(id);
            timer->deleteLater();
        }
        callback();
    });
    timer->start(int(std::max<qint64>(0, delayMs)));
    return id;
}

void RealClock::cancel(TimerId id)
{
    if (QTimer* t = _timers.take(id)) {
        t->stop();
        t->deleteLater();
    }
}

bool RealClock::isScheduled(TimerId id) const { return _timers.contains(id); }

} // namespace zenvoro
