#pragma once
// PNG bytes for pictures that only travel inside the app (the map's marker
// icons and their blends), written without compression or row filters. The
// general PNG writer picks a filter for every row and deflates the result,
// which for a screenful of marker icons at start-up cost tens of
// milliseconds; a reader takes these bytes like any other PNG.
#include <QByteArray>
#include <QImage>

namespace zenvoro {

// An 8-bit RGBA PNG of `image` (any format; alpha kept, colours not
// premultiplied). Empty for a null image.
QByteArray storedPng(const QImage& image);

} // namespace zenvoro
