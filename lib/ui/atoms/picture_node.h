#pragma once
// An item's picture handed to the scene graph as a texture, for items that
// draw with a QPainter but are not painted items: the software renderer's
// painted item keeps two pictures of its size (the one it paints and the
// blank one its texture was made from), this node only the one.
#include <QRectF>
#include <QSize>
#include <functional>

class QPainter;
class QQuickItem;
class QSGNode;

namespace zenvoro {

// The image node `old` (or a new one, owning its texture) showing, over
// `rect` of the item, a picture of `pixels` at `devicePixelRatio` that
// `paint` draws on a transparent ground. The item must be in a window.
QSGNode* pictureNode(QQuickItem& item, QSGNode* old, QSize pixels, qreal devicePixelRatio, const QRectF& rect,
                     const std::function<void(QPainter&)>& paint);

} // namespace zenvoro
