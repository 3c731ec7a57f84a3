/*
 * Records each haptic as a count, a log line and an event, then signals played, so a listener
 * reads the new count.
 */
#include "watch/platform/simulated_haptics.h"
#include "runtime/log.h"
#include "watch/platform/watch_events_file.h"

namespace zenvoro::watch {

void SimulatedHaptics::play(HapticType type)
{
    Q_UNUSED(type);
    ++_count;
    log::d(QStringLiteral("Watch: haptic success"));
    WatchEventsFile::instance().write(QStringLiteral("haptic"), {{QStringLiteral("haptic"), QStringLiteral("success")}});
    emit played();
}

} // namespace zenvoro::watch
