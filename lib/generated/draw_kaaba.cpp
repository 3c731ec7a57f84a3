// The Kaaba pictures of the map: the Kaaba marker (a green pin holding the
// cube) and the flat Kaaba drawn over the found user marker.
#include "lib/generated/asset_catalog.h"
#include "lib/generated/draw_kit.h"

namespace zenvoro {
using namespace draw;

ZENVORO_ASSET(drawKaabaMarker, "asset/image/kaabeicon.png", QSize(220, 264))
{
    fitBox(p, size, 220, 264);
    softShadow(p, QPointF(110, 250), 40, 10, 90);
    // Pin: circle with a point at the bottom.
    QPainterPath pin;
    pin.addEllipse(QPointF(110, 104), 96, 96);
    QPainterPath tail;
    tail.moveTo(60, 180);
    tail.lineTo(110, 250);
    tail.lineTo(160, 180);
    tail.closeSubpath();
    pin = pin.united(tail);
    QLinearGradient g(QPointF(0, 0), QPointF(0, 250));
    g.setColorAt(0, palette::accentLight);
    g.setColorAt(1, palette::accentDeep);
    p.setPen(QPen(Qt::white, 8));
    p.setBrush(g);
    p.drawPath(pin);
    p.setPen(QPen(palette::gold, 5));
    p.setBrush(palette::cream);
    p.drawEllipse(QPointF(110, 104), 72, 72);
    kaabaCube(p, QRectF(62, 62, 96, 84));
}

ZENVORO_ASSET(drawKaabaFlat, "asset/image/kaabeicon_flat.png", QSize(260, 260))
{
    fitSquare(p, size, 260);
    // Sized to sit inside the white disc of the marker styles.
    kaabaFront(p, QRectF(130 - 30, 136 - 30, 60, 60));
}

} // namespace zenvoro
