/*
 * Hands out one events file for the whole process, built on the first call.
 */
#include "watch/platform/watch_events_file.h"

namespace zenvoro::watch {

WatchEventsFile& WatchEventsFile::instance()
{
    static WatchEventsFile f;
    return f;
}

} // namespace zenvoro::watch
