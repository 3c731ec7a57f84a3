#include "lib/utils/theme_service.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"

namespace zenvoro {

ThemeService* ThemeService::_instance = nullptr;

ThemeService& ThemeService::instance()
{
    if (!_instance)
        _instance = new ThemeService;
    return *_instance;
}

bool ThemeService::isSavedDarkMode() const
{
    const QVariant stored = CacheHelper::instance().read(QString::fromLatin1(storageKey));
    // Only a real boolean counts as the user's choice; anything else in the
    // slot reads as "no choice yet".
    if (stored.isValid() && stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    return _getSystemTheme();
}

Task<void> ThemeService::changeTheme(bool dark)
{
    CacheHelper::instance().write(QString::fromLatin1(storageKey), dark);
    return Task<void>::done();
}

bool ThemeService::_getSystemTheme() const
{
    auto* device = platform<DeviceInfoPlatform>();
    return device ? device->platformDark() : false;
}

} // namespace zenvoro
