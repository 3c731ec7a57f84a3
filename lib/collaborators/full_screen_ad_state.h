#pragma once
// Whether a full-screen ad (interstitial or app-open) covers the app.
namespace zenvoro {

class FullScreenAdState {
public:
    virtual ~FullScreenAdState() = default;
    virtual bool fullScreenAdShowing() = 0;
};

} // namespace zenvoro
