#include "lib/utils/image_util.h"
#include "lib/core/constants/asset_gen_image.h"
#include "lib/generated/asset_catalog.h"

#include <QBuffer>

namespace zenvoro {

Task<QByteArray> ImageUtil::getBytesFromAsset(const QString& path, int width)
{
    if (!AssetCatalog::contains(path))
        return Task<QByteArray>::fromError(std::make_exception_ptr(ImageError("no such asset: " + path.toStdString())));
    if (width < 1)
        return Task<QByteArray>::fromError(std::make_exception_ptr(ImageError("target width below 1")));
    const QImage img = AssetGenImage(path).imageAtWidth(width);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The bytes only travel inside the process to the map, which decodes them
    // at once: no compression (quality 100) is several times faster to write
    // and to read than the default.
    if (img.isNull() || !img.save(&buffer, "PNG", 100) || bytes.isEmpty())
        return Task<QByteArray>::fromError(std::make_exception_ptr(ImageError("cannot encode " + path.toStdString())));
    return Task<QByteArray>::fromValue(bytes);
}

} // namespace zenvoro
