#pragma once
#include "runtime/task.h"

namespace zenvoro {
class Host;
// The app library's entry point, started once by the host.
Task<void> main(Host& host);
} // namespace zenvoro
