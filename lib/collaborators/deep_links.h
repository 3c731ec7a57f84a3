#pragma once
// Deep links that wait for the main screen.
namespace zenvoro {

class DeepLinks {
public:
    virtual ~DeepLinks() = default;
    virtual void consumePendingArDeepLink() = 0;
};

} // namespace zenvoro
