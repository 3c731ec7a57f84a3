// Flags of the sixteen interface languages, all on a 3:2 field so the
// language list lines up: "asset/image/flags/<code>.png". Each is a simple
// drawing of the flag of the country most tied to the language.
#include "lib/generated/asset_catalog.h"
#include "lib/generated/draw_kit.h"

namespace zenvoro {
namespace {
using namespace draw;
// Each flag is drawn in this 300 x 200 design box, and fitBox scales it to the requested size. The
// bare coordinates in paintFlag are written for these two values, so changing them would move the
// stripes but not the emblems.
constexpr qreal W = 300, H = 200;

// Splits the field into equal bands from top to bottom: three colours give a height of 66.67 and
// tops at 0, 66.67 and 133.33. Each band is half a unit too tall, so no seam shows at fractional
// edges, and the next band paints over the excess.
void stripesH(QPainter& p, std::initializer_list<QColor> colours)
{
    const qreal h = H / colours.size();
    int i = 0;
    for (const QColor& c : colours)
        p.fillRect(QRectF(0, i++ * h, W, h + 0.5), c);
}

// Same scheme as stripesH, but running left to right, so the colour order is the order across the
// flag.
void stripesV(QPainter& p, std::initializer_list<QColor> colours)
{
    const qreal w = W / colours.size();
    int i = 0;
    for (const QColor& c : colours)
        p.fillRect(QRectF(i++ * w, 0, w + 0.5, H), c);
}

// r is the outer radius of the crescent, and the star's size and distance are multiples of it. The
// cut circle is 0.8 r wide and shifted by 0.25 r; together these exceed r, so the crescent breaks
// open on the right. The star's rotation of 180 turns its first tip left, towards the crescent.
// The painter is left without a pen and with the brush set to colour.
void crescentStar(QPainter& p, QPointF c, qreal r, const QColor& colour, int points, qreal starScale = 0.5,
                  qreal starDx = 1.05)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(crescent(c, r, 0.8, 0.25));
    p.drawPath(star(QPointF(c.x() + r * starDx, c.y()), r * starScale, r * starScale * 0.42, points, 180));
}

// Works by overpainting, so the order matters: white diagonals, thinner red ones, then the white
// upright cross and the red one on top. The 66 and 40 wide bars leave a white edge of 13 on each
// side of the red.
void unionJack(QPainter& p)
{
    const QColor blue(0x01, 0x21, 0x69), red(0xC8, 0x10, 0x2E);
    p.fillRect(QRectF(0, 0, W, H), blue);
    p.save();
    // The thick diagonals end in the corners and their caps would spill outside the field; save
    // and restore keep this clip from reaching the border drawn later.
    p.setClipRect(QRectF(0, 0, W, H));
    p.setPen(QPen(Qt::white, 40));
    p.drawLine(QPointF(0, 0), QPointF(W, H));
    p.drawLine(QPointF(W, 0), QPointF(0, H));
    p.setPen(QPen(red, 13));
    p.drawLine(QPointF(0, 0), QPointF(W, H));
    p.drawLine(QPointF(W, 0), QPointF(0, H));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(W / 2 - 33, 0, 66, H));
    p.drawRect(QRectF(0, H / 2 - 33, W, 66));
    p.setBrush(red);
    p.drawRect(QRectF(W / 2 - 20, 0, 40, H));
    p.drawRect(QRectF(0, H / 2 - 20, W, 40));
    p.restore();
}

