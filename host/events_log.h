#pragma once
// The host's events file (--events FILE): "event", "user_property", "trace",
// "crash", "haptic", "screen_view", "lifecycle", "watch_event" ... lines.
#include "runtime/events_file.h"

namespace zenvoro::host {

class EventsLog : public EventsFile {
public:
    static EventsLog& instance();
    // Whether an events line has every field of a condition
    // "key=value[,key=value...]" ("name=app_open_ad_view",
    // "type=lifecycle,state=resumed"); values compare as text. A dotted key
    // reaches into an object of the line ("params.type=magnetic_interference").
    static bool matches(const QJsonObject& line, const QString& condition);
    // CLOCK_MONOTONIC in ns, for measurements a benchmark compares with its
    // own clock.
    static qint64 monotonicNs();
};

} // namespace zenvoro::host
