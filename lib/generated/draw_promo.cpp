// The built-in banner card picture and the pictures of the sun-shadow
// (istiwa) guide, card and poster.
#include "lib/generated/asset_catalog.h"
#include "lib/generated/draw_kit.h"

namespace zenvoro {
using namespace draw;

namespace {
// A tile of interlaced eight-pointed stars.
void starLattice(QPainter& p, const QRectF& r, qreal step, const QColor& line)
{
    // The clip, pen and brush set here are undone by the restore at the end, so the caller can go
    // on painting with its own state.
    p.save();
    p.setClipRect(r);
    // The line is 3% of the step but at least 1 unit wide: a step of 120 gives 3.6, and steps
    // below about 33 get the minimum.
    p.setPen(QPen(line, std::max(1.0, step * 0.03)));
    p.setBrush(Qt::NoBrush);
    // Both loops run up to one step past the far edges, so stars centred on the border are drawn
    // too and the clip cuts them. A width of 480 with step 120 gives columns at 0, 120, 240, 360
    // and 480. The step must be above zero, or the loops would not end.
    for (qreal y = r.top(); y < r.bottom() + step; y += step)
        for (qreal x = r.left(); x < r.right() + step; x += step) {
            p.drawPath(octagram(QPointF(x, y), step * 0.42));
            p.drawEllipse(QPointF(x + step / 2, y + step / 2), step * 0.12, step * 0.12);
        }
    p.restore();
}

// The sun high over the Kaaba, a stick casting no shadow beside it.
void zenithScene(QPainter& p, const QRectF& r, bool dark)
{
    // Nearly all positions are fractions of the rectangle, so the same scene fits both the wide
    // guide and the tall poster.
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, dark ? QColor(0x1A, 0x2A, 0x3A) : QColor(0x9F, 0xD4, 0xF5));
    sky.setColorAt(1, dark ? QColor(0x3A, 0x4A, 0x3E) : QColor(0xFF, 0xF1, 0xD6));
    p.fillRect(r, sky);
    const QPointF sun(r.center().x(), r.top() + r.height() * 0.2);
    // The glow's gradient and its ellipse share one radius, so the colour has faded to nothing at
    // the edge and no rim shows.
    QRadialGradient glow(sun, r.height() * 0.3);
    glow.setColorAt(0, QColor(0xFF, 0xE3, 0x8A, 220));
    glow.setColorAt(1, QColor(0xFF, 0xE3, 0x8A, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sun, r.height() * 0.3, r.height() * 0.3);
    p.setBrush(QColor(0xFF, 0xC9, 0x4A));
    p.drawEllipse(sun, r.height() * 0.07, r.height() * 0.07);
    // Ground.
    const qreal ground = r.top() + r.height() * 0.72;
    p.setBrush(dark ? QColor(0x3B, 0x33, 0x28) : QColor(0xE8, 0xD3, 0xA8));
    p.drawRect(QRectF(r.left(), ground, r.width(), r.bottom() - ground));
    // Kaaba and a vertical stick with only a dot of shadow.
    const qreal k = r.height() * 0.26;
    // The cube's box starts 0.85 k above the ground line and is k high, so its lowest 15% stands
    // in front of the ground. At a height of 600, k is 156, the ground is at 432 and the box runs
    // from about 299 to 455.
    kaabaCube(p, QRectF(r.center().x() - k * 0.6, ground - k * 0.85, k * 1.2, k));
    const qreal sx = r.left() + r.width() * 0.2;
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(QPointF(sx, ground + 6), 14, 4);
    p.setBrush(palette::goldDeep);
    p.drawRect(QRectF(sx - 3, ground - r.height() * 0.22, 6, r.height() * 0.22));
    p.setPen(QPen(QColor(0xFF, 0xC9, 0x4A, 150), 3, Qt::DashLine));
    // The dashed ray ends at the top of the stick, so its end point repeats the stick's height
    // factor of 0.22; change both together.
    p.drawLine(sun, QPointF(sx, ground - r.height() * 0.22));
}
} // namespace

ZENVORO_ASSET(drawBannerEn, "asset/image/banner_en.png", QSize(1200, 480))
{
    fitBox(p, size, 1200, 480);
    QLinearGradient bg(QPointF(0, 0), QPointF(1200, 480));
    bg.setColorAt(0, palette::accentDeep);
    bg.setColorAt(1, palette::accent);
    p.fillRect(QRectF(0, 0, 1200, 480), bg);
    starLattice(p, QRectF(0, 0, 1200, 480), 120, QColor(255, 255, 255, 28));
    // Compass ring with the Kaaba.
    p.setPen(QPen(palette::gold, 10));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(960, 240), 170, 170);
    p.setPen(QPen(QColor(255, 255, 255, 160), 4));
    // One tick every 10 degrees, starting at radius 150. When i is 0, 9, 18 or 27 the tick runs in
    // to 124 instead of 138, which marks the four quarter turns.
    for (int i = 0; i < 36; ++i)
        p.drawLine(polar(QPointF(960, 240), 150, i * 10.0), polar(QPointF(960, 240), i % 9 ? 138 : 124, i * 10.0));
    // The box is centred on the ring: 890 + 70 = 960 and 180 + 60 = 240.
    kaabaCube(p, QRectF(890, 180, 140, 120));
    p.setPen(Qt::white);
    p.setFont(font(64, 800));
    p.drawText(QRectF(70, 110, 700, 90), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Find your Qibla"));
    p.setFont(font(36, 500));
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRectF(70, 200, 700, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("anywhere, in a glance"));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::gold);
    // A corner radius of 38 is half the height of 76, which rounds the ends into a pill. The label
    // below uses the same rectangle to stay centred in it.
    p.drawRoundedRect(QRectF(70, 300, 260, 76), 38, 38);
    p.setPen(palette::ink);
    p.setFont(font(32, 700));
    p.drawText(QRectF(70, 300, 260, 76), Qt::AlignCenter, QStringLiteral("Open"));
}

