#pragma once
// The two looks of the app root. Both use the font family "Montserrat" and
// the accent green; they differ in brightness, backgrounds and text colours.
#include <QColor>
#include <QFont>
#include <QString>

namespace zenvoro {

struct AppTextStyle {
    qreal size = 14;
    int weight = 400; // CSS-style weight 100..900
    qreal letterSpacing = 0;
    QColor color;     // the theme's text colour unless set otherwise

    QFont font() const;
};

struct AppTheme {
    bool dark = false;
    QString fontFamily;
    QColor accent;
    QColor scaffoldBackground;
    QColor hintColor;
    // Colour scheme.
    QColor surface;
    QColor primary;
    QColor secondary;
    QColor primaryContainer;
    QColor onTertiaryContainer;
    QColor onTertiary; // the main text colour of views
    QColor onInverseSurface;
    QColor textColor;
    // App bar.
    QColor appBarIconColor;
    QColor appBarTitleColor;
    qreal appBarIconSize = 21;
    bool statusBarLightIcons = false;
    // Buttons.
    QColor buttonBackground;
    QColor buttonDisabledBackground;
    QColor elevatedButtonText;
    QColor textButtonText;
    qreal buttonMinHeight = 40;
    qreal buttonTextSize = 16;
    QColor buttonErrorColor;
    // Other components.
    QColor progressIndicator;
    QColor selectionHandle;
    QColor tabLabel;
    QColor tabUnselectedLabel;
    qreal tabLabelPadding = 5;
    AppTextStyle tabLabelStyle;
    QColor bottomSheetSurfaceTint;
    // Text styles.
    AppTextStyle bodyLarge, bodyMedium;
    AppTextStyle displayLarge, displayMedium, displaySmall;
    AppTextStyle headlineLarge, headlineMedium, headlineSmall;
    AppTextStyle titleLarge, titleMedium, titleSmall;
};

class ThemeConstants {
public:
    static constexpr const char* fontFamily = "Montserrat";
    static const AppTheme& lightTheme();
    static const AppTheme& darkTheme();
};

} // namespace zenvoro
