#pragma once
// Locking the screen's orientation.
namespace zenvoro {

class ScreenOrientation {
public:
    virtual ~ScreenOrientation() = default;
    virtual void lockPortrait() = 0;
};

} // namespace zenvoro
