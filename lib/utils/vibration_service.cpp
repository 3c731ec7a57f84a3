// Temporary minimal haptics so that every component links; replaced by the
// full haptics service.
#include "lib/utils/vibration_service.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"

namespace zenvoro {

VibrationService& VibrationService::instance()
{
    static VibrationService v;
    return v;
}

bool VibrationService::vibrate(int durationMs)
{
    if (!CacheHelper::instance().vibrationStatus())
        return false;
    if (auto* h = platform<HapticsPlatform>())
        detach(h->vibrate(0, durationMs, 204), QStringLiteral("[Haptics]"));
    return true;
}

void VibrationService::tick()
{
    if (auto* h = platform<HapticsPlatform>())
        h->selectionClick();
}

} // namespace zenvoro
