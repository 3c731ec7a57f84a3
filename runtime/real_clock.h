#pragma once
#include "runtime/clock.h"
#include <QElapsedTimer>
#include <QHash>

class QTimer;

namespace zenvoro {

// The production clock: QTimer for timers, QElapsedTimer for monotonic time.
class RealClock : public Clock {
public:
    RealClock();
    ~RealClock() override;
    QDateTime now() const override;
    QTimeZone timeZone() const override;
    qint64 monotonicMs() const override;
    TimerId schedule(qint64 delayMs, qint64 periodMs, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;

private:
    QElapsedTimer _elapsed;
    QHash<TimerId, QTimer*> _timers;
    TimerId _next = 1;
};

} // namespace zenvoro
