#include "lib/utils/image_util.h"
#include "lib/utils/png_bytes.h"
#include "lib/core/constants/asset_gen_image.h"
#include "lib/generated/asset_catalog.h"


namespace zenvoro {

Task<QByteArray> ImageUtil::getBytesFromAsset(const QString& path, int width)
{
    if (!AssetCatalog::contains(path))
        return Task<QByteArray>::fromError(std::make_exception_ptr(ImageError("no such asset: " + path.toStdString())));
    if (width < 1)
        return Task<QByteArray>::fromError(std::make_exception_ptr(ImageError("target width below 1")));
    const QImage img = AssetGenImage(path).imageAtWidth(width);
    // The bytes only travel inside the app, to the map, which decodes them
    // at once.
    const QByteArray bytes = storedPng(img);
    if (bytes.isEmpty())
        return Task<QByteArray>::fromError(std::make_exception_ptr(ImageError("cannot encode " + path.toStdString())));
    return Task<QByteArray>::fromValue(bytes);
}

} // namespace zenvoro
