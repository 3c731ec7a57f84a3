#pragma once
// Prints each report on the console with its device and application
// parameters and stack trace.
#include "lib/app/catcher/report_handler.h"

namespace zenvoro {

class ConsoleHandler : public ReportHandler {
public:
    QString name() const override { return QStringLiteral("ConsoleHandler"); }
    Task<bool> handle(const Report& report) override;
};

} // namespace zenvoro
