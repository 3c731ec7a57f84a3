#pragma once
#include "runtime/clock.h"
#include <map>

namespace zenvoro {

// A clock for tests: time moves only when advance() is called; due timers fire
// in time order (equal times in scheduling order), each seeing now() equal to
// its due time.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2025, 3, 5), QTime(12, 0), QTimeZone::utc()));

    QDateTime now() const override;
    QTimeZone timeZone() const override { return _zone; }
    qint64 monotonicMs() const override { return _mono; }
    TimerId schedule(qint64 delayMs, qint64 periodMs, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    bool isScheduled(TimerId id) const override;

    void advance(qint64 ms);
    // Fires what is due now (a zero-delay timer scheduled from a callback).
    void flush() { advance(0); }
    void setNow(const QDateTime& wall);
    void setTimeZone(const QTimeZone& zone) { _zone = zone; }
    int pendingTimers() const { return int(_timers.size()); }

private:
    struct Entry {
        qint64 due;
        qint64 period;
        std::function<void()> callback;
    };
    std::map<std::pair<qint64, TimerId>, TimerId> _queue; // (due, id) -> id
    std::map<TimerId, Entry> _timers;
    QDateTime _wallAtZero; // wall time when _mono was 0
    QTimeZone _zone;
    qint64 _mono = 0;
    TimerId _next = 1;
};

// Installs a FakeClock for the lifetime of a scope (a test).
class FakeClockScope {
public:
    FakeClockScope() { Clock::install(&clock); }
    ~FakeClockScope() { Clock::install(nullptr); }
    FakeClock clock;
};

} // namespace zenvoro
