#pragma once
// Shared palette and small drawing helpers of the code-drawn images, so every
// picture of the app speaks the same visual language: accent green, boot
// green, dark ink and gold.
#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <algorithm>

namespace zenvoro::draw {

namespace palette {
inline const QColor accent{0x4E, 0x9F, 0x75};
inline const QColor accentLight{0x65, 0xCC, 0x96};
inline const QColor accentDeep{0x2E, 0x6B, 0x4E};
inline const QColor ink{0x1F, 0x2A, 0x24};
inline const QColor gold{0xE8, 0xC5, 0x6A};
inline const QColor goldDeep{0xB8, 0x8A, 0x3A};
inline const QColor cream{0xF6, 0xF1, 0xE4};
inline const QColor qiblaBlue{0x33, 0x69, 0xD1};
inline const QColor kaabaBlack{0x16, 0x18, 0x1B};
} // namespace palette

// Maps a square design box of `unit` x `unit` onto the centre of `size`.
inline void fitSquare(QPainter& p, const QSizeF& size, qreal unit)
{
    const qreal s = std::min(size.width(), size.height());
    p.translate((size.width() - s) / 2, (size.height() - s) / 2);
    p.scale(s / unit, s / unit);
}

// Maps a w x h design box onto `size` (stretching to fill it).
inline void fitBox(QPainter& p, const QSizeF& size, qreal w, qreal h) { p.scale(size.width() / w, size.height() / h); }

inline QFont font(qreal pixelSize, int weight = 600, const char* family = "Noto Sans")
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// A regular star with `points` tips.
inline QPainterPath star(QPointF c, qreal outer, qreal inner, int points, qreal rotationDeg = -90)
{
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const qreal r = (i % 2) ? inner : outer;
        const qreal a = qDegreesToRadians(rotationDeg + i * 180.0 / points);
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// The eight-pointed star of two overlapping squares (Rub el Hizb).
inline QPainterPath octagram(QPointF c, qreal r)
{
    QPainterPath a, b;
    const qreal h = r / std::sqrt(2.0);
    a.addRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h));
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(45);
    t.translate(-c.x(), -c.y());
    b = t.map(a);
    return a.united(b);
}

inline QPointF polar(QPointF c, qreal r, qreal deg)
{
    const qreal a = qDegreesToRadians(deg - 90);
    return {c.x() + r * std::cos(a), c.y() + r * std::sin(a)};
}

// A crescent opening to the right, inside a circle of radius r.
inline QPainterPath crescent(QPointF c, qreal r, qreal cut = 0.78, qreal shift = 0.36)
{
    QPainterPath outer, inner;
    outer.addEllipse(c, r, r);
    inner.addEllipse(QPointF(c.x() + r * shift, c.y() - r * 0.06), r * cut, r * cut);
    return outer.subtracted(inner);
}

// The Kaaba seen from the front: black cube, gold band, gold door.
inline void kaabaFront(QPainter& p, const QRectF& r)
{
    p.save();
    p.setPen(Qt::NoPen);
    QLinearGradient body(r.topLeft(), r.bottomRight());
    body.setColorAt(0, QColor(0x2A, 0x2D, 0x31));
    body.setColorAt(1, palette::kaabaBlack);
    p.setBrush(body);
    p.drawRoundedRect(r, r.width() * 0.05, r.width() * 0.05);
    const qreal bandY = r.top() + r.height() * 0.2;
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, palette::goldDeep);
    g.setColorAt(0.5, palette::gold);
    g.setColorAt(1, palette::goldDeep);
    p.setBrush(g);
    p.drawRect(QRectF(r.left(), bandY, r.width(), r.height() * 0.11));
    // Calligraphy hint on the band: a row of tiny darker dashes.
    p.setBrush(QColor(0x7A, 0x5A, 0x1E, 160));
    const int n = 7;
    for (int i = 0; i < n; ++i) {
        const qreal x = r.left() + r.width() * (0.08 + i * 0.84 / n);
        p.drawRect(QRectF(x, bandY + r.height() * 0.035, r.width() * 0.07, r.height() * 0.035));
    }
    // Door, right of centre, raised from the ground.
    p.setBrush(g);
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.58, r.top() + r.height() * 0.42, r.width() * 0.22,
                             r.height() * 0.4),
                      r.width() * 0.02, r.width() * 0.02);
    p.setBrush(QColor(0x7A, 0x5A, 0x1E));
    p.drawRect(QRectF(r.left() + r.width() * 0.685, r.top() + r.height() * 0.45, r.width() * 0.01, r.height() * 0.34));
    p.restore();
}

