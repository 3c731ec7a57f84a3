#pragma once
// Fixed colours of the app that are not part of a light/dark pair.
#include <QColor>

namespace zenvoro {

class ColorConstants {
public:
    // The accent green of buttons, the found state and selected items.
    static constexpr QRgb accentGreen = 0xFF4E9F75;
    // The green of the boot placeholder and the splash page.
    static constexpr QRgb bootGreen = 0xFF65CC96;
    // White at 30 % opacity: the settings-row arrow in the dark look.
    static const QColor& settingsArrowDarkColor();

    // A colour at a fractional opacity (0.1 -> alpha 0x1A).
    static QColor withOpacity(QColor c, qreal opacity)
    {
        c.setAlphaF(opacity);
        return c;
    }
};

} // namespace zenvoro
