#pragma once
#include <QString>

namespace zenvoro {

// The device's performance tier, from its model identifier.
enum class DeviceTier { low, mid, high };

inline QString deviceTierName(DeviceTier t)
{
    switch (t) {
    case DeviceTier::low:
        return QStringLiteral("low");
    case DeviceTier::mid:
        return QStringLiteral("mid");
    case DeviceTier::high:
        return QStringLiteral("high");
    }
    return QStringLiteral("mid");
}

} // namespace zenvoro
