#pragma once
#include "runtime/clock.h"
#include <QElapsedTimer>
#include <QHash>

class QTimer;

namespace zenvoro {

// The production clock: QTimer for timers, QElapsedTimer for monotonic time.
// A QTimer takes at most 2^31 - 1 ms; longer delays and periods (a remote
// value can ask for one) run as a chain of steps of at most that length
// towards a deadline on the monotonic clock.
class RealClock : public Clock {
public:
    static constexpr qint64 kMaxStepMs = 2147483647; // 2^31 - 1

    // maxStepMs: the longest single QTimer step (tests take a short one).
    explicit RealClock(qint64 maxStepMs = kMaxStepMs);
    ~RealClock() override;
    QDateTime now() const override;
    QTimeZone timeZone() const override;
    qint64 monotonicMs() const override;
    TimerId schedule(qint64 delayMs, qint64 periodMs, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;

    // Milliseconds until the timer is due, on the monotonic clock; -1 when
    // it is not scheduled.
    qint64 remainingMs(TimerId id) const;
    // The interval of the timer's current step (tests).
    qint64 stepMs(TimerId id) const;

private:
    struct Entry {
        QTimer* timer = nullptr;
        qint64 dueAt = 0;  // monotonic ms
        qint64 period = 0; // 0: single shot
    };
    void _armStep(TimerId id);

    QElapsedTimer _elapsed;
    QHash<TimerId, Entry> _timers;
    TimerId _next = 1;
    qint64 _maxStepMs;
};

} // namespace zenvoro
