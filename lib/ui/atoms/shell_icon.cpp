#include "lib/ui/atoms/shell_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zenvoro {

void ShellIcon::setFilled(bool f)
{
    if (_filled != f) {
        _filled = f;
        emit changed();
    }
}

void ShellIcon::paint(QPainter* painter) { draw(*painter, name(), color(), _filled, QSizeF(width(), height())); }

void ShellIcon::draw(QPainter& p, const QString& name, const QColor& color, bool filled, const QSizeF& size)
{
    if (!beginBox(p, color, size))
        return;
    const QBrush fill = filled ? QBrush(color) : QBrush(Qt::NoBrush);

    if (name == QLatin1String("map")) {
        QPainterPath path;
        path.moveTo(3, 6);
        path.lineTo(9, 3.5);
        path.lineTo(15, 6);
        path.lineTo(21, 3.5);
        path.lineTo(21, 18);
        path.lineTo(15, 20.5);
        path.lineTo(9, 18);
        path.lineTo(3, 20.5);
        path.closeSubpath();
        p.setBrush(fill);
        p.drawPath(path);
        p.setPen(QPen(filled ? QColor(0, 0, 0, 70) : color, 1.4));
        p.drawLine(QPointF(9, 3.8), QPointF(9, 18));
        p.drawLine(QPointF(15, 6), QPointF(15, 20.2));
    } else if (name == QLatin1String("compass") || name == QLatin1String("explore")) {
        p.setBrush(fill);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        QPainterPath n;
        n.moveTo(15.8, 8.2);
        n.lineTo(13.4, 13.4);
        n.lineTo(8.2, 15.8);
        n.lineTo(10.6, 10.6);
        n.closeSubpath();
        p.setPen(QPen(filled ? QColor(0, 0, 0, 0) : color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(filled ? QBrush(Qt::white) : QBrush(color));
        if (filled) {
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.setBrush(Qt::black);
        }
        p.drawPath(n);
    } else if (name == QLatin1String("live")) {
        p.setBrush(fill);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        QPainterPath tri;
        tri.moveTo(10, 8);
        tri.lineTo(16, 12);
        tri.lineTo(10, 16);
        tri.closeSubpath();
        if (filled) {
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
        } else {
            p.setBrush(color);
        }
        p.drawPath(tri);
    } else if (name == QLatin1String("settings")) {
        QPainterPath gear;
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            const double a0 = (i * M_PI) / teeth - M_PI / (teeth * 2.6);
            const double a1 = (i * M_PI) / teeth + M_PI / (teeth * 2.6);
            const double r = (i % 2 == 0) ? 10.0 : 7.8;
            QPointF p0(12 + r * std::cos(a0), 12 + r * std::sin(a0));
            QPointF p1(12 + r * std::cos(a1), 12 + r * std::sin(a1));
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        gear.addEllipse(QPointF(12, 12), 3.2, 3.2);
        gear.setFillRule(Qt::OddEvenFill);
        p.setPen(QPen(color, filled ? 0.8 : 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(gear);
    } else if (name == QLatin1String("ar")) {
        QPainterPath cube;
        cube.moveTo(12, 3);
        cube.lineTo(20, 7.5);
        cube.lineTo(20, 16.5);
        cube.lineTo(12, 21);
        cube.lineTo(4, 16.5);
        cube.lineTo(4, 7.5);
        cube.closeSubpath();
        p.setBrush(fill);
        p.drawPath(cube);
        p.setPen(QPen(filled ? QColor(0, 0, 0, 80) : color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(4, 7.5), QPointF(12, 12));
        p.drawLine(QPointF(20, 7.5), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(12, 21));
    } else if (name == QLatin1String("antenna")) {
        p.drawLine(QPointF(12, 11), QPointF(12, 21));
        p.drawLine(QPointF(8, 21), QPointF(16, 21));
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 9.5), 1.6, 1.6);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7.5, 5, 9, 9), 30 * 16, 120 * 16);
        p.drawArc(QRectF(4, 1.5, 16, 16), 35 * 16, 110 * 16);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
    } else if (name == QLatin1String("check")) {
        p.setBrush(fill);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        if (filled) {
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        QPainterPath tick;
        tick.moveTo(7.5, 12.3);
        tick.lineTo(10.7, 15.4);
        tick.lineTo(16.7, 9);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (name == QLatin1String("done")) {
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(5, 12.5);
        tick.lineTo(9.5, 17);
        tick.lineTo(19, 7.5);
        p.drawPath(tick);
    } else if (name == QLatin1String("location")) {
        QPainterPath pin;
        pin.moveTo(12, 22);
        pin.cubicTo(12, 22, 4.5, 14.5, 4.5, 9.5);
        pin.arcTo(QRectF(4.5, 2, 15, 15), 180, -180);
        pin.cubicTo(19.5, 14.5, 12, 22, 12, 22);
        p.setBrush(fill);
        p.drawPath(pin);
        p.setBrush(filled ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
        p.drawEllipse(QPointF(12, 9.5), 2.8, 2.8);
    } else if (name == QLatin1String("layers")) {
        // Two stacked diamonds, outlined.
        QPainterPath top;
        top.moveTo(12, 3);
        top.lineTo(21, 8.5);
        top.lineTo(12, 14);
        top.lineTo(3, 8.5);
        top.closeSubpath();
        p.drawPath(top);
        QPainterPath under;
        under.moveTo(5.5, 13.5);
        under.lineTo(3, 15);
        under.lineTo(12, 20.5);
        under.lineTo(21, 15);
        under.lineTo(18.5, 13.5);
        p.drawPath(under);
    } else if (name == QLatin1String("my_location")) {
        p.drawEllipse(QPointF(12, 12), 7, 7);
        p.setBrush(QBrush(color));
        p.drawEllipse(QPointF(12, 12), 3, 3);
        p.drawLine(QPointF(12, 1.5), QPointF(12, 5));
        p.drawLine(QPointF(12, 19), QPointF(12, 22.5));
        p.drawLine(QPointF(1.5, 12), QPointF(5, 12));
        p.drawLine(QPointF(19, 12), QPointF(22.5, 12));
    } else if (name == QLatin1String("mosque")) {
        QPainterPath dome;
        dome.moveTo(6, 14);
        dome.cubicTo(6, 9, 12, 8, 12, 5);
        dome.cubicTo(12, 8, 18, 9, 18, 14);
        dome.closeSubpath();
        p.setBrush(fill);
        p.drawPath(dome);
        p.drawRect(QRectF(6, 14, 12, 7));
        p.drawLine(QPointF(12, 5), QPointF(12, 2.5));
        p.drawLine(QPointF(3, 21), QPointF(3, 9));
        p.drawLine(QPointF(21, 21), QPointF(21, 9));
    }
    p.restore();
}

} // namespace zenvoro
