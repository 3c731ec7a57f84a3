#pragma once
// The app-wide qibla-found state.
namespace zenvoro {

class FoundState {
public:
    virtual ~FoundState() = default;
    // Feeds the page's verdict; answers true when it vibrated.
    virtual bool isFound(bool found, double peakDelta) = 0;
    virtual bool found() = 0;
};

} // namespace zenvoro
