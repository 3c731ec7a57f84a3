#pragma once
// The magnetic declination to add to a compass heading at a place. Headings
// on this platform already refer to true north, so it is always 0; it is
// asked asynchronously like any look-up so callers do not depend on that.
#include "runtime/task.h"

namespace zenvoro {

class QiblaDeclination {
public:
    static Task<double> forLocation(double latitude, double longitude);
};

} // namespace zenvoro
