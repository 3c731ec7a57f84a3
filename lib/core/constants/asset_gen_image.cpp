/*
 * Resolves an asset path to a URL or a rendered image; the catalog decides whether the URL names
 * the image provider or a bundled resource.
 */
#include "lib/core/constants/asset_gen_image.h"
#include "lib/generated/asset_catalog.h"

namespace zenvoro {

QUrl AssetGenImage::url() const
{
    if (isDrawn())
        return QUrl(QStringLiteral("image://asset/") + _path);
    QString rest = _path;
    // "asset/image/a.png" becomes "qrc:/assets/image/a.png".
    if (rest.startsWith(QLatin1String("asset/")))
        rest.remove(0, 6);
    return QUrl(QStringLiteral("qrc:/assets/") + rest);
}

bool AssetGenImage::isDrawn() const { return AssetCatalog::contains(_path); }

QImage AssetGenImage::image(QSize size) const { return AssetCatalog::render(_path, size); }

QImage AssetGenImage::imageAtWidth(int width) const
{
    const QSize natural = AssetCatalog::naturalSize(_path);
    if (width <= 0 || natural.isEmpty())
        return {};
    // Keeps the proportions: 300x200 at width 100 gives height 67. The minimum of 1 keeps very
    // flat images from rounding to nothing.
    const int height = std::max(1, int(std::lround(qreal(width) * natural.height() / natural.width())));
    return AssetCatalog::render(_path, QSize(width, height));
}

} // namespace zenvoro
