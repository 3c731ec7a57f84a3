#pragma once
// Helpers shared by the test suites.
#include "runtime/fake_clock.h"
#include "runtime/log.h"
#include "runtime/task.h"

#include <QStringList>
#include <QTest>

namespace zenvoro::testing {

// Spins the real event loop until the task has finished (network replies and
// other real I/O); fails after realMs.
template <typename T> bool waitFor(const Task<T>& t, int realMs = 5000)
{
    return QTest::qWaitFor([&] { return t.isDone(); }, realMs);
}

// Captures log lines for the lifetime of the object.
class LogCapture {
public:
    LogCapture()
    {
        log::setSink([this](log::Level lvl, const QString& line) {
            if (!line.isEmpty())
                lines.append(line);
            if (lvl == log::Level::Error)
                errors.append(line);
        });
    }
    ~LogCapture() { log::setSink(nullptr); }
    bool contains(const QString& needle) const
    {
        for (const auto& l : lines)
            if (l.contains(needle))
                return true;
        return false;
    }
    QStringList lines;
    QStringList errors;
};

} // namespace zenvoro::testing
