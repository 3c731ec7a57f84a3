#pragma once
// The settings title's long-press action; there are no logs to share.
#include "runtime/task.h"

namespace zenvoro {

class QiblaDebug {
public:
    static Task<void> shareLogs() { return Task<void>::done(); }
};

} // namespace zenvoro