void chakra(QPainter& p, QPointF c, qreal r)
{
    const QColor navy(0x06, 0x03, 0x8D);
    p.setPen(QPen(navy, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(navy, 1.6));
    // 24 spokes at 15 degree steps close the full circle; polar counts from straight up,
    // clockwise.
    for (int i = 0; i < 24; ++i)
        p.drawLine(c, polar(c, r, i * 15.0));
    p.setPen(Qt::NoPen);
    p.setBrush(navy);
    p.drawEllipse(c, r * 0.18, r * 0.18);
}

// Expects a painter already scaled to the W x H box. A code without a branch gets no field, just
// the hairline edge at the end. The branches leave their own pen and brush behind, so each new
// shape sets what it needs.
void paintFlag(QPainter& p, const QString& code)
{
    const QColor white(Qt::white);
    if (code == QLatin1String("en")) {
        unionJack(p);
    } else if (code == QLatin1String("tr")) {
        p.fillRect(QRectF(0, 0, W, H), QColor(0xE3, 0x0A, 0x17));
        // The crescent spans x 62 to 162, and the star sits at (162, 100) with radius 25, right in
        // the opening.
        crescentStar(p, QPointF(112, 100), 50, white, 5, 0.5, 1.0);
    } else if (code == QLatin1String("ar")) {
        // Green field, a white line of script and a sword beneath.
        p.fillRect(QRectF(0, 0, W, H), QColor(0x00, 0x6C, 0x35));
        QFont f = font(40, 700, "Noto Sans Arabic");
        p.setFont(f);
        // Text is drawn with the pen, not the brush, so the pen is set here and switched off again
        // before the filled sword.
        p.setPen(white);
        p.drawText(QRectF(20, 30, W - 40, 90), Qt::AlignCenter, QStringLiteral("لا إله إلا الله"));
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRect(QRectF(70, 138, 150, 8));
        QPainterPath tip;
        // The tip starts at the blade's right end, x = 70 + 150 = 220, and returns to y = 146, the
        // blade's lower edge, so the two shapes join without a step.
        tip.moveTo(220, 138);
        tip.quadTo(240, 138, 246, 150);
        tip.lineTo(220, 146);
        tip.closeSubpath();
        p.drawPath(tip);
        p.drawRect(QRectF(80, 128, 6, 28));
    } else if (code == QLatin1String("az")) {
        stripesH(p, {QColor(0x00, 0xB5, 0xE2), QColor(0xEF, 0x33, 0x40), QColor(0x50, 0x9E, 0x2F)});
        // With r = 30 the crescent covers y 70 to 130, which fits inside the middle stripe from
        // 66.67 to 133.33.
        crescentStar(p, QPointF(142, 100), 30, white, 8, 0.42, 0.95);
    } else if (code == QLatin1String("bg")) {
        stripesH(p, {white, QColor(0x00, 0x96, 0x6E), QColor(0xD6, 0x26, 0x12)});
    } else if (code == QLatin1String("bn")) {
        p.fillRect(QRectF(0, 0, W, H), QColor(0x00, 0x6A, 0x4E));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF4, 0x2A, 0x41));
        // The disc's centre is at x = 135, a little left of the middle.
        p.drawEllipse(QPointF(W * 0.45, H / 2), 60, 60);
    } else if (code == QLatin1String("de")) {
        stripesH(p, {QColor(0, 0, 0), QColor(0xDD, 0x00, 0x00), QColor(0xFF, 0xCE, 0x00)});
    } else if (code == QLatin1String("es")) {
        p.fillRect(QRectF(0, 0, W, H), QColor(0xAA, 0x15, 0x1B));
        p.fillRect(QRectF(0, H / 4, W, H / 2), QColor(0xF1, 0xBF, 0x00));
        // Simplified arms: a small shield with a crown.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xAA, 0x15, 0x1B));
        p.drawRoundedRect(QRectF(78, 72, 34, 44), 10, 10);
        p.setBrush(QColor(0xAD, 0x8A, 0x2A));
        p.drawRect(QRectF(78, 62, 34, 8));
    } else if (code == QLatin1String("fa")) {
        stripesH(p, {QColor(0x23, 0x9F, 0x40), white, QColor(0xDA, 0x00, 0x00)});
        // Emblem in red at the centre (simplified).
        p.setPen(QPen(QColor(0xDA, 0x00, 0x00), 4));
        p.setBrush(Qt::NoBrush);
        // drawArc takes sixteenths of a degree, counter-clockwise from three o'clock, so this arc
        // runs from 200 to 340 degrees through the bottom of the box.
        p.drawArc(QRectF(132, 78, 36, 44), 200 * 16, 140 * 16);
        p.drawArc(QRectF(132, 78, 36, 44), -20 * 16, -140 * 16 + 280 * 16);
        p.drawLine(QPointF(150, 76), QPointF(150, 124));
    } else if (code == QLatin1String("fr")) {
        stripesV(p, {QColor(0x00, 0x23, 0x95), white, QColor(0xED, 0x29, 0x39)});
    } else if (code == QLatin1String("hi")) {
        stripesH(p, {QColor(0xFF, 0x99, 0x33), white, QColor(0x13, 0x88, 0x08)});
        chakra(p, QPointF(W / 2, H / 2), 28);
    } else if (code == QLatin1String("id")) {
        stripesH(p, {QColor(0xCE, 0x11, 0x26), white});
    } else if (code == QLatin1String("nl")) {
        stripesH(p, {QColor(0xAE, 0x1C, 0x28), white, QColor(0x21, 0x46, 0x8B)});
    } else if (code == QLatin1String("pt")) {
        p.fillRect(QRectF(0, 0, W, H), QColor(0xDA, 0x29, 0x1C));
        p.fillRect(QRectF(0, 0, W * 0.4, H), QColor(0x04, 0x6A, 0x38));
        // Armillary sphere and shield, simplified.
        const QPointF c(W * 0.4, H / 2);
        p.setPen(QPen(QColor(0xFF, 0xE9, 0x00), 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 38, 38);
        p.drawLine(QPointF(c.x() - 38, c.y()), QPointF(c.x() + 38, c.y()));
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        // Drawn after the ring and its line, so the shield hides the middle of the line from x 102
        // to 138.
        p.drawRoundedRect(QRectF(c.x() - 18, c.y() - 22, 36, 44), 12, 12);
        p.setBrush(QColor(0x00, 0x3A, 0x99));
        p.drawRect(QRectF(c.x() - 5, c.y() - 12, 10, 24));
    } else if (code == QLatin1String("ru")) {
        stripesH(p, {white, QColor(0x00, 0x39, 0xA6), QColor(0xD5, 0x2B, 0x1E)});
    } else if (code == QLatin1String("ms")) {
        const QColor red(0xCC, 0x00, 0x01);
        // Even rows are red and odd ones white, so the top row is red and the bottom one white.
        for (int i = 0; i < 14; ++i)
            p.fillRect(QRectF(0, i * H / 14, W, H / 14 + 0.5), i % 2 ? white : red);
        // Eight of the fourteen rows high, so the canton's lower edge meets a stripe boundary at
        // 114.29. The emblem's y of H * 4 / 14 is half of that.
        p.fillRect(QRectF(0, 0, W / 2, H * 8 / 14), QColor(0x01, 0x00, 0x66));
        crescentStar(p, QPointF(58, H * 4 / 14), 34, QColor(0xFF, 0xCC, 0x00), 14, 0.62, 1.25);
    }
    // A hairline edge so white fields stay visible on white pages.
    p.setPen(QPen(QColor(0, 0, 0, 40), 2));
    // Without this the brush left by the last emblem would fill the rectangle and cover the flag.
    // The inset of 1 keeps the 2 wide stroke wholly inside the field.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, W - 2, H - 2));
}

// Initialising this constant runs the registration at program start. The painters run later, so
// each one holds its own copy of the code. A new language needs both an entry in this list and a
// branch in paintFlag.
const bool registered = [] {
    for (const char* code : {"en", "tr", "ar", "az", "bg", "bn", "de", "es", "fa", "fr", "hi", "id", "nl", "pt", "ru", "ms"}) {
        const QString c = QString::fromLatin1(code);
        AssetCatalog::add(QStringLiteral("asset/image/flags/") + c + QStringLiteral(".png"), QSize(300, 200),
                          [c](QPainter& p, const QSizeF& s) {
                              fitBox(p, s, W, H);
                              paintFlag(p, c);
                          });
    }
    return true;
}();

} // namespace
} // namespace zenvoro
