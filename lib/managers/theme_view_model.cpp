/*
 * Carries a change of look from the stored setting to the views, the native host and the map. The
 * settings toggle and the platform brightness both end in _updateThemeState(), which re-reads the
 * store and acts only when the dark flag differs from the one last seen. Views are notified first,
 * then the host is told, and the map style goes last, after the mosque pins have been reloaded.
 */
#include "lib/managers/theme_view_model.h"
#include "lib/managers/map_style_bridge.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

namespace zenvoro {

ThemeViewModel::ThemeViewModel(QObject* parent) : QObject(parent), _service(ThemeService::instance())
{
    _isDarkMode = _service.isSavedDarkMode();
    if (auto* device = platform<DeviceInfoPlatform>())
        _brightness = device->platformBrightnessChanges().listen([this](const bool&) { didChangePlatformBrightness(); });
    // The host learns the look at start; its answer is not waited for.
    detach(MapStyleBridge::setNativeTheme(_isDarkMode), QStringLiteral("[Theme] setNativeTheme"));
}

ThemeViewModel::~ThemeViewModel() { dispose(); }

const AppTheme& ThemeViewModel::theme() const
{
    return themeMode() == ThemeMode::Dark ? ThemeConstants::darkTheme() : ThemeConstants::lightTheme();
}

void ThemeViewModel::dispose()
{
    _disposed = true;
    _brightness.cancel();
}

Task<void> ThemeViewModel::changeTheme()
{
    co_await bindTo(this);
    // Written before the first wait: a second toggle started meanwhile
    // toggles the value already stored.
    co_await _service.changeTheme(!_service.isSavedDarkMode());
    co_await _updateThemeState();
}

void ThemeViewModel::toggleDarkMode() { detach(changeTheme(), QStringLiteral("[Theme] changeTheme")); }

void ThemeViewModel::didChangePlatformBrightness()
{
    if (_disposed)
        return;
    detach(_updateThemeState(), QStringLiteral("[Theme] platform brightness"));
}

Task<void> ThemeViewModel::_updateThemeState()
{
    co_await bindTo(this);
    const bool dark = _service.isSavedDarkMode();
    // With false held and true just stored, a toggle passes this test; a brightness event arriving
    // afterwards reads true again and stops here.
    if (dark == _isDarkMode)
        co_return;
    // Set before notifyListeners(), because bindings may re-read isDarkMode() while the signal is
    // being delivered.
    _isDarkMode = dark;
    notifyListeners();
    detach(MapStyleBridge::setNativeTheme(dark), QStringLiteral("[Theme] setNativeTheme"));
    if (!_reloadMosqueMarkers)
        co_return;
    std::optional<Task<void>> reload = _reloadMosqueMarkers();
    if (!reload)
        co_return;
    try {
        co_await *reload;
    } catch (const TaskCancelled&) {
        // Cancellation ends the task without sending the map style; another failure is only logged
        // and the style still goes out.
        throw;
    } catch (...) {
        log::d(QStringLiteral("[Theme] mosque pins not reloaded: ") + describeException(std::current_exception()));
    }
    co_await MapStyleBridge::forceMapStyle(dark);
}

} // namespace zenvoro
