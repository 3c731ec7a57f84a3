/*
 * Builds the debug and release option sets for the crash catcher from one shared base, so
 * timeouts, duplicate window and filter are the same in both and only the handler lists differ.
 */
#include "lib/app/catcher/app_catcher_options.h"
#include "lib/app/catcher/console_handler.h"
#include "lib/app/catcher/crashlytics_handler.h"
#include "lib/app/catcher/rating_crash_signal_handler.h"

namespace zenvoro {

namespace {
CatcherOptions baseOptions()
{
    CatcherOptions o;
    o.reportMode = ReportMode::Silent;
    o.handlerTimeoutMs = 5000;
    o.duplicateWindowMs = 3000;
    o.filterFunction = &AppCatcherOptions::_keepReport;
    o.handleSilentError = true;
    return o;
}
} // namespace

CatcherOptions AppCatcherOptions::catcherDebugOptions()
{
    CatcherOptions o = baseOptions();
    o.handlers = {std::make_shared<ConsoleHandler>(), std::make_shared<RatingCrashSignalHandler>()};
    return o;
}

CatcherOptions AppCatcherOptions::catcherReleaseOptions()
{
    CatcherOptions o = baseOptions();
    // The catcher starts handlers in list order, so crash reporting starts before the console.
    o.handlers = {std::make_shared<CrashlyticsHandler>(), std::make_shared<ConsoleHandler>(),
                  std::make_shared<RatingCrashSignalHandler>()};
    return o;
}

// Matches case-sensitive fragments anywhere in the error text. Returning false stops the report
// before a handler starts.
bool AppCatcherOptions::_keepReport(const Report& report)
{
    const QString& text = report.error;
    if (text.contains(QLatin1String("InAppWebViewController was used after being disposed")))
        return false;
    if (text.contains(QLatin1String("buildPreview() was called on a disposed CameraController")))
        return false;
    return true;
}

} // namespace zenvoro
