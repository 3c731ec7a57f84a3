#include "lib/app/catcher/rating_crash_signal_handler.h"
#include "lib/managers/rating_manager.h"
#include "runtime/log.h"

namespace zenvoro {

bool RatingCrashSignalHandler::isUserVisibleBuildError(const Report& report)
{
    return report.errorDetails && report.errorDetails->context.startsWith(QLatin1String("building "));
}

Task<bool> RatingCrashSignalHandler::handle(const Report& report)
{
    if (!isUserVisibleBuildError(report))
        return Task<bool>::fromValue(true);
    // The cool-down lives in the review prompts themselves: a flag of its own
    // here would silence nothing.
    try {
        RatingManager::instance().markUserVisibleFailure();
    } catch (...) {
        log::d(QStringLiteral("[Rating] crash cool-down not stored: ") + describeException(std::current_exception()));
    }
    return Task<bool>::fromValue(true);
}

bool RatingCrashSignalHandler::crashCoolDownOn() { return RatingManager::instance().crashCooldownActive(); }

void RatingCrashSignalHandler::resetForTests() { RatingManager::resetForTests(); }

} // namespace zenvoro
