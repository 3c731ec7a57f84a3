/*
 * Draws the sun-shadow guide and offers it to QML as an item. geometry() turns the item's size and
 * the shadow angle into points, _dashed() and _arrowHead() build shapes, and paint() lays them
 * down from the base dot to the hold ring. The item keeps its drawing state in one painter value:
 * each setter edits a copy and hands it to _apply(), which repaints and notifies only if something
 * differs.
 */
#include "lib/ui/organisms/ar/istiwa_ghost_guide_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace zenvoro {

namespace {
constexpr double kPi = 3.14159265358979323846;

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}
} // namespace

IstiwaGhostGuidePainter::Geometry IstiwaGhostGuidePainter::geometry(const QSizeF& size, double shadowDeg)
{
    const double w = size.width(), h = size.height();
    const double s = shadowDeg * kPi / 180.0;
    // Screen y grows downwards, so -cos makes 0 degrees point up and positive angles turn
    // clockwise: 90 gives (1, 0), to the right.
    const QPointF u(std::sin(s), -std::cos(s));
    Geometry g;
    g.base = QPointF(0.5 * w, 0.58 * h);
    // Lengths follow the height alone. At 400 x 800 the base is (200, 464), the stick's top (200,
    // 368) and the tip for 0 degrees (200, 288).
    g.shadowTip = g.base + 0.22 * h * u;
    g.stickTop = g.base + QPointF(0, -0.12 * h);
    g.arrowHead = _arrowHead(g.shadowTip, u);
    return g;
}

QList<QLineF> IstiwaGhostGuidePainter::_dashed(QPointF p, QPointF q, double dash, double gap)
{
    QList<QLineF> out;
    const double length = std::hypot(q.x() - p.x(), q.y() - p.y());
    // Rules out a division by zero length and a step that never advances the loop.
    if (!(length > 0) || !(dash > 0) || gap < 0)
        return out;
    const QPointF v = (q - p) / length;
    // The last dash is cut at q: length 20 with dash 9 and gap 7 gives 0-9 and 16-20.
    for (double t = 0; t < length; t += dash + gap)
        out.append(QLineF(p + t * v, p + std::min(t + dash, length) * v));
    return out;
}

QPolygonF IstiwaGhostGuidePainter::_arrowHead(QPointF tip, QPointF u)
{
    const QPointF baseCentre = tip - 11.0 * u;
    // The direction turned by a quarter; for a tip at (0, 0) pointing up, the rear corners are
    // (6.05, 11) and (-6.05, 11).
    const QPointF across(-u.y(), u.x());
    const double half = 0.55 * 11.0;
    return QPolygonF({tip, baseCentre + half * across, baseCentre - half * across});
}

void IstiwaGhostGuidePainter::paint(QPainter& p, const QSizeF& size) const
{
    if (size.isEmpty())
        return;
    const QColor c = QColor::fromRgba(ready ? kReady : kNotReady);
    const Geometry g = geometry(size, shadowDeg);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(c, 0.9));
    p.drawEllipse(g.base, 5, 5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(Qt::black, 0.4), 1.5));
    p.drawEllipse(g.base, 5, 5);

    p.setPen(QPen(withOpacity(c, 0.55), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(_dashed(g.base, g.stickTop, 7, 6));
    p.setPen(QPen(withOpacity(c, 0.35 + 0.35 * pulse), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(_dashed(g.base, g.shadowTip, 9, 7));

    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(c, 0.6 + 0.3 * pulse));
    p.drawPolygon(g.arrowHead);

    if (holdProgress > 0) {
        const QRectF ring(g.base.x() - 30, g.base.y() - 30, 60, 60);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withOpacity(Qt::white, 0.22), 4));
        p.drawEllipse(ring);
        // Keeps the arc within one turn; 0.25 gives a span of -1440, a quarter clockwise from
        // twelve o'clock.
        const double progress = std::clamp(holdProgress, 0.0, 1.0);
        const QColor arc = QColor::fromRgba(progress >= 1 ? kReady : kNotReady);
        p.setPen(QPen(withOpacity(arc, 0.95), 4, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise from three o'clock in 1/16 degree.
        p.drawArc(ring, 90 * 16, -int(std::lround(progress * 360 * 16)));
    }
    p.restore();
}

IstiwaGhostGuide::IstiwaGhostGuide(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void IstiwaGhostGuide::_apply(const IstiwaGhostGuidePainter& next)
{
    if (!next.shouldRepaint(_painter))
        return;
    // Stored before changed(), so handlers read the new value.
    _painter = next;
    update();
    emit changed();
}

void IstiwaGhostGuide::setShadowDeg(double v)
{
    auto n = _painter;
    n.shadowDeg = v;
    _apply(n);
}
void IstiwaGhostGuide::setReady(bool v)
{
    auto n = _painter;
    n.ready = v;
    _apply(n);
}
void IstiwaGhostGuide::setPulse(double v)
{
    auto n = _painter;
    n.pulse = v;
    _apply(n);
}
void IstiwaGhostGuide::setHoldProgress(double v)
{
    auto n = _painter;
    n.holdProgress = v;
    _apply(n);
}

} // namespace zenvoro
