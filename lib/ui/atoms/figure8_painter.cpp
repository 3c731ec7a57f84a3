/*
 * Draws a figure-eight track and a small upright device shape travelling along it. curvePoint
 * gives both the track and the position, so the shape stays on the line. The setters only store
 * and emit changed, which the constructor ties to a repaint; a new property that affects the
 * drawing must emit it too. tint produces the weaker shades.
 */
#include "lib/ui/atoms/figure8_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zenvoro {

Figure8Painter::Figure8Painter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &Figure8Painter::changed, this, [this] { update(); });
}

void Figure8Painter::setT(double t)
{
    if (t != _t) {
        _t = t;
        emit changed();
    }
}

void Figure8Painter::setColor(const QColor& c)
{
    if (c != _color) {
        _color = c;
        emit changed();
    }
}

void Figure8Painter::setBaseColor(const QColor& c)
{
    if (c != _base) {
        _base = c;
        emit changed();
    }
}

QPointF Figure8Painter::curvePoint(double s, double w, double h)
{
    // Passes the centre at s = 0 and s = pi, where the loops cross. sin * cos peaks at 0.5, so the
    // curve spans 0.36 w to each side but 0.2 h up and down.
    return {w / 2 + 0.36 * w * std::sin(s), h / 2 + 0.4 * h * std::sin(s) * std::cos(s)};
}

QColor Figure8Painter::tint(const QColor& c, double opacity, const QColor& base)
{
    // Without a visible base the shade is translucent; with one it is an opaque blend that ignores
    // c's own alpha. For example, 0.22 of red 1.0 over 0.0 gives 0.22.
    if (!base.isValid() || base.alpha() == 0) {
        QColor out = c;
        out.setAlphaF(float(opacity * c.alphaF()));
        return out;
    }
    auto mix = [opacity](double over, double under) { return under + (over - under) * opacity; };
    return QColor::fromRgbF(float(mix(c.redF(), base.redF())), float(mix(c.greenF(), base.greenF())),
                            float(mix(c.blueF(), base.blueF())));
}

void Figure8Painter::paint(QPainter* p)
{
    const double w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath curve;
    // Runs to 120 inclusive, so the last point meets the first and the track closes.
    for (int i = 0; i <= 120; ++i) {
        const QPointF pt = curvePoint(i / 120.0 * 2 * M_PI, w, h);
        if (i == 0)
            curve.moveTo(pt);
        else
            curve.lineTo(pt);
    }
    p->setPen(QPen(tint(_color, 0.22, _base), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawPath(curve);

    // One unit of t is a full lap: 0 and 1 give the same place, and 0.25 the right-hand end.
    const double s = 2 * M_PI * _t;
    const QPointF at = curvePoint(s, w, h);
    const QPointF ahead = curvePoint(s + 0.08, w, h);
    // The direction comes from a point slightly ahead. The shape is drawn with its top towards
    // negative y, so a quarter turn is added to make the top lead: moving right gives 0 + 90
    // degrees.
    const double angle = std::atan2(ahead.y() - at.y(), ahead.x() - at.x()) + M_PI / 2;
    p->save();
    p->translate(at);
    p->rotate(angle * 180 / M_PI);
    p->setPen(Qt::NoPen);
    p->setBrush(tint(_color, 0.18, _base));
    // From here on coordinates are relative to the travelling point and in fixed units, so the
    // shape does not grow with the item.
    p->drawEllipse(QPointF(0, 0), 26, 26);
    const QColor body(0xFF12303A);
    p->setBrush(body);
    p->setPen(QPen(_color, 2.5));
    p->drawRoundedRect(QRectF(-13, -22, 26, 44), 6, 6);
    p->setPen(Qt::NoPen);
    // Blended against the body colour, not the base, because this panel lies on the body.
    p->setBrush(tint(_color, 0.55, body));
    p->drawRoundedRect(QRectF(-8.5, -16, 17, 32), 3, 3);
    p->restore();
}

} // namespace zenvoro
