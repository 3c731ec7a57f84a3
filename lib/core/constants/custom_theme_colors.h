/*
 * Keeps the themed colours in one table and generates everything else from it. The table macro
 * takes another macro X and applies it to each row, so the same rows become declarations in the
 * class below, and getter bodies and a list of pairs in the source file. A call to a getter builds
 * both colours of its row, passes them to themedColor, and returns the one that fits the current
 * look. Since the result is a plain copy, a view that stores it has to call again when the look
 * changes.
 */
#pragma once
// Colours that views take by name, each a (dark, light) pair. Every read asks
// ThemeService for the look in force at that moment, so a view never keeps a
// stale colour: a getter called right after the flag was stored already
// answers the new look, before anyone has been notified.
#include "lib/core/constants/color_constants.h"

#include <QColor>
#include <QList>
#include <QString>

namespace zenvoro {

// name, dark, light
#define ZENVORO_THEMED_COLORS(X)                                                                             \
    X(compassBackgroundColor, QColor::fromRgba(0xFF242424), QColor::fromRgba(0xFFE9E9E9))                    \
    X(compassDegreeText, QColor::fromRgba(0xFF666666), QColor(Qt::black))                                    \
    X(compassSelectorColor, QColor::fromRgba(0xFF444444), QColor::fromRgba(0xFFE9E9E9))                      \
    X(mapUpperButtonItemsColor, QColor(Qt::white), QColor::fromRgba(0xFF666666))                             \
    X(bottomNavBarColor, QColor::fromRgba(0xFF181818), QColor(Qt::white))                                    \
    X(bottomNavBarItemSelectedColor, QColor(Qt::white), QColor::fromRgba(0xFF4E9F75))                        \
    X(bottomNavBarItemUnselectedColor, QColor::fromRgba(0xFF999999), QColor::fromRgba(0x73000000))           \
    X(markerBorderColor, QColor::fromRgba(0xFF0D0D0D), ColorConstants::withOpacity(Qt::black, 0.10))         \
    X(mosqueButtoncolor, QColor::fromRgba(0xFF4E9F75), QColor::fromRgba(0xFF4CAF50))                         \
    X(mapButtonShadowColor, QColor::fromRgba(0xE6000000), QColor::fromRgba(0x66000000))                      \
    X(mosqueHeaderColor, QColor::fromRgba(0xFF272727), QColor(Qt::white))                                    \
    X(mosqueHeaderTextColor, QColor(Qt::white), QColor::fromRgba(0xFF444444))                                \
    X(mosqueHeaderTextThinColor, QColor::fromRgba(0xFF999999), QColor::fromRgba(0xFF333333))                 \
    X(settingsDividerColor, QColor::fromRgba(0xFF393939), ColorConstants::withOpacity(Qt::black, 0.15))      \
    X(settingsArrowColor, ColorConstants::settingsArrowDarkColor(), ColorConstants::withOpacity(Qt::black, 0.3)) \
    X(dialogCancelButtonColor, QColor::fromRgba(0xFF444444), QColor::fromRgba(0xFFF3F3F3))                   \
    X(updateGateTitleColor, QColor(Qt::white), QColor::fromRgba(0xFF1C1C1E))                                 \
    X(updateGateBodyColor, QColor::fromRgba(0xFFAEAEB2), QColor::fromRgba(0xFF5A5A5E))                       \
    X(updateGateIconColor, QColor::fromRgba(0xFF6FBF93), QColor::fromRgba(0xFF4E9F75))                       \
    X(updateGateCardColor, QColor::fromRgba(0xFF1F1F1F), QColor(Qt::white))                                  \
    X(notificationPermissionBg, QColor::fromRgba(0xFF141815), QColor(Qt::white))                             \
    X(notificationPermissionTitle, QColor::fromRgba(0xFFF2F4F1), QColor::fromRgba(0xFF2B322D))               \
    X(notificationPermissionDescription, QColor::fromRgba(0xFF98A199), QColor::fromRgba(0xFF5C645E))         \
    X(notificationPermissionNotNow, QColor::fromRgba(0xFF7E877F), QColor::fromRgba(0xFF8A928C))              \
    X(notificationPermissionBody, QColor::fromRgba(0xFFC9D1C9), QColor::fromRgba(0xFF3E463F))                \
    X(notificationPermissionCardBg, QColor::fromRgba(0xFF1E241F), QColor(Qt::white))                         \
    X(notificationPermissionCardBorder, QColor::fromRgba(0xFF2C332D), QColor::fromRgba(0xFFE6EAE6))          \
    X(notificationPermissionCardShadow, QColor::fromRgba(0x59000000), QColor::fromRgba(0x1414281E))          \
    X(istiwaGuideBg, QColor::fromRgba(0xFF0E1113), QColor::fromRgba(0xFFF8F9FF))                             \
    X(istiwaGuideHeaderBg, QColor::fromRgba(0xCC0E1113), QColor::fromRgba(0x99F8F9FF))                       \
    X(istiwaGuideText, QColor(Qt::white), QColor::fromRgba(0xFF0B1C30))                                      \
    X(istiwaGuideSubtitle, QColor::fromRgba(0xFF9CA3AF), QColor::fromRgba(0xFF3F4942))                       \
    X(istiwaGuideBrandGreen, QColor::fromRgba(0xFF4A9D75), QColor::fromRgba(0xFF2E835D))                     \
    X(istiwaGuideStepIconBg, QColor::fromRgba(0xFF252A2E), QColor::fromRgba(0xFFE5EEFF))                     \
    X(istiwaGuideCardBg, QColor::fromRgba(0xFF1A1D21), QColor(Qt::white))                                    \
    X(istiwaGuideCardBorder, QColor::fromRgba(0x0DFFFFFF), QColor(Qt::transparent))                          \
    X(istiwaGuideIllustrationFade, QColor(Qt::transparent), QColor::fromRgba(0x33F8F9FF))                    \
    X(istiwaShareBg, QColor::fromRgba(0xFF121418), QColor::fromRgba(0xFFF8F9FF))                             \
    X(istiwaShareTitleGreen, QColor::fromRgba(0xFF9FF4C6), QColor::fromRgba(0xFF056946))                     \
    X(istiwaShareSubtitle, QColor::fromRgba(0xFFC4C7C8), QColor::fromRgba(0xFF3F4942))                       \
    X(istiwaShareDownloadBorder, QColor::fromRgba(0x33FFFFFF), QColor::fromRgba(0xFFBEC9C0))

// To add a colour, add one row to the table; its getter and its entry in pairs() follow from that.
// The order in a row is dark first, then light, and swapping them still compiles. Every row but
// the last must end in a backslash, or the macro stops there. Colours with an alpha part go
// through QColor::fromRgba, because QColor's constructor from a QRgb ignores alpha: 0x73000000 is
// black at 115/255, about 45 %, and would otherwise turn opaque.
class CustomThemeColors {
public:
    // The light colour when the look in force is light, else the dark one.
    static QColor themedColor(const QColor& dark, const QColor& light);

// Only the name is used here; the two colours are dropped, so they are not evaluated in the
// header. A comma inside a colour, as in withOpacity(Qt::black, 0.10), does not split the row,
// since it stands within parentheses.
#define ZENVORO_DECLARE_THEMED_COLOR(name, dark, light) static QColor name();
    // The row compassDegreeText, for example, becomes "static QColor compassDegreeText();".
    ZENVORO_THEMED_COLORS(ZENVORO_DECLARE_THEMED_COLOR)
#undef ZENVORO_DECLARE_THEMED_COLOR

    // Every named pair, for tests and tools.
    struct Pair {
        // The getter's name exactly as written in the table, so renaming a row changes this text
        // too.
        QString name;
        // The members are filled by position from the row, so this order has to stay name, dark,
        // light.
        QColor dark;
        QColor light;
    };
    // Both colours are given whatever the look is, so ThemeService is not asked. The list is built
    // anew on each call and belongs to the caller.
    static QList<Pair> pairs();
};

} // namespace zenvoro
