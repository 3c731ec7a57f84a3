#include "lib/ui/atoms/qibla_rotate_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace zenvoro {

void QiblaRotatePainter::paint(QPainter& p, const QSizeF& size) const
{
    const qreal s = std::min(size.width(), size.height());
    if (s <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s / 24.0, s / 24.0);
    if (clockwise) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    QPen pen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Curved arrow from (15.78, 2.23) counter-clockwise to (4.73, 12.57).
    QPainterPath arc;
    arc.moveTo(15.78, 2.23);
    arc.quadTo(5.2, 2.6, 4.73, 12.57);
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(2.77, 10.01);
    head.lineTo(4.73, 12.57);
    head.lineTo(6.7, 10.01);
    p.drawPath(head);
    // Phone tilted by -12.4 degrees about (15.84, 14.63).
    p.translate(15.84, 14.63);
    p.rotate(-12.4);
    p.translate(-15.84, -14.63);
    p.setPen(QPen(color, 0.98, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(QPointF(11.66, 7.69), QPointF(20.02, 21.57)), 1.43, 1.43);
    p.setPen(QPen(color, 0.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.72, 9.28), QPointF(16.96, 9.28));
    p.restore();
}

QiblaRotateIcon::QiblaRotateIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitWidth(_size);
    setImplicitHeight(_size);
}

void QiblaRotateIcon::setClockwise(bool c)
{
    QiblaRotatePainter next = _painter;
    next.clockwise = c;
    if (next.shouldRepaint(_painter)) {
        _painter = next;
        update();
        emit changed();
    }
}

void QiblaRotateIcon::setColor(const QColor& c)
{
    QiblaRotatePainter next = _painter;
    next.color = c;
    if (next.shouldRepaint(_painter)) {
        _painter = next;
        update();
        emit changed();
    }
}

void QiblaRotateIcon::setSize(double s)
{
    if (s <= 0 || s == _size)
        return;
    _size = s;
    setImplicitWidth(s);
    setImplicitHeight(s);
    emit changed();
}

} // namespace zenvoro
