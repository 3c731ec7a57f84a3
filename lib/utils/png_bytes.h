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

// The picture in PNG bytes; null when they are not a readable PNG. Qt's
// reader given only the format name still loads every image-format plugin to
// ask whether it reads that format (and the libraries they bring, half a MiB
// of a start's memory); this one goes straight to the built-in PNG reader.
QImage readPng(const QByteArray& bytes);

} // namespace zenvoro
