/*
 * Turns the colour table into code by expanding it twice: once into getter bodies that choose by
 * the current look, once into a list holding both colours of each row.
 */
#include "lib/core/constants/custom_theme_colors.h"
#include "lib/utils/theme_service.h"

namespace zenvoro {

QColor CustomThemeColors::themedColor(const QColor& dark, const QColor& light)
{
    return ThemeService::instance().getTheme() == ThemeMode::Light ? light : dark;
}

#define ZENVORO_DEFINE_THEMED_COLOR(name, dark, light)                                                       \
    QColor CustomThemeColors::name() { return themedColor(dark, light); }
ZENVORO_THEMED_COLORS(ZENVORO_DEFINE_THEMED_COLOR)
#undef ZENVORO_DEFINE_THEMED_COLOR

QList<CustomThemeColors::Pair> CustomThemeColors::pairs()
{
    QList<Pair> out;
#define ZENVORO_LIST_THEMED_COLOR(name, dark, light) out.append(Pair{QStringLiteral(#name), dark, light});
    // Rows are appended in table order, and #name makes each label match its getter's spelling.
    ZENVORO_THEMED_COLORS(ZENVORO_LIST_THEMED_COLOR)
#undef ZENVORO_LIST_THEMED_COLOR
    return out;
}

} // namespace zenvoro
