#pragma once
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace zenvoro {
class Host;

// The app library's entry point, started once by the host: shows the boot
// placeholder (through the crash catcher, so it is the first thing on
// screen), runs Services::init, replaces the placeholder by the root and
// reports the cold start after the root's first frame.
Task<void> main(Host& host);

// Start-up state of main, one per process.
// Runs from the first thing in main until the cold start is reported.
extern Stopwatch _coldStartSw;
// _coldStartSw at the end of the placeholder's first frame; set at most once.
extern std::optional<qint64> placeholderFirstFrameMs;
extern bool coldStartEmitted;
// "true" / "false" after the remote flag enabled_clarity, taken after init.
extern QString clarityOnText;

// Records cold_start once; above 4000 ms also perf_cold_start_exceeded.
void _emitColdStart();
constexpr qint64 kColdStartThresholdMs = 4000;
// How long the services' start waits for the placeholder's first frame.
constexpr qint64 kPlaceholderFrameWaitMs = 100;

// Qt's raster engine cuts every large fill (a turned picture, a painted
// item) into pieces for the global thread pool and waits for them all; the
// app keeps that pool to one thread from its start (see main.cpp). Programs
// that paint the app's pictures outside it call this to paint as it does.
void useOneRasterThread();

// Tests: back to the state of a new process.
void resetMainForTests();

} // namespace zenvoro
