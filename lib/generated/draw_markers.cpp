// The thirteen map marker styles of the user's position. Each style has a
// plain picture (its own colour) and an active one (the accent green, shown
// while the device points at the qibla); both share one outline so the map's
// blend between them stays crisp. Every marker points up (the map turns it
// with the heading) and keeps a white disc in the middle, where the found
// marker carries the flat Kaaba.
#include "lib/generated/asset_catalog.h"
#include "lib/generated/draw_kit.h"

namespace zenvoro {
namespace {
using namespace draw;

const QPointF M(130, 136); // centre of the white disc
constexpr qreal Disc = 48;

QColor plainColour(int style)
{
    static const QColor c[13] = {QColor(0x33, 0x69, 0xD1), QColor(0x4B, 0x4F, 0xC4), QColor(0xE0, 0x67, 0x4F),
                                 QColor(0x7A, 0x4F, 0xC4), QColor(0x1F, 0x3A, 0x68), QColor(0x2A, 0x8C, 0x8C),
                                 QColor(0x4A, 0x55, 0x68), QColor(0xE0, 0x8A, 0x2E), palette::ink,
                                 QColor(0xB0, 0x4A, 0x7A), QColor(0x8B, 0x5A, 0x2B), QColor(0x2F, 0x8F, 0xD8),
                                 QColor(0x33, 0x33, 0x33)};
    return c[style];
}

QPainterPath pointer(qreal halfWidth, qreal tipY, qreal baseY)
{
    QPainterPath t;
    t.moveTo(M.x(), tipY);
    t.lineTo(M.x() + halfWidth, baseY);
    t.lineTo(M.x() - halfWidth, baseY);
    t.closeSubpath();
    return t;
}

// The outline of a style, in a 260 x 260 box.
QPainterPath body(int style)
{
    QPainterPath p;
    switch (style) {
    case 0: // dot with a short pointer
        p.addEllipse(M, 74, 74);
        p = p.united(pointer(34, 20, 80));
        break;
    case 1: { // navigation arrow
        p.moveTo(M.x(), 14);
        p.lineTo(M.x() + 104, 238);
        p.lineTo(M.x(), 196);
        p.lineTo(M.x() - 104, 238);
        p.closeSubpath();
        QPainterPath disc;
        disc.addEllipse(M, 64, 64);
        p = p.united(disc);
        break;
    }
    case 2: { // teardrop pointing up
        p.moveTo(M.x(), 8);
        p.cubicTo(M.x() + 40, 60, M.x() + 84, 90, M.x() + 82, M.y() + 10);
        p.cubicTo(M.x() + 80, 220, M.x() - 80, 220, M.x() - 82, M.y() + 10);
        p.cubicTo(M.x() - 84, 90, M.x() - 40, 60, M.x(), 8);
        break;
    }
    case 3: { // hexagon with a pointer
        for (int i = 0; i < 6; ++i) {
            const QPointF pt = polar(M, 84, i * 60.0 + 30);
            i ? p.lineTo(pt) : p.moveTo(pt);
        }
        p.closeSubpath();
        p = p.united(pointer(30, 12, 60));
        break;
    }
    case 4: { // compass needle diamond
        p.moveTo(M.x(), 6);
        p.lineTo(M.x() + 70, M.y());
        p.lineTo(M.x(), 252);
        p.lineTo(M.x() - 70, M.y());
        p.closeSubpath();
        QPainterPath disc;
        disc.addEllipse(M, 62, 62);
        p = p.united(disc);
        break;
    }
    case 5: // eight-pointed star
        p = star(M, 104, 80, 8, -90);
        break;
    case 6: { // shield
        p.moveTo(M.x(), 10);
        p.cubicTo(M.x() + 40, 36, M.x() + 80, 42, M.x() + 96, 44);
        p.cubicTo(M.x() + 96, 150, M.x() + 70, 210, M.x(), 250);
        p.cubicTo(M.x() - 70, 210, M.x() - 96, 150, M.x() - 96, 44);
        p.cubicTo(M.x() - 80, 42, M.x() - 40, 36, M.x(), 10);
        break;
    }
    case 7: { // ring with three orbit beads and a pointer
        p.addEllipse(M, 72, 72);
        for (qreal a : {120.0, 240.0}) {
            QPainterPath b;
            b.addEllipse(polar(M, 92, a), 18, 18);
            p = p.united(b);
        }
        p = p.united(pointer(30, 10, 70));
        break;
    }
    case 8: // four-point rose
        p = star(M, 120, 58, 4, -90);
        {
            QPainterPath disc;
            disc.addEllipse(M, 66, 66);
            p = p.united(disc);
        }
        break;
    case 9: { // octagon with a pointer
        for (int i = 0; i < 8; ++i) {
            const QPointF pt = polar(M, 88, i * 45.0 + 22.5);
            i ? p.lineTo(pt) : p.moveTo(pt);
        }
        p.closeSubpath();
        p = p.united(pointer(28, 8, 56));
        break;
    }
    case 10: { // pointed arch (mihrab)
        p.moveTo(M.x() - 86, 240);
        p.lineTo(M.x() - 86, 120);
        p.cubicTo(M.x() - 86, 60, M.x() - 20, 40, M.x(), 8);
        p.cubicTo(M.x() + 20, 40, M.x() + 86, 60, M.x() + 86, 120);
        p.lineTo(M.x() + 86, 240);
        p.closeSubpath();
        break;
    }
    case 11: // rounded square with a pointer
        p.addRoundedRect(QRectF(M.x() - 84, M.y() - 84, 168, 168), 40, 40);
        p = p.united(pointer(32, 6, 60));
        break;
    case 12: { // double ring target with arrow tip
        p.addEllipse(M, 100, 100);
        QPainterPath cut;
        cut.addEllipse(M, 84, 84);
        p = p.subtracted(cut);
        QPainterPath inner;
        inner.addEllipse(M, 70, 70);
        p = p.united(inner).united(pointer(28, 4, 46));
        break;
    }
    }
    return p;
}

void paintMarker(QPainter& p, int style, bool active)
{
    const QColor base = active ? palette::accent : plainColour(style);
    const QColor trim = active ? palette::gold : Qt::white;
    const QPainterPath shape = body(style);
    softShadow(p, QPointF(M.x(), M.y() + 14), 100, 100, 60);
    QLinearGradient g(QPointF(0, 0), QPointF(0, 260));
    g.setColorAt(0, base.lighter(118));
    g.setColorAt(1, base.darker(118));
    p.setPen(QPen(trim, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(shape);
    // Heading cue: a lighter wedge from the disc towards the tip.
    QPainterPath cue = pointer(20, 40, M.y() - Disc + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, active ? 200 : 150));
    p.drawPath(cue.intersected(shape));
    // The disc.
    p.setBrush(Qt::white);
    p.drawEllipse(M, Disc, Disc);
    p.setPen(QPen(base, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(M, Disc - 8, Disc - 8);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawEllipse(M, 14, 14);
}

const bool registered = [] {
    for (int i = 0; i < 13; ++i) {
        const QString base = QStringLiteral("asset/image/marker_") + QString::number(i);
        AssetCatalog::add(base + QStringLiteral(".png"), QSize(260, 260), [i](QPainter& p, const QSizeF& s) {
            fitSquare(p, s, 260);
            paintMarker(p, i, false);
        });
        AssetCatalog::add(base + QStringLiteral("_active.png"), QSize(260, 260), [i](QPainter& p, const QSizeF& s) {
            fitSquare(p, s, 260);
            paintMarker(p, i, true);
        });
    }
    return true;
}();

} // namespace
} // namespace zenvoro
