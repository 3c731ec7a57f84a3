#pragma once
// The watch's events file (--events FILE): "haptic", "event", "screen" ...
// lines, so a run can be checked.
#include "runtime/events_file.h"

namespace zenvoro::watch {

class WatchEventsFile : public EventsFile {
public:
    static WatchEventsFile& instance();
};

} // namespace zenvoro::watch
