#pragma once
// The fixed events of the onboarding experiment, each with a console line.
#include "lib/core/enums/device_tier.h"
#include "lib/core/enums/network_band.h"
#include <QString>

namespace zenvoro {

class ObAnalytics {
public:
    // experience: "compass", "satellite" or "normal"; reason: "offline",
    // "capable", "weak_net", "low_tier" or "uncertain".
    static void modeSelected(NetworkBand band, const QString& experience, const QString& reason, DeviceTier tier);
    // The map fell back from satellite to normal ("offline", "weak_net").
    static void fallbackTriggered(const QString& reason);
    static void calibrationSkipped();
    static void calibrationCompleted();
};

} // namespace zenvoro