// The Kaaba in a three-quarter view, filling r (a little wider than high).
inline void kaabaCube(QPainter& p, const QRectF& r)
{
    p.save();
    p.setPen(Qt::NoPen);
    const qreal w = r.width(), h = r.height();
    const qreal topH = h * 0.16, frontW = w * 0.62;
    const QPointF a(r.left(), r.top() + topH);              // front top-left
    const QPointF b(r.left() + frontW, r.top() + topH * 1.4); // front top-right (nearer corner lower)
    const QPointF c(r.right(), r.top() + topH * 0.4);         // side top-right
    const QPointF d(r.left() + w * 0.38, r.top());           // back top-left
    const qreal bottom = r.bottom();
    QPainterPath top;
    top.moveTo(a);
    top.lineTo(d);
    top.lineTo(c);
    top.lineTo(b);
    top.closeSubpath();
    QPainterPath front;
    front.moveTo(a);
    front.lineTo(b);
    front.lineTo(b.x(), bottom);
    front.lineTo(a.x(), bottom - h * 0.05);
    front.closeSubpath();
    QPainterPath side;
    side.moveTo(b);
    side.lineTo(c);
    side.lineTo(c.x(), bottom - h * 0.1);
    side.lineTo(b.x(), bottom);
    side.closeSubpath();
    p.setBrush(QColor(0x3A, 0x3E, 0x44));
    p.drawPath(top);
    p.setBrush(QColor(0x22, 0x25, 0x29));
    p.drawPath(front);
    p.setBrush(palette::kaabaBlack);
    p.drawPath(side);
    // Gold band across both faces.
    auto band = [&](QPointF l, QPointF rr, qreal lb, qreal rb) {
        QPainterPath bp;
        const qreal t = h * 0.18, th = h * 0.09;
        const qreal ly = l.y() + (lb - l.y()) * 0 + t, ry = rr.y() + t;
        bp.moveTo(l.x(), ly);
        bp.lineTo(rr.x(), ry);
        bp.lineTo(rr.x(), ry + th);
        bp.lineTo(l.x(), ly + th);
        bp.closeSubpath();
        Q_UNUSED(rb)
        return bp;
    };
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, palette::gold);
    g.setColorAt(1, palette::goldDeep);
    p.setBrush(g);
    p.drawPath(band(a, b, bottom, bottom));
    p.setBrush(palette::goldDeep);
    p.drawPath(band(b, c, bottom, bottom));
    // Door on the front face.
    p.setBrush(g);
    const qreal doorX = a.x() + frontW * 0.6;
    const qreal doorTop = a.y() + (b.y() - a.y()) * 0.6 + h * 0.36;
    p.drawRect(QRectF(doorX, doorTop, frontW * 0.2, bottom - doorTop - h * 0.1));
    p.restore();
}

// A mosque silhouette (dome, two minarets, crescent finial) in a w x h box.
inline QPainterPath mosqueGlyph(const QRectF& r)
{
    const qreal w = r.width(), h = r.height();
    const qreal x = r.left(), y = r.top();
    QPainterPath path;
    // Base hall.
    path.addRect(QRectF(x + w * 0.2, y + h * 0.55, w * 0.6, h * 0.45));
    // Onion dome.
    QPainterPath dome;
    const QPointF dc(x + w * 0.5, y + h * 0.56);
    dome.moveTo(x + w * 0.24, dc.y());
    dome.cubicTo(x + w * 0.22, y + h * 0.36, x + w * 0.44, y + h * 0.3, x + w * 0.5, y + h * 0.16);
    dome.cubicTo(x + w * 0.56, y + h * 0.3, x + w * 0.78, y + h * 0.36, x + w * 0.76, dc.y());
    dome.closeSubpath();
    path = path.united(dome);
    // Finial.
    path.addRect(QRectF(x + w * 0.49, y + h * 0.08, w * 0.02, h * 0.1));
    path = path.united(crescent(QPointF(x + w * 0.5, y + h * 0.06), w * 0.045, 0.8, 0.4));
    // Minarets.
    for (qreal mx : {x + w * 0.04, x + w * 0.84}) {
        QPainterPath m;
        m.addRect(QRectF(mx, y + h * 0.3, w * 0.12, h * 0.7));
        m.addRect(QRectF(mx - w * 0.02, y + h * 0.42, w * 0.16, h * 0.04));
        QPainterPath cap;
        cap.moveTo(mx - w * 0.005, y + h * 0.3);
        cap.lineTo(mx + w * 0.06, y + h * 0.12);
        cap.lineTo(mx + w * 0.125, y + h * 0.3);
        cap.closeSubpath();
        path = path.united(m).united(cap);
    }
    // Arched door cut out.
    QPainterPath door;
    door.moveTo(x + w * 0.43, y + h);
    door.lineTo(x + w * 0.43, y + h * 0.8);
    door.quadTo(x + w * 0.5, y + h * 0.66, x + w * 0.57, y + h * 0.8);
    door.lineTo(x + w * 0.57, y + h);
    door.closeSubpath();
    return path.subtracted(door);
}

// A soft round shadow under a shape.
inline void softShadow(QPainter& p, QPointF c, qreal rx, qreal ry, int alpha = 70)
{
    QRadialGradient g(c, std::max(rx, ry));
    g.setColorAt(0, QColor(0, 0, 0, alpha));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.translate(c);
    p.scale(1, ry / std::max(rx, ry));
    p.translate(-c);
    p.drawEllipse(c, std::max(rx, ry), std::max(rx, ry));
    p.restore();
}

} // namespace zenvoro::draw
