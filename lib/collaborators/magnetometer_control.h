#pragma once
// The magnetic interference watch: which page it serves, and its run state.
namespace zenvoro {

class MagnetometerControl {
public:
    virtual ~MagnetometerControl() = default;
    virtual void setPageIndex(int index) = 0;
    virtual bool isRunningUnpaused() = 0;
    virtual void startMagnetometer() = 0;
    virtual void pauseMagnetometer() = 0;
    virtual void stopMagnetometer() = 0;
    virtual void cancelCheckTimer() = 0;
};

} // namespace zenvoro
