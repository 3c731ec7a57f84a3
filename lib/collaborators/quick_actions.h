#pragma once
// The home-screen quick actions.
namespace zenvoro {

class QuickActions {
public:
    virtual ~QuickActions() = default;
    virtual void setQuickActions() = 0;
    virtual bool isLaunchedFromQuickAction() = 0;
};

} // namespace zenvoro
