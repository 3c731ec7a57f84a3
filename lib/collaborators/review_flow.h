#pragma once
// The app's way to the store review prompt: it counts as on screen while it
// is asked for and shown.
#include "runtime/task.h"

#include <functional>

namespace zenvoro {

class ReviewFlow {
public:
    virtual ~ReviewFlow() = default;
    // Runs onShown just before the request when the prompt is available.
    virtual Task<void> reviewApp(std::function<void()> onShown) = 0;
    virtual bool isOnReview() = 0;
};

} // namespace zenvoro
