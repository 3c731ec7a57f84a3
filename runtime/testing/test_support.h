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
            ++reports;
            if (lvl == log::Level::Developer)
                ++developerReports;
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
    // A developer-log line: release builds silence its text, so there only
    // the report itself is seen (a test checks the behaviour, and the text
    // where the build writes it).
    bool noted(const QString& needle) const { return notedCount(needle) > 0; }
    int notedCount(const QString& needle) const
    {
        return log::developerLogEnabled() ? int(lines.filter(needle).size()) : developerReports;
    }
    QStringList lines;
    QStringList errors;
    int reports = 0;          // every report, silenced ones included
    int developerReports = 0; // developer-log reports, silenced ones included
};

} // namespace zenvoro::testing
