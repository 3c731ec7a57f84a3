#pragma once
// The review prompts' crash cool-down: an error the user saw (one thrown while
// building a view) tells the review prompts, which stay silent for the rest
// of this run and store its time under lastCrashAt. Other errors (a timer
// callback, a network reply) leave them alone. Always answers true.
#include "lib/app/catcher/report_handler.h"

namespace zenvoro {

class RatingCrashSignalHandler : public ReportHandler {
public:
    QString name() const override { return QStringLiteral("RatingCrashSignalHandler"); }
    Task<bool> handle(const Report& report) override;

    // Whether the review prompts' crash cool-down is on in this run.
    static bool crashCoolDownOn();
    // Tests: the review prompts start without a cool-down.
    static void resetForTests();

    static bool isUserVisibleBuildError(const Report& report);
};

} // namespace zenvoro
