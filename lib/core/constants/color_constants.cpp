/*
 * Builds the translucent white once, at the first call, and shares it.
 */
#include "lib/core/constants/color_constants.h"

namespace zenvoro {

const QColor& ColorConstants::settingsArrowDarkColor()
{
    static const QColor c = withOpacity(QColor(Qt::white), 0.3);
    return c;
}

} // namespace zenvoro
