#pragma once
// The app's two crash-catcher option sets.
#include "lib/app/catcher/catcher_options.h"

namespace zenvoro {

class AppCatcherOptions {
public:
    // Development builds: console, crash cool-down.
    static CatcherOptions catcherDebugOptions();
    // Product builds: crash reporting, console, crash cool-down.
    static CatcherOptions catcherReleaseOptions();

    // Drops two known harmless errors: a web view controller used after its
    // view was disposed, and a camera preview built after its controller was
    // released.
    static bool _keepReport(const Report& report);
};

} // namespace zenvoro
