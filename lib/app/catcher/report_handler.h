#pragma once
// A destination of the crash catcher's reports.
#include "lib/app/catcher/report.h"
#include "runtime/task.h"

namespace zenvoro {

class ReportHandler {
public:
    virtual ~ReportHandler() = default;
    virtual QString name() const = 0;
    // true when the report reached its destination. The report outlives the
    // returned task.
    virtual Task<bool> handle(const Report& report) = 0;
};

} // namespace zenvoro
