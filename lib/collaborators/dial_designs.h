#pragma once
// The chosen compass dial design.
#include "runtime/task.h"

namespace zenvoro {

class DialDesigns {
public:
    virtual ~DialDesigns() = default;
    virtual int compassStyle() = 0;
    virtual Task<void> changeCompassUi(int index) = 0;
};

} // namespace zenvoro
