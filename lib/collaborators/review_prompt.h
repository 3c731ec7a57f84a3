#pragma once
// The store's review prompt.
#include "runtime/task.h"

namespace zenvoro {

class ReviewPrompt {
public:
    virtual ~ReviewPrompt() = default;
    virtual Task<bool> isReviewAvailable() = 0;
    virtual Task<void> requestReview() = 0;
};

} // namespace zenvoro
