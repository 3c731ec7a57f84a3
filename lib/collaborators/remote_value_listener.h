#pragma once
// Who is told when certain remote values arrive in a sync.
namespace zenvoro {

class RemoteValueListener {
public:
    virtual ~RemoteValueListener() = default;
    virtual void arQiblaChanged() = 0;
    virtual void refreshBannerCard() = 0;
    virtual void refreshInAppEvent() = 0;
};

} // namespace zenvoro
