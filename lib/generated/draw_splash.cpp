// The splash icon: a white crescent-and-needle mark on transparent ground,
// shown centred on the green boot and splash screens.
#include "lib/generated/asset_catalog.h"
#include <QPainterPath>

ZENVORO_ASSET(drawSplashIcon, "asset/image/splashIcon.png", QSize(512, 512))
{
    const qreal s = std::min(size.width(), size.height());
    p.translate((size.width() - s) / 2, (size.height() - s) / 2);
    p.scale(s / 512.0, s / 512.0);
    p.setPen(Qt::NoPen);
    // Ring
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QPointF(256, 256), 230, 230);
    p.setBrush(Qt::white);
    QPainterPath ring;
    ring.addEllipse(QPointF(256, 256), 210, 210);
    ring.addEllipse(QPointF(256, 256), 186, 186);
    p.drawPath(ring);
    // Needle pointing up-right, towards the qibla mark
    p.save();
    p.translate(256, 256);
    p.rotate(35);
    QPainterPath needle;
    needle.moveTo(0, -150);
    needle.lineTo(26, 0);
    needle.lineTo(0, 24);
    needle.lineTo(-26, 0);
    needle.closeSubpath();
    p.drawPath(needle);
    p.setBrush(QColor(255, 255, 255, 150));
    QPainterPath tail;
    tail.moveTo(0, 150);
    tail.lineTo(20, 0);
    tail.lineTo(-20, 0);
    tail.closeSubpath();
    p.drawPath(tail);
    // Small Kaaba cube at the needle tip
    p.setBrush(QColor(0x1F, 0x2A, 0x24));
    p.drawRoundedRect(QRectF(-22, -212, 44, 44), 6, 6);
    p.setBrush(QColor(0xE8, 0xC5, 0x6A));
    p.drawRect(QRectF(-22, -200, 44, 7));
    p.restore();
    p.setBrush(QColor(0x65, 0xCC, 0x96));
    p.drawEllipse(QPointF(256, 256), 12, 12);
}
