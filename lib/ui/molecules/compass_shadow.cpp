/*
 * Draws the shadow as vector rings into a picture node. A new side or item size requests an
 * update; updatePaintNode then sizes the picture in device pixels, while paintRings works in item
 * units about the item's centre.
 */
#include "lib/ui/molecules/compass_shadow.h"

#include "lib/ui/atoms/picture_node.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <cmath>

namespace zenvoro {

namespace {
constexpr int kRings = 3;
constexpr qreal kInner = 0.40; // of the side: the dial's bezel covers what lies inside
const QColor kShade = QColor::fromRgbF(0, 0, 0, 0.07f);
} // namespace

CompassShadow::CompassShadow(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void CompassShadow::setSide(qreal side)
{
    if (qFuzzyCompare(side, _side))
        return;
    _side = side;
    update();
    emit changed();
}

void CompassShadow::paintRings(QPainter& p, QPointF centre, qreal side)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kShade);
    for (int i = 0; i < kRings; ++i) {
        // For a side of 200 the outer radii are 100, 101 and 102, with centres 2, 3 and 4 lower.
        // The last ring ends 106 below the centre, so a centred item must be at least side + 12
        // high to avoid clipping.
        const QPointF c = centre + QPointF(0, 2 + i);
        const qreal outer = side / 2 + i;
        const qreal inner = side * kInner;
        QPainterPath ring;
        // The odd-even rule leaves the inner ellipse empty; a winding fill would cover it too.
        ring.setFillRule(Qt::OddEvenFill);
        ring.addEllipse(c, outer, outer);
        ring.addEllipse(c, inner, inner);
        p.drawPath(ring);
    }
}

void CompassShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* CompassShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (_side <= 0 || pixels.isEmpty() || !window()) {
        delete old;
        return nullptr;
    }
    return pictureNode(*this, old, pixels, dpr, QRectF(0, 0, pixels.width() / dpr, pixels.height() / dpr),
                       [this](QPainter& p) { paintRings(p, QPointF(width() / 2, height() / 2), _side); });
}

} // namespace zenvoro
