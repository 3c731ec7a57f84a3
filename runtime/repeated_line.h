#pragma once
// A log line that can come again and again (a retry every second, each bad
// frame a peer sends): written the first time, then at most once per
// interval on the monotonic clock, saying how many like it were left out
// meanwhile. A hostile or broken peer cannot fill the log.
#include "runtime/log.h"

namespace zenvoro::log {

class RepeatedLine {
public:
    static constexpr qint64 kIntervalMs = 60000;
    explicit RepeatedLine(Level level, qint64 intervalMs = kIntervalMs) : _level(level), _intervalMs(intervalMs) {}
    void write(const QString& line);

private:
    Level _level;
    qint64 _intervalMs;
    qint64 _writtenAtMs = 0;
    bool _written = false;
    qint64 _held = 0;
};

} // namespace zenvoro::log
