#include "lib/ui/atoms/picture_node.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

namespace zenvoro {

QSGNode* pictureNode(QQuickItem& item, QSGNode* old, QSize pixels, qreal devicePixelRatio, const QRectF& rect,
                     const std::function<void(QPainter&)>& paint)
{
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(devicePixelRatio);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        paint(p);
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = item.window()->createImageNode();
        node->setOwnsTexture(true);
    }
    node->setTexture(item.window()->createTextureFromImage(img));
    node->setRect(rect);
    return node;
}

} // namespace zenvoro
