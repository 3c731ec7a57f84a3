// Pictures of the map page's zoom button and of the location pages.
#include "lib/generated/asset_catalog.h"
#include "lib/generated/draw_kit.h"

#include <QRandomGenerator>

namespace zenvoro {
using namespace draw;

namespace {
// A plain street-map texture: park and water patches, blocks, roads.
void paintStreetMap(QPainter& p, qreal w, qreal h, int seed)
{
    // Layers go from back to front: ground, park, river, blocks, then roads, so the roads cut
    // through whatever lies beneath them.
    p.fillRect(QRectF(0, 0, w, h), QColor(0xF2, 0xEF, 0xE8));
    // A fixed seed repeats the same number sequence, so the scattered blocks do not depend on
    // chance from one run to the next.
    QRandomGenerator rng(seed);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xCF, 0xE8, 0xD2));
    p.drawRoundedRect(QRectF(w * 0.05, h * 0.58, w * 0.3, h * 0.3), 18, 18);
    p.setBrush(QColor(0xBF, 0xDB, 0xF2));
    // Goes down the left bank and back up the right one, with the control points in reverse order
    // so the banks stay roughly parallel. The river is 0.1 w wide at the top and 0.12 w at the
    // bottom.
    QPainterPath river;
    river.moveTo(w * 0.6, 0);
    river.cubicTo(w * 0.5, h * 0.3, w * 0.95, h * 0.5, w * 0.75, h);
    river.lineTo(w * 0.87, h);
    river.cubicTo(w * 1.05, h * 0.5, w * 0.62, h * 0.3, w * 0.7, 0);
    river.closeSubpath();
    p.drawPath(river);
    p.setBrush(QColor(0xE4, 0xE0, 0xD6));
    for (int i = 0; i < 26; ++i) {
        // The corner can fall anywhere in the field, so a block may hang over the right or lower
        // edge. Block sizes are in plain units, 20 to 60 by 16 to 46, and do not grow with w and h
        // as the other shapes do.
        const qreal x = rng.bounded(w), y = rng.bounded(h);
        p.drawRoundedRect(QRectF(x, y, 20 + rng.bounded(40.0), 16 + rng.bounded(30.0)), 4, 4);
    }
    p.setPen(QPen(Qt::white, w * 0.035, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, h * 0.35), QPointF(w, h * 0.45));
    p.drawLine(QPointF(w * 0.3, 0), QPointF(w * 0.42, h));
    p.setPen(QPen(QColor(0xFF, 0xE0, 0x9A), w * 0.045, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, h * 0.8), QPointF(w, h * 0.62));
    p.setPen(QPen(Qt::white, w * 0.018, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w * 0.1, 0), QPointF(w * 0.2, h));
    p.drawLine(QPointF(0, h * 0.12), QPointF(w, h * 0.2));
}

// A location pin with pulse rings.
void paintLocation(QPainter& p, const QColor& pin, const QColor& ring, const QColor& dot)
{
    p.setBrush(Qt::NoBrush);
    // Rings of radius 70, 115 and 160 fade outwards with 0.55, 0.40 and 0.25 of the ring colour's
    // own alpha. Squashing the height to 0.34 makes them look flat on the ground around the pin's
    // tip at (200, 320).
    for (int i = 0; i < 3; ++i) {
        QColor c = ring;
        c.setAlphaF(ring.alphaF() * (0.55 - i * 0.15));
        p.setPen(QPen(c, 6));
        p.drawEllipse(QPointF(200, 320), 70.0 + i * 45, (70.0 + i * 45) * 0.34);
    }
    softShadow(p, QPointF(200, 322), 40, 12, 90);
    QPainterPath shape;
    shape.moveTo(200, 320);
    shape.cubicTo(150, 250, 100, 200, 100, 150);
    // Continues from (100, 150) clockwise over the top to (300, 150), a half circle of radius 100.
    // The curves on both sides have control points straight below these ends, so head and tail
    // join without a kink.
    shape.arcTo(QRectF(100, 50, 200, 200), 180, -180);
    shape.cubicTo(300, 200, 250, 250, 200, 320);
    QLinearGradient g(QPointF(0, 50), QPointF(0, 320));
    g.setColorAt(0, pin.lighter(115));
    g.setColorAt(1, pin.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(shape);
    p.setBrush(dot);
    p.drawEllipse(QPointF(200, 150), 46, 46);
    p.setBrush(pin);
    p.drawEllipse(QPointF(200, 150), 16, 16);
}
} // namespace

