/*
 * Sorts a machine identifier into a tier by its prefix and, for iPhones, by the number before the
 * comma.
 */
#include "lib/managers/device_tier_rules.h"

namespace zenvoro {

DeviceTier DeviceTierRules::classifyIos(bool isPhysicalDevice, const QString& machine)
{
    if (!isPhysicalDevice)
        return DeviceTier::low;
    if (machine.startsWith(QLatin1String("iPod")))
        return DeviceTier::low;
    if (machine.startsWith(QLatin1String("iPad")))
        return DeviceTier::mid;
    if (machine.startsWith(QLatin1String("iPhone"))) {
        int end = 6;
        // The limit of 128 keeps out digits of other scripts, which isDigit accepts. For
        // "iPhone12,1" the scan stops at 8, giving generation 12 and tier mid.
        while (end < machine.size() && machine.at(end).isDigit() && machine.at(end).unicode() < 128)
            ++end;
        if (end > 6 && end < machine.size() && machine.at(end) == QLatin1Char(',')) {
            bool ok = false;
            int generation = machine.mid(6, end - 6).toInt(&ok);
            // Digits too many for an int land here and end up high.
            if (!ok)
                generation = 99;
            if (generation <= 10)
                return DeviceTier::low;
            if (generation <= 13)
                return DeviceTier::mid;
            return DeviceTier::high;
        }
    }
    return DeviceTier::high;
}

} // namespace zenvoro
