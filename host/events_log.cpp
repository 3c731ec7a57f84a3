#include "host/events_log.h"

namespace zenvoro::host {

EventsLog& EventsLog::instance()
{
    static EventsLog l;
    return l;
}

} // namespace zenvoro::host
