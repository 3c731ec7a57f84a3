#pragma once
// Time for the whole app: wall time, monotonic time and timers.
// Nothing reads the system clock or starts a QTimer directly; everything goes
// through Clock::instance() so that tests can install a FakeClock and advance
// it by hand.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <functional>

namespace zenvoro {

using TimerId = quint64;

class Clock {
public:
    virtual ~Clock() = default;

    static Clock& instance();
    // Installs a clock for the process (tests); nullptr restores the real one.
    // The caller keeps ownership.
    static void install(Clock* clock);

    // Local wall time, carrying the clock's time zone.
    virtual QDateTime now() const = 0;
    QDateTime nowUtc() const { return now().toUTC(); }
    virtual QTimeZone timeZone() const = 0;
    // Milliseconds since an arbitrary fixed point; never goes backwards.
    virtual qint64 monotonicMs() const = 0;

    // Low-level scheduling. periodMs == 0 makes a single-shot timer.
    virtual TimerId schedule(qint64 delayMs, qint64 periodMs, std::function<void()> callback) = 0;
    virtual void cancel(TimerId id) = 0;
    virtual bool isScheduled(TimerId id) const = 0;

    // A single-shot callback bound to an owner: if the owner is destroyed
    // first, the timer is cancelled and the callback never runs.
    TimerId singleShot(QObject* owner, qint64 delayMs, std::function<void()> callback);
};

// A timer owned by the object that holds it: destroying the holder cancels it.
class Timer {
public:
    Timer() = default;
    ~Timer() { cancel(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(qint64 delayMs, std::function<void()> callback);
    void startPeriodic(qint64 periodMs, std::function<void()> callback);
    void cancel();
    bool isActive() const;

private:
    TimerId _id = 0;
    Clock* _clock = nullptr;
};

// Stopwatch on the monotonic clock.
class Stopwatch {
public:
    void start();
    void stop();
    void reset();
    qint64 elapsedMs() const;
    bool isRunning() const { return _running; }

private:
    bool _running = false;
    qint64 _startedAt = 0;
    qint64 _accumulated = 0;
};

} // namespace zenvoro
