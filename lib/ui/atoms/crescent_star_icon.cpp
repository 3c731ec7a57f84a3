/*
 * Draws a crescent with a star in its opening as one filled path. path builds the shape on a fixed
 * grid and maps it to the wanted side; paint picks the largest centred square of the item and
 * fills it.
 */
#include "lib/ui/atoms/crescent_star_icon.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

namespace zenvoro {

CrescentStarIcon::CrescentStarIcon(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void CrescentStarIcon::setColor(const QColor& c)
{
    if (c == _color)
        return;
    _color = c;
    emit changed();
    update();
}

QPainterPath CrescentStarIcon::path(qreal side)
{
    QPainterPath outer;
    outer.addEllipse(QPointF(23, 24), 21, 21);
    QPainterPath inner;
    // The cutting circle reaches x 47.5, past the outer one's 44, so the ring is open on the
    // right; on the left 13.5 - 2 = 11.5 units remain.
    inner.addEllipse(QPointF(30.5, 24), 17, 17);
    QPainterPath shape = outer.subtracted(inner);

    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double a = (i * 36.0 - 90.0) * M_PI / 180.0;
        // Ten corners alternate between radius 10.5 and 4.4, giving five tips, the first straight
        // up at (32.5, 13.5).
        const double r = i % 2 == 0 ? 10.5 : 4.4;
        const QPointF p(32.5 + r * std::cos(a), 24 + r * std::sin(a));
        if (i == 0)
            star.moveTo(p);
        else
            star.lineTo(p);
    }
    star.closeSubpath();
    shape = shape.united(star);

    // Counter-clockwise on screen (y grows downwards) is a negative angle.
    QTransform t;
    // QTransform applies the last call first: centre to origin, rotate, move back, scale.
    // Reordering these lines would shift the shape.
    t.scale(side / 48.0, side / 48.0);
    t.translate(24, 24);
    t.rotate(-28);
    t.translate(-24, -24);
    return t.map(shape);
}

void CrescentStarIcon::paint(QPainter* painter)
{
    const qreal side = std::min(width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->fillPath(path(side), _color);
}

} // namespace zenvoro
