#pragma once
// PNG bytes of a catalogued image at a given width, for the native map's
// marker icons.
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace zenvoro {

struct ImageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ImageUtil {
public:
    // The asset drawn at `width` pixels, its height following the picture's
    // aspect ratio, encoded as PNG. Fails with ImageError for an unknown
    // asset, a width below 1 or a picture that cannot be encoded.
    static Task<QByteArray> getBytesFromAsset(const QString& path, int width);
};

} // namespace zenvoro
