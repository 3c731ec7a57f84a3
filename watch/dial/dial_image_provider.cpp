/*
 * Turns an image name into a square picture by parsing it and having a DialPainter render it; a
 * name that does not parse gives a transparent square.
 */
#include "watch/dial/dial_image_provider.h"
#include "watch/dial/dial_painter.h"

namespace zenvoro::watch {

QImage DialImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    int design = 0;
    DialPainter::Layer layer = DialPainter::Layer::Dial;
    int side = kDefaultSide;
    // The shorter side decides, held to 16..1024: 300x200 gives 200, 5x5 gives 16.
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        side = std::clamp(std::min(requestedSize.width(), requestedSize.height()), 16, 1024);
    QImage img;
    if (DialPainter::parseImageName(id.section(QLatin1Char('?'), 0, 0), design, layer)) {
        img = DialPainter(design, layer).render(side);
    } else {
        img = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
    }
    if (size)
        *size = img.size();
    return img;
}

} // namespace zenvoro::watch
