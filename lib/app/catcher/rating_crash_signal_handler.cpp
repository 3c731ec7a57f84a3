#include "lib/app/catcher/rating_crash_signal_handler.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
bool g_coolDownOn = false;
std::function<void()>& hook()
{
    static std::function<void()> h;
    return h;
}
} // namespace

bool RatingCrashSignalHandler::isUserVisibleBuildError(const Report& report)
{
    return report.errorDetails && report.errorDetails->context.startsWith(QLatin1String("building "));
}

Task<bool> RatingCrashSignalHandler::handle(const Report& report)
{
    if (!isUserVisibleBuildError(report))
        return Task<bool>::fromValue(true);
    g_coolDownOn = true;
    try {
        if (hook())
            hook()();
        CacheHelper::instance().setLastCrashAt(Clock::instance().now());
    } catch (...) {
        log::d(QStringLiteral("[Rating] crash cool-down not stored: ") + describeException(std::current_exception()));
    }
    return Task<bool>::fromValue(true);
}

bool RatingCrashSignalHandler::crashCoolDownOn() { return g_coolDownOn; }

void RatingCrashSignalHandler::setCoolDownHook(std::function<void()> h) { hook() = std::move(h); }

void RatingCrashSignalHandler::resetForTests()
{
    g_coolDownOn = false;
    hook() = nullptr;
}

} // namespace zenvoro
