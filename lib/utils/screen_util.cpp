/*
 * Stores the screen size behind the scale factors and signals only when a side differs, sparing
 * bindings needless re-evaluation.
 */
#include "lib/utils/screen_util.h"

namespace zenvoro {

ScreenUtil::ScreenUtil(QObject* parent) : QObject(parent) {}

void ScreenUtil::setScreenSize(double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    if (width == _width && height == _height)
        return;
    _width = width;
    _height = height;
    emit changed();
}

} // namespace zenvoro
