#pragma once
// The app's foreground/background changes as the ads see them.
#include "runtime/stream.h"

#include <functional>

namespace zenvoro {

class AppStateSource {
public:
    virtual ~AppStateSource() = default;
    // true: to the foreground.
    virtual Subscription listenAppState(std::function<void(bool foreground)> onChange) = 0;
};

} // namespace zenvoro
