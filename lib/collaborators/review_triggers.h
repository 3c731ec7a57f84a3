#pragma once
// The moments that may lead to a review prompt.
namespace zenvoro {

class ReviewTriggers {
public:
    virtual ~ReviewTriggers() = default;
    // A main-screen start.
    virtual void onColdStartAppOpen() = 0;
    // The qibla was held long enough.
    virtual void onQiblaFound() = 0;
};

} // namespace zenvoro
