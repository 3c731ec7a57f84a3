/*
 * Chooses between the light and dark file of a map pin by asking ThemeService on each call. Only a
 * path string is returned, so a caller must ask again after the look changes.
 */
#include "lib/core/constants/custom_theme_assets.h"
#include "lib/core/constants/assets.h"
#include "lib/utils/theme_service.h"

namespace zenvoro {

QString CustomThemeAssets::themedImageString(const QString& dark, const QString& light)
{
    return ThemeService::instance().getTheme() == ThemeMode::Light ? light : dark;
}

QString CustomThemeAssets::mosquePinSelectedString()
{
    return themedImageString(Assets::darkMosquePinSelected().path(), Assets::mosquePinSelected().path());
}

QString CustomThemeAssets::miniMosquePinString()
{
    return themedImageString(Assets::darkMiniMosquePin().path(), Assets::miniMosquePin().path());
}

} // namespace zenvoro
