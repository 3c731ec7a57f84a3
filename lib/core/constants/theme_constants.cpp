/*
 * Builds the complete light and dark themes from one function, so that the two can't drift apart
 * in structure. Each is built at its first request and then shared by reference for the rest of
 * the process. Text styles hold plain numbers until font() turns one into a QFont.
 */
#include "lib/core/constants/theme_constants.h"
#include "lib/core/constants/color_constants.h"

namespace zenvoro {

// The colour is not part of a QFont, so the caller has to apply it separately.
QFont AppTextStyle::font() const
{
    QFont f(QString::fromLatin1(ThemeConstants::fontFamily));
    // Pixel sizes are whole numbers in QFont, so a fractional size is rounded here.
    f.setPixelSize(qRound(size));
    f.setWeight(QFont::Weight(weight));
    // AbsoluteSpacing counts in pixels; of the styles below only bodyMedium sets it, at 0.6.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

namespace {
AppTheme build(bool dark)
{
    AppTheme t;
    t.dark = dark;
    t.fontFamily = QString::fromLatin1(ThemeConstants::fontFamily);
    t.accent = QColor::fromRgba(ColorConstants::accentGreen);
    t.scaffoldBackground = QColor::fromRgba(dark ? 0xFF242424 : 0xFFF6F6F6);
    // The toolkit's default hint colour of each brightness.
    t.hintColor = QColor::fromRgba(dark ? 0x99FFFFFF : 0x99000000);

    t.surface = dark ? QColor::fromRgba(0xFF242424) : QColor(Qt::white);
    t.primary = Qt::white;
    t.secondary = Qt::black;
    t.primaryContainer = Qt::white;
    t.onTertiaryContainer = dark ? QColor(Qt::black) : QColor::fromRgba(0xFFECECEE);
    t.onTertiary = dark ? QColor(Qt::white) : QColor(Qt::black);
    t.onInverseSurface = dark ? QColor(Qt::white) : QColor::fromRgba(0xFF223366);
    t.textColor = dark ? QColor(Qt::white) : QColor(Qt::black);

    t.appBarIconColor = dark ? QColor(Qt::white) : QColor::fromRgba(0xDD000000);
    // Copies textColor, so it has to come after the line that sets it.
    t.appBarTitleColor = t.textColor;
    t.statusBarLightIcons = dark;

    t.buttonBackground = t.accent;
    t.buttonDisabledBackground = dark ? QColor::fromRgba(0xFF9E9E9E) : QColor(Qt::white);
    t.elevatedButtonText = Qt::white;
    t.textButtonText = dark ? QColor(Qt::white) : t.accent;
    t.buttonErrorColor = QColor::fromRgba(0xFFFF2D55);

    t.progressIndicator = QColor::fromRgba(0xFF223366);
    t.selectionHandle = QColor::fromRgba(0xFF448AFF);
    t.tabLabel = t.accent;
    // The accent green again at alpha 0x33, which is 51/255 or 20 %. It is written out as a
    // number, so a change of accentGreen has to be repeated here.
    t.tabUnselectedLabel = QColor::fromRgba(0x334E9F75);
    t.tabLabelStyle = {24, 700, 0, t.accent};
    t.bottomSheetSurfaceTint = QColor::fromRgba(0xCCFFFFFF);

    const QColor c = t.textColor;
    t.bodyLarge = {19, 400, 0, c};
    t.bodyMedium = {17, 400, 0.6, c};
    // Display and headline styles of the same step are kept equal by assigning them together.
    t.displayLarge = t.headlineLarge = {24, 600, 0, c};
    t.displayMedium = t.headlineMedium = {20, 600, 0, c};
    t.displaySmall = t.headlineSmall = {18, 600, 0, c};
    t.titleLarge = {16, 600, 0, c};
    t.titleMedium = {14, 600, 0, c};
    // The one title style with a fixed grey, the same in both looks.
    t.titleSmall = {12, 600, 0, QColor::fromRgba(0xFF999999)};
    return t;
}
} // namespace

const AppTheme& ThemeConstants::lightTheme()
{
    static const AppTheme t = build(false);
    return t;
}

const AppTheme& ThemeConstants::darkTheme()
{
    static const AppTheme t = build(true);
    return t;
}

} // namespace zenvoro
