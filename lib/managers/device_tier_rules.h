#pragma once
// The performance tier of an iOS device from its machine identifier.
#include "lib/core/enums/device_tier.h"
#include <QString>

namespace zenvoro {

class DeviceTierRules {
public:
    // First match wins: a simulator is low; "iPod" low; "iPad" mid;
    // "iPhone<digits>," by generation (<= 10 low, <= 13 mid, above high);
    // anything else high.
    static DeviceTier classifyIos(bool isPhysicalDevice, const QString& machine);
};

} // namespace zenvoro
