/*
 * Provides the device tier in two steps: the constructor loads the stored tier synchronously, then
 * starts a detection that replaces it. Listeners hear only of a real change, and a failed
 * detection leaves the loaded or default tier in place.
 */
#include "lib/managers/device_tier_manager.h"
#include "runtime/state_dump.h"
#include "lib/managers/device_tier_rules.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

#include <stdexcept>

namespace zenvoro {

DeviceTierManager::DeviceTierManager(DeviceInfoPlatform* device, QObject* parent)
    : QObject(parent), _device(device ? device : platform<DeviceInfoPlatform>())
{
    StateDump::add(QStringLiteral("deviceTier"), [this] { return QJsonValue(tierName()); }, this);
    // Must come before the detection, which compares its result with the loaded tier to decide
    // whether to notify.
    _loadFromCacheSync();
    detach(_ensureFresh(), QStringLiteral("[DeviceTier] detection"));
}

std::optional<DeviceTier> DeviceTierManager::tierFromName(const QString& name)
{
    for (DeviceTier t : {DeviceTier::low, DeviceTier::mid, DeviceTier::high})
        if (deviceTierName(t) == name)
            return t;
    return std::nullopt;
}

void DeviceTierManager::_loadFromCacheSync()
{
    const std::optional<QString> stored = CacheHelper::instance().getDeviceTier();
    if (!stored)
        return;
    // An unknown stored name becomes mid but still counts as resolved; a successful detection then
    // overwrites it in the store.
    _tier = tierFromName(*stored).value_or(DeviceTier::mid);
    _resolved = true;
}

Task<DeviceTier> DeviceTierManager::_iosTier()
{
    co_await bindTo(this);
    if (!_device)
        throw std::runtime_error("device information unavailable");
    const DeviceInfo info = co_await _device->deviceInfo();
    co_return DeviceTierRules::classifyIos(info.isPhysicalDevice, info.machine);
}

Task<void> DeviceTierManager::_ensureFresh()
{
    co_await bindTo(this);
    DeviceTier detected;
    try {
        detected = co_await _iosTier();
    } catch (const TaskCancelled&) {
        // Cancellation is passed on so that it is not logged and swallowed as a failed detection.
        throw;
    } catch (...) {
        log::d(QStringLiteral("[DeviceTier] detection failed; keeping ") + tierName());
        co_return;
    }
    // The first resolution counts as a change even when the result is mid, the default, because
    // resolved itself flips. A stored high detected again as high notifies nobody.
    const bool changed = detected != _tier || !_resolved;
    _tier = detected;
    _resolved = true;
    // Stored only when the store holds another value: a write is a
    // synchronous store transaction, and this runs while the root is built.
    if (CacheHelper::instance().getDeviceTier() != deviceTierName(detected))
        CacheHelper::instance().setDeviceTier(deviceTierName(detected));
    log::d(QStringLiteral("[DeviceTier] resolved=") + tierName() + (changed ? QStringLiteral(" (changed)") : QString()));
    if (changed)
        notifyListeners();
}

} // namespace zenvoro
