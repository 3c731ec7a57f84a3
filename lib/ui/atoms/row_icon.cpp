#include "lib/ui/atoms/row_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zenvoro {

void RowIcon::paint(QPainter* painter) { draw(*painter, name(), color(), QSizeF(width(), height())); }

QStringList RowIcon::names()
{
    return {QStringLiteral("lock"),    QStringLiteral("place"),   QStringLiteral("language"), QStringLiteral("vibration"),
            QStringLiteral("sunny"),   QStringLiteral("calibration"), QStringLiteral("update"), QStringLiteral("mail"),
            QStringLiteral("rate"),    QStringLiteral("faq"),     QStringLiteral("privacy"),  QStringLiteral("verified"),
            QStringLiteral("chevron"), QStringLiteral("check"),   QStringLiteral("sync")};
}

bool RowIcon::draw(QPainter& p, const QString& name, const QColor& color, const QSizeF& size)
{
    if (!beginBox(p, color, size))
        return false;
    bool known = true;
    const auto is = [&name](const char* n) { return name == QLatin1String(n); };
    if (is("lock")) {
        p.setBrush(color);
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7.5, 3, 9, 11), 0, 180 * 16);
        p.drawLine(QPointF(7.5, 8.5), QPointF(7.5, 10.5));
        p.drawLine(QPointF(16.5, 8.5), QPointF(16.5, 10.5));
    } else if (is("place")) {
        QPainterPath pin;
        pin.moveTo(12, 21.5);
        pin.cubicTo(12, 21.5, 5, 14.5, 5, 9.5);
        pin.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
        pin.cubicTo(19, 14.5, 12, 21.5, 12, 21.5);
        p.drawPath(pin);
        p.drawEllipse(QPointF(12, 9.5), 2.6, 2.6);
    } else if (is("language")) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QRectF(8, 3, 8, 18));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
        p.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
    } else if (is("vibration")) {
        p.drawRoundedRect(QRectF(8, 3.5, 8, 17), 1.5, 1.5);
        p.drawLine(QPointF(5, 8), QPointF(5, 16));
        p.drawLine(QPointF(19, 8), QPointF(19, 16));
        p.drawLine(QPointF(2, 10), QPointF(2, 14));
        p.drawLine(QPointF(22, 10), QPointF(22, 14));
    } else if (is("sunny")) {
        p.drawEllipse(QPointF(12, 12), 4, 4);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a)),
                       QPointF(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
        }
    } else if (is("calibration")) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath needle;
        needle.moveTo(12, 5.5);
        needle.lineTo(14.2, 12);
        needle.lineTo(12, 18.5);
        needle.lineTo(9.8, 12);
        needle.closeSubpath();
        p.drawPath(needle);
        p.setBrush(color);
        QPainterPath north;
        north.moveTo(12, 5.5);
        north.lineTo(14.2, 12);
        north.lineTo(9.8, 12);
        north.closeSubpath();
        p.drawPath(north);
    } else if (is("update")) {
        p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2, 2);
        p.drawLine(QPointF(12, 7), QPointF(12, 15));
        p.drawLine(QPointF(9, 12), QPointF(12, 15));
        p.drawLine(QPointF(15, 12), QPointF(12, 15));
    } else if (is("mail")) {
        p.drawRect(QRectF(3, 5.5, 18, 13));
        QPainterPath flap;
        flap.moveTo(3, 5.5);
        flap.lineTo(12, 12.5);
        flap.lineTo(21, 5.5);
        p.drawPath(flap);
    } else if (is("rate")) {
        QPainterPath bubble;
        bubble.moveTo(4, 4);
        bubble.lineTo(20, 4);
        bubble.lineTo(20, 17);
        bubble.lineTo(8, 17);
        bubble.lineTo(4, 21);
        bubble.closeSubpath();
        p.drawPath(bubble);
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 1.6 : 4;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(12 + r * std::cos(a), 10.5 + r * std::sin(a));
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    } else if (is("faq")) {
        p.drawRoundedRect(QRectF(3, 3, 13, 10), 1.5, 1.5);
        QPainterPath second;
        second.moveTo(18, 7);
        second.lineTo(21, 7);
        second.lineTo(21, 21);
        second.lineTo(17.5, 17.5);
        second.lineTo(8, 17.5);
        second.lineTo(8, 15);
        p.drawPath(second);
    } else if (is("privacy") || is("verified")) {
        QPainterPath shield;
        shield.moveTo(12, 2.5);
        shield.lineTo(19.5, 5.5);
        shield.lineTo(19.5, 11);
        shield.cubicTo(19.5, 16, 16, 19.5, 12, 21.5);
        shield.cubicTo(8, 19.5, 4.5, 16, 4.5, 11);
        shield.lineTo(4.5, 5.5);
        shield.closeSubpath();
        p.drawPath(shield);
        if (is("verified")) {
            QPainterPath tick;
            tick.moveTo(8.5, 12);
            tick.lineTo(11, 14.5);
            tick.lineTo(15.5, 9.5);
            p.drawPath(tick);
        } else {
            p.drawLine(QPointF(12, 8), QPointF(12, 13));
            p.drawPoint(QPointF(12, 16));
        }
    } else if (is("chevron")) {
        QPainterPath c;
        c.moveTo(9, 5);
        c.lineTo(16, 12);
        c.lineTo(9, 19);
        p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(c);
    } else if (is("check")) {
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        QPainterPath tick;
        tick.moveTo(7.5, 12.5);
        tick.lineTo(10.5, 15.5);
        tick.lineTo(16.5, 9);
        p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else if (is("sync")) {
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
        p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
        p.drawLine(QPointF(19, 7), QPointF(19.5, 11));
        p.drawLine(QPointF(19.5, 11), QPointF(16, 10));
        p.drawLine(QPointF(5, 17), QPointF(4.5, 13));
        p.drawLine(QPointF(4.5, 13), QPointF(8, 14));
    } else {
        known = false;
    }
    p.restore();
    return known;
}

} // namespace zenvoro