ZENVORO_ASSET(drawIstiwaGuide, "asset/image/istiwa_guide_illustration.png", QSize(900, 600))
{
    fitBox(p, size, 900, 600);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 900, 600), 40, 40);
    // Must be set before the scene, which fills its whole rectangle; the clip leaves the corners
    // unpainted.
    p.setClipPath(clip);
    zenithScene(p, QRectF(0, 0, 900, 600), false);
}

ZENVORO_ASSET(drawIstiwaPattern, "asset/image/istiwa_card_pattern.png", QSize(480, 480))
{
    fitBox(p, size, 480, 480);
    starLattice(p, QRectF(0, 0, 480, 480), 120, QColor(0x4E, 0x9F, 0x75, 70));
    // Moved by half a step both ways, so the stars of this lattice fall on the small circles of
    // the first one.
    starLattice(p, QRectF(0, 0, 480, 480).translated(60, 60), 120, QColor(0xE8, 0xC5, 0x6A, 60));
}

ZENVORO_ASSET(drawIstiwaAvatar, "asset/image/istiwa_card_avatar.png", QSize(200, 200))
{
    fitSquare(p, size, 200);
    QLinearGradient g(QPointF(0, 0), QPointF(200, 200));
    g.setColorAt(0, palette::accentLight);
    g.setColorAt(1, palette::accentDeep);
    p.setPen(QPen(Qt::white, 6));
    p.setBrush(g);
    p.drawEllipse(QPointF(100, 100), 94, 94);
    QPainterPath clip;
    // Radius 91 is the inner edge of the white ring (94 less half its 6-unit pen). The shoulders'
    // ellipse reaches down to 246, so without this clip it would paint over the ring.
    clip.addEllipse(QPointF(100, 100), 91, 91);
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::cream);
    p.drawEllipse(QPointF(100, 80), 34, 34);
    p.drawEllipse(QPointF(100, 190), 66, 56);
}

ZENVORO_ASSET(drawIstiwaShareFallback, "asset/image/istiwa_share_fallback.png", QSize(1080, 1350))
{
    // Stands in for the verification photo under the card's own texts, so it
    // carries no text of its own.
    fitBox(p, size, 1080, 1350);
    zenithScene(p, QRectF(0, 0, 1080, 1350), true);
}

} // namespace zenvoro
