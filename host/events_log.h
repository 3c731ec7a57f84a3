#pragma once
// The host's events file (--events FILE): "event", "user_property", "trace",
// "crash", "haptic", "screen_view", "lifecycle", "watch_event" ... lines.
#include "runtime/events_file.h"

namespace zenvoro::host {

class EventsLog : public EventsFile {
public:
    static EventsLog& instance();
};

} // namespace zenvoro::host
