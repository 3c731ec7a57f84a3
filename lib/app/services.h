#pragma once
// The ordered start-up of the core services.
#include "runtime/task.h"

namespace zenvoro {

class Services {
public:
    static Task<void> init();
};

} // namespace zenvoro
