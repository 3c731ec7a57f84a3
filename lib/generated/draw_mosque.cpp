// Mosque pictures: the mosque button's icon (a one-colour glyph the view
// tints) and the nearby-mosque pins in their light and dark looks.
#include "lib/generated/asset_catalog.h"
#include "lib/generated/draw_kit.h"

namespace zenvoro {
using namespace draw;

namespace {
// The looks below fill this by position: body, rim, glyph, halo. The halo is read only by paintPin
// when the pin is selected, so the mini looks leave it empty.
struct PinLook {
    QColor body, rim, glyph, halo;
};

// A map pin: round head holding the mosque glyph, pointed foot.
void paintPin(QPainter& p, const PinLook& look, bool selected)
{
    const QPointF head(100, 92);
    const qreal r = 78;
    softShadow(p, QPointF(100, 232), 36, 9, 90);
    if (selected) {
        // Painted before the pin, so only the outer band of the disc, radius 94 against the head's
        // 78, stays visible around the head.
        p.setPen(Qt::NoPen);
        p.setBrush(look.halo);
        p.drawEllipse(head, r + 16, r + 16);
    }
    QPainterPath pin;
    pin.addEllipse(head, r, r);
    QPainterPath foot;
    // The foot's upper corners lie about 76 units from the head's centre (44 across, 62 down),
    // just inside the radius of 78, so the two shapes overlap without a gap.
    foot.moveTo(head.x() - 44, head.y() + 62);
    foot.lineTo(head.x(), 232);
    foot.lineTo(head.x() + 44, head.y() + 62);
    foot.closeSubpath();
    // Merged into one outline, so the rim stroke runs around the whole pin and draws no line where
    // foot and head meet.
    pin = pin.united(foot);
    p.setPen(QPen(look.rim, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(look.body);
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(look.glyph);
    p.drawPath(mosqueGlyph(QRectF(head.x() - 48, head.y() - 50, 96, 92)));
}

// A small round pin: a disc with the glyph.
void paintMini(QPainter& p, const PinLook& look)
{
    softShadow(p, QPointF(60, 66), 52, 52, 70);
    p.setPen(QPen(look.rim, 6));
    p.setBrush(look.body);
    // Radius 50 plus half the 6-unit rim reaches 53, which keeps the disc within 7 to 113 of the
    // 120-unit box.
    p.drawEllipse(QPointF(60, 60), 50, 50);
    p.setPen(Qt::NoPen);
    p.setBrush(look.glyph);
    p.drawPath(mosqueGlyph(QRectF(30, 28, 60, 58)));
}
} // namespace

ZENVORO_ASSET(drawMosqueIcon, "asset/image/mosqueicon.png", QSize(128, 128))
{
    fitSquare(p, size, 128);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(mosqueGlyph(QRectF(10, 8, 108, 110)));
}

ZENVORO_ASSET(drawMosquePinSelected, "asset/image/mosquePinSelected.png", QSize(200, 244))
{
    fitBox(p, size, 200, 244);
    paintPin(p, {palette::accent, Qt::white, Qt::white, QColor(0x4E, 0x9F, 0x75, 60)}, true);
}

ZENVORO_ASSET(drawDarkMosquePinSelected, "asset/image/dark_mosquePinSelected.png", QSize(200, 244))
{
    fitBox(p, size, 200, 244);
    paintPin(p, {palette::accentLight, QColor(0x18, 0x18, 0x18), QColor(0x18, 0x18, 0x18), QColor(0x65, 0xCC, 0x96, 70)}, true);
}

ZENVORO_ASSET(drawMiniMosquePin, "asset/image/miniMosquePin.png", QSize(120, 120))
{
    fitSquare(p, size, 120);
    paintMini(p, {Qt::white, palette::accent, palette::accent, {}});
}

ZENVORO_ASSET(drawDarkMiniMosquePin, "asset/image/dark_miniMosquePin.png", QSize(120, 120))
{
    fitSquare(p, size, 120);
    paintMini(p, {QColor(0x27, 0x27, 0x27), palette::accentLight, palette::accentLight, {}});
}

} // namespace zenvoro
