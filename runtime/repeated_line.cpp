/*
 * Writes a line when the interval since the last written one has passed and otherwise only counts
 * it; the count goes out with the next written line and starts again at zero.
 */
#include "runtime/repeated_line.h"
#include "runtime/clock.h"

namespace zenvoro::log {

void RepeatedLine::write(const QString& line)
{
    const qint64 now = Clock::instance().monotonicMs();
    if (_written && now - _writtenAtMs < _intervalMs) {
        ++_held;
        return;
    }
    const QString text = _held ? line + QStringLiteral(" (%1 more like it since the last)").arg(_held) : line;
    _written = true;
    _writtenAtMs = now;
    _held = 0;
    switch (_level) {
    case Level::Developer:
        d(text);
        break;
    case Level::Console:
        console(text);
        break;
    case Level::Error:
        e(text);
        break;
    }
}

} // namespace zenvoro::log
