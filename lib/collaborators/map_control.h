#pragma once
// The map page's camera, display mode and style fallback watchdog.
#include <QString>

namespace zenvoro {

class MapControl {
public:
    virtual ~MapControl() = default;
    virtual bool isCompassMode() = 0;
    virtual void recenterKeepingZoom() = 0;
    virtual void animateCameraNorth(double lat, double lon) = 0;
    virtual void startFallbackWatchdog() = 0;
    virtual void disposeFallbackWatchdog() = 0;
    // The start experience's display mode for the map.
    virtual void seedDisplayMode(const QString& mode) = 0;
};

} // namespace zenvoro
