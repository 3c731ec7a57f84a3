#include "lib/utils/app_info_manager.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"

#include <stdexcept>

namespace zenvoro {

AppInfoManager* AppInfoManager::_instance = nullptr;

AppInfoManager& AppInfoManager::instance()
{
    if (!_instance)
        _instance = new AppInfoManager;
    return *_instance;
}

void AppInfoManager::resetForTests()
{
    delete _instance;
    _instance = nullptr;
}

namespace {
DeviceInfoPlatform& deviceInfo()
{
    auto* p = platform<DeviceInfoPlatform>();
    if (!p)
        throw std::runtime_error("device information is not available");
    return *p;
}
} // namespace

Task<void> AppInfoManager::_read()
{
    const PackageInfo info = co_await deviceInfo().packageInfo();
    _version = info.version;
    _buildNumber = info.buildNumber;
    _isRead = true;
}

Task<void> AppInfoManager::init()
{
    if (_isRead)
        co_return;
    // Callers that come while a read runs wait for that read instead of
    // asking the platform again. A failed read is not kept: the next call
    // asks again.
    if (!_reading || _reading->isDone())
        _reading = _read();
    const Task<void> reading = *_reading;
    co_await reading;
}

Task<QString> AppInfoManager::version()
{
    if (!_isRead)
        co_await init();
    co_return _version;
}

Task<QString> AppInfoManager::buildNumber()
{
    if (!_isRead)
        co_await init();
    co_return _buildNumber;
}

Task<std::optional<QString>> AppInfoManager::getDeviceId()
{
    if (!_isRead)
        co_await init();
    const DeviceInfo info = co_await deviceInfo().deviceInfo();
    if (!info.identifierForVendor)
        co_return std::nullopt;
    co_return info.identifierForVendor->toLower();
}

} // namespace zenvoro
