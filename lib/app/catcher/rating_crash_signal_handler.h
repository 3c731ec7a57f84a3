#pragma once
// The review prompts' crash cool-down: an error the user saw (one thrown while
// building a view) turns the cool-down on for this run and stores its time
// under lastCrashAt. Other errors (a timer callback, a network reply) leave it
// alone. Always answers true.
#include "lib/app/catcher/report_handler.h"

#include <functional>

namespace zenvoro {

class RatingCrashSignalHandler : public ReportHandler {
public:
    QString name() const override { return QStringLiteral("RatingCrashSignalHandler"); }
    Task<bool> handle(const Report& report) override;

    // Whether a user-visible error has turned the cool-down on in this run.
    static bool crashCoolDownOn();
    // The review prompts register here to hear of the cool-down.
    static void setCoolDownHook(std::function<void()> hook);
    static void resetForTests();

    static bool isUserVisibleBuildError(const Report& report);
};

} // namespace zenvoro