ZENVORO_ASSET(drawZoomInBackground, "asset/image/zoom_in.jpg", QSize(300, 300))
{
    fitBox(p, size, 300, 300);
    // The seed picks this particular scatter of blocks; another value gives a different map.
    paintStreetMap(p, 300, 300, 5);
}

ZENVORO_ASSET(drawZoomOutMap, "asset/image/zoomout_map.png", QSize(300, 300))
{
    fitSquare(p, size, 300);
    // A globe with the way to the Kaaba drawn across it.
    QRadialGradient sea(QPointF(120, 110), 170);
    sea.setColorAt(0, QColor(0x7F, 0xC6, 0xE8));
    sea.setColorAt(1, QColor(0x2E, 0x6F, 0xA8));
    p.setPen(QPen(Qt::white, 8));
    p.setBrush(sea);
    // The 8 wide stroke on radius 138 covers 134 to 142, and the clip below uses 134, so land and
    // grid lines stop at the rim's inner edge.
    p.drawEllipse(QPointF(150, 150), 138, 138);
    p.save();
    QPainterPath clip;
    clip.addEllipse(QPointF(150, 150), 134, 134);
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8F, 0xC9, 0x8A));
    QPainterPath land;
    land.moveTo(60, 70);
    land.cubicTo(110, 40, 170, 60, 180, 100);
    land.cubicTo(200, 140, 150, 150, 160, 200);
    land.cubicTo(170, 250, 120, 270, 100, 230);
    land.cubicTo(80, 190, 40, 170, 40, 130);
    land.closeSubpath();
    p.drawPath(land);
    QPainterPath land2;
    land2.moveTo(200, 60);
    land2.cubicTo(250, 60, 290, 110, 280, 150);
    land2.cubicTo(260, 170, 220, 150, 210, 120);
    land2.closeSubpath();
    p.drawPath(land2);
    p.setPen(QPen(QColor(255, 255, 255, 70), 2));
    p.setBrush(Qt::NoBrush);
    // Ellipses of full height with half-widths 33.5, 67 and 100.5 read as meridians on a round
    // globe.
    for (int i = 1; i < 4; ++i)
        p.drawEllipse(QPointF(150, 150), 134.0 * i / 4, 134);
    p.drawLine(QPointF(16, 150), QPointF(284, 150));
    // Ends the clip, so the route and its end marks are drawn over the globe without being cut by
    // it.
    p.restore();
    p.setPen(QPen(palette::gold, 6, Qt::DashLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath way;
    way.moveTo(90, 210);
    way.quadTo(130, 110, 200, 120);
    p.drawPath(way);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::qiblaBlue);
    // The two end marks come after the dashed line, so they cover its ends.
    p.drawEllipse(QPointF(90, 210), 12, 12);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(200, 120), 24, 24);
    // The 24 unit square is centred on the disc at (200, 120); its corners lie about 17 from the
    // centre, inside the disc's radius of 24.
    kaabaFront(p, QRectF(188, 108, 24, 24));
}

ZENVORO_ASSET(drawLocationIcon, "asset/image/location-icon.png", QSize(400, 400))
{
    fitSquare(p, size, 400);
    // Pin and rings share one colour here; the rings differ only by the fading alpha set in
    // paintLocation.
    paintLocation(p, palette::accent, palette::accent, Qt::white);
}

ZENVORO_ASSET(drawLocationImage, "asset/image/locationImage.png", QSize(400, 400))
{
    fitSquare(p, size, 400);
    // For the dark look: lighter green pin and a glowing ring.
    paintLocation(p, palette::accentLight, QColor(0x9F, 0xF4, 0xC6), QColor(0x24, 0x24, 0x24));
}

} // namespace zenvoro
