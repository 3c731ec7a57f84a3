/*
 * Places the prayer mat as four screen corners and then paints its ornament through them. The
 * placement functions turn the view size, the angle and the bottom reserve into a MatCorners, and
 * nearly every ornament asks MatCorners::at for its points, so a new placement needs no new
 * drawing code. paint and paintFlat both end in _paintMatFromCorners, which fixes the order of the
 * layers. Two of those layers, body and outlines, can come from a SeccadeStillLayer, whose
 * pictures stay right only while its key covers every input that the two paint methods read.
 */
#include "lib/ui/organisms/ar/ar_seccade_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace zenvoro {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Replaces the colour's alpha instead of multiplying it, so a translucent palette colour loses its
// own alpha here. The clamp lets callers add up opacities from the pulse without leaving the range
// setAlphaF takes.
QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// Flat caps end open lines exactly at their end points; Qt's default square cap would lengthen the
// lamp's chain and the branches by half the pen width.
QPen strokePen(const QColor& c, double width, Qt::PenJoinStyle join = Qt::MiterJoin)
{
    QPen pen(c, width);
    pen.setJoinStyle(join);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QPainterPath diamond(const QPointF& c, double s)
{
    QPainterPath path;
    path.moveTo(c.x(), c.y() - s);
    path.lineTo(c.x() + s, c.y());
    path.lineTo(c.x(), c.y() + s);
    path.lineTo(c.x() - s, c.y());
    path.closeSubpath();
    return path;
}

// An n-pointed star flattened vertically by 0.72, vertex 0 pointing up.
QPainterPath star(const QPointF& c, int n, double R, double k)
{
    QPainterPath path;
    for (int i = 0; i < 2 * n; ++i) {
        // Even steps lie on the outer radius, odd ones on the inner radius k * R. With n = 8 there
        // are 16 vertices, 22.5 degrees apart; R = 10 and k = 0.42 alternate between radii 10 and
        // 4.2.
        const double r = i % 2 == 0 ? R : k * R;
        const double a = i * kPi / n - kPi / 2;
        const QPointF pt(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r * 0.72);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Two mirrored curves between a top and a bottom point. A quadratic curve gets only halfway to its
// control point, so the leaf is s wide in all, not 2 * s, and 1.4 * s high.
QPainterPath leaf(const QPointF& c, double s)
{
    const double a = 0.7 * s;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - a);
    path.quadTo(QPointF(c.x() + s, c.y()), QPointF(c.x(), c.y() + a));
    path.quadTo(QPointF(c.x() - s, c.y()), QPointF(c.x(), c.y() - a));
    path.closeSubpath();
    return path;
}

// Two rings of eight petals around one centre, drawn with the pen and brush the caller has set.
// The y factors are about 0.72 of the x factors, the same flattening as in star; only the middle
// circle stays round.
void rosette(QPainter& p, const QPointF& c, double R)
{
    for (double r : {R, 0.6 * R}) {
        for (int j = 0; j < 8; ++j) {
            const double a = j * 2 * kPi / 8;
            const double b = a + kPi / 8;
            QPainterPath petal;
            petal.moveTo(c);
            petal.quadTo(c + QPointF(std::cos(b) * 0.4 * r, std::sin(b) * 0.29 * r),
                          c + QPointF(std::cos(a) * r, std::sin(a) * 0.72 * r));
            // The control point is exactly half of the tip's offset, so this side of the petal is
            // a straight line back to the centre and only the first side bulges.
            petal.quadTo(c + QPointF(std::cos(a) * 0.5 * r, std::sin(a) * 0.36 * r), c);
            p.drawPath(petal);
        }
    }
    p.drawEllipse(c, 0.16 * R, 0.16 * R);
}

} // namespace

// Interpolates along the far and near edges first, then between the two points found. This is
// bilinear, not a true perspective projection: equal steps in v are equally far apart on the
// screen, so ornaments that should shrink with distance scale their own sizes by v.
QPointF MatCorners::at(double u, double v) const
{
    const QPointF f = farLeft + u * (farRight - farLeft);
    const QPointF n = nearLeft + u * (nearRight - nearLeft);
    return f + v * (n - f);
}

// The ornament's unit of length: star, rosette, leaf and lamp sizes are fractions of it, so they
// grow with the mat. It measures along the edge and so also holds for a tilted one.
double MatCorners::nearWidth() const
{
    const QPointF d = at(1, 1) - at(0, 1);
    return std::hypot(d.x(), d.y());
}

ArSeccadePainter::ArSeccadePainter(double relDeg, bool found, SeccadeMode mode, const SeccadePalette& palette,
                                   SeccadeMotifStyle motif, double pulse, double ripple, double bottomReservePx)
    : _relDeg(relDeg), _found(found), _mode(mode), _palette(palette), _motif(motif), _pulse(pulse), _ripple(ripple),
      _bottomReservePx(bottomReservePx)
{
}

// Palettes are compared by id alone, so a change of colours under the same id does not count as a
// change.
bool ArSeccadePainter::shouldRepaint(const ArSeccadePainter& old) const
{
    return !(old._relDeg == _relDeg && old._found == _found && old._mode == _mode && old._palette.id == _palette.id &&
             old._motif == _motif && old._ripple == _ripple && old._pulse == _pulse &&
             old._bottomReservePx == _bottomReservePx);
}

// --- placement ---------------------------------------------------------------

std::optional<MatCorners> ArSeccadePainter::groundedCorners(const QSizeF& size, double relDeg, double bottomReservePx)
{
    const double W = size.width();
    const double H = size.height();
    if (std::abs(relDeg) > kHideBeyondDeg)
        return std::nullopt;
    // A positive angle moves the mat right: 16 degrees on a 400 wide view give 16 * 0.01625 * 400
    // = 104. The clamp takes hold at about 30.8 degrees, so from there to 40 the mat stands still
    // with its centre on the view's edge.
    const double shift = std::clamp(relDeg * kShiftPerDeg * W, -0.5 * W, 0.5 * W);
    const double cx = 0.5 * W + shift;
    // A reserve puts the near edge right on top of the reserved strip; without one it sits at 0.73
    // of the height. For a height of 800 that is 584, with the far edge at 320.
    const double nearY = bottomReservePx > 0 ? H - bottomReservePx : 0.73 * H;
    const double farY = nearY - 0.33 * H;
    return MatCorners{{cx - 0.345 * W, nearY}, {cx + 0.345 * W, nearY}, {cx + 0.215 * W, farY}, {cx - 0.215 * W, farY}};
}

// Repeats the shift and near edge of groundedCorners; the two must change together or the shadow
// comes away from the mat. It has no angle limit of its own, so the caller checks the corners
// first. At 0.759 W it is wider than the near edge's 0.69 W and shows at both sides.
MatShadow ArSeccadePainter::groundedShadow(const QSizeF& size, double relDeg, double bottomReservePx)
{
    const double W = size.width();
    const double H = size.height();
    const double shift = std::clamp(relDeg * kShiftPerDeg * W, -0.5 * W, 0.5 * W);
    const double nearY = bottomReservePx > 0 ? H - bottomReservePx : 0.73 * H;
    return MatShadow{{0.5 * W + shift, nearY + 2}, 2.2 * 0.345 * W, 0.03 * H};
}

MatCorners ArSeccadePainter::dockedCorners(const QSizeF& size, double bottomReservePx)
{
    const double W = size.width();
    const double H = size.height();
    double nearY = 0.97 * H;
    // The reserve lifts the mat only when it is more than 3 percent of the height; a smaller one
    // already fits below 0.97 H.
    if (bottomReservePx > 0)
        nearY = std::min(0.97 * H, H - bottomReservePx);
    // The far edge stops at 0.14 H, so a reserve above 0.56 H makes the mat shorter instead of
    // pushing it further up. With H = 800 and a reserve of 100 the edges are at 700 and 460.
    const double farY = std::max(0.14 * H, nearY - 0.3 * H);
    return MatCorners{{0.5 * W - 0.36 * W, nearY}, {0.5 * W + 0.36 * W, nearY}, {0.5 * W + 0.17 * W, farY}, {0.5 * W - 0.17 * W, farY}};
}

MatCorners ArSeccadePainter::flatCorners(const QSizeF& size)
{
    const double W = size.width();
    const double H = size.height();
    // Taken from the shorter side so that the margin is equal all round: a 1000 by 1500 picture
    // gets 15 on every side.
    const double m = 0.015 * std::min(W, H);
    return MatCorners{{m, H - m}, {W - m, H - m}, {W - m, m}, {m, m}};
}

void ArSeccadePainter::paint(QPainter& p, const QSizeF& size, SeccadeStillLayer* still) const
{
    if (_mode == SeccadeMode::docked)
        _paintDocked(p, size, still);
    else
        _paintGrounded(p, size, still);
}

void ArSeccadePainter::_paintGrounded(QPainter& p, const QSizeF& size, SeccadeStillLayer* still) const
{
    // Beyond the angle limit nothing is painted, not even the shadow. Otherwise the shadow goes
    // first, so that the mat covers its upper part.
    const auto corners = groundedCorners(size, _relDeg, _bottomReservePx);
    if (!corners)
        return;
    const MatShadow shadow = groundedShadow(size, _relDeg, _bottomReservePx);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(Qt::black, 0.22));
    p.drawEllipse(shadow.center, shadow.width / 2, shadow.height / 2);
    p.restore();
    _paintMatFromCorners(p, *corners, size.width(), still);
}

void ArSeccadePainter::_paintDocked(QPainter& p, const QSizeF& size, SeccadeStillLayer* still) const
{
    _paintMatFromCorners(p, dockedCorners(size, _bottomReservePx), size.width(), still);
}

// Takes no still layer, so both parts are painted directly. The angle, the mode and the bottom
// reserve have no effect here, but found, pulse and ripple do.
void ArSeccadePainter::paintFlat(QPainter& p, const QSizeF& size) const
{
    _paintMatFromCorners(p, flatCorners(size), size.width());
}

// --- ornament -------------------------------------------------------------------

QColor ArSeccadePainter::shade(const QColor& c, double f)
{
    auto ch = [f](int v) { return int(std::lround(std::clamp(v * f, 0.0, 255.0))); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()), c.alpha());
}

QColor ArSeccadePainter::motifColor(const SeccadePalette& palette)
{
    return relativeLuminance(palette.base) > 0.5 ? palette.ink : palette.goldLight;
}

// The points must run around the outline, as in near left, near right, far right, far left; any
// crossed order would give a bow tie instead of a mat.
QPainterPath ArSeccadePainter::quad(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.lineTo(d);
    path.closeSubpath();
    return path;
}

MatCorners ArSeccadePainter::innerFrame(const MatCorners& c)
{
    return MatCorners{c.at(0.085, 0.93), c.at(0.915, 0.93), c.at(0.915, 0.07), c.at(0.085, 0.07)};
}

// The straight sides run from v = 0.88 to 0.5, then two mirrored curves meet in a tip at v = 0.1,
// towards the far edge. The control points go through at() too, so the arch leans and narrows with
// the mat.
QPainterPath ArSeccadePainter::mihrabPath(const MatCorners& c)
{
    QPainterPath path;
    path.moveTo(c.at(0.2, 0.88));
    path.lineTo(c.at(0.2, 0.5));
    path.cubicTo(c.at(0.2, 0.28), c.at(0.42, 0.115), c.at(0.5, 0.1));
    path.cubicTo(c.at(0.58, 0.115), c.at(0.8, 0.28), c.at(0.8, 0.5));
    path.lineTo(c.at(0.8, 0.88));
    path.closeSubpath();
    return path;
}

// Must not read the pulse, the ripple, the found state or W: the still layer's key for the body
// holds none of them, so a picture kept from an earlier frame would go on showing the old value.
void ArSeccadePainter::_paintBody(QPainter& p, const MatCorners& c) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor motif = motifColor(_palette);
    // 1. Body.
    const QPainterPath outer = quad(c.nearLeft, c.nearRight, c.farRight, c.farLeft);
    {
        QLinearGradient g((c.farLeft + c.farRight) / 2, (c.nearLeft + c.nearRight) / 2);
        g.setColorAt(0, shade(_palette.base, 0.92));
        g.setColorAt(0.46, _palette.mid);
        g.setColorAt(1, _palette.base);
        p.fillPath(outer, g);
    }
    // 2. Frame.
    const MatCorners in = innerFrame(c);
    const QPainterPath inner = quad(in.nearLeft, in.nearRight, in.farRight, in.farLeft);
    // Only the ring between the two quads is filled, which leaves the body's gradient visible
    // inside the frame.
    p.fillPath(outer.subtracted(inner), shade(_palette.base, 0.78));
    // 3. Border band.
    _paintBorderBand(p, c, motif);
    // 4. Mihrab arch.
    const QPainterPath arch = mihrabPath(c);
    p.fillPath(arch, withOpacity(shade(_palette.base, 1.12), 0.55));
    // 5. Motif field.
    if (_motif != SeccadeMotifStyle::sade) {
        // This inner save ends the arch clip and the fields' pen and brush before the chain is
        // drawn. Intersecting keeps whatever clip the host has set.
        p.save();
        p.setClipPath(arch, Qt::IntersectClip);
        if (_motif == SeccadeMotifStyle::girih)
            _girihField(p, c, motif);
        else
            _arabeskField(p, c, motif);
        p.restore();
    }
    // 6, first part: the lamp's chain.
    p.setPen(strokePen(withOpacity(_palette.gold, 0.8), std::max(1.0, 0.006 * c.nearWidth())));
    // The lower end is the point _paintLamp centres the flame on, so the two must move together.
    // The flame is painted later and covers the chain's end.
    p.drawLine(c.at(0.5, 0.12), c.at(0.5, 0.3));
    p.restore();
}

// Reads found and W besides the corners and palette, and the outlines' key holds both. Anything
// that changes from frame to frame belongs in _paintMatFromCorners instead.
void ArSeccadePainter::_paintOutlines(QPainter& p, const MatCorners& c, double W) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = _palette.accent;
    const MatCorners in = innerFrame(c);
    // 7. Arch outline.
    p.strokePath(mihrabPath(c), strokePen(_found ? accent : _palette.gold, std::max(1.6, 0.007 * W)));
    // 9. Inner outline.
    p.strokePath(quad(in.nearLeft, in.nearRight, in.farRight, in.farLeft),
                 strokePen(withOpacity(_found ? accent : _palette.goldLight, 0.85), std::max(1.2, 0.005 * W)));
    // 10. Outer outline.
    const QPainterPath outer = quad(c.nearLeft, c.nearRight, c.farRight, c.farLeft);
    p.strokePath(outer, strokePen(_found ? accent : _palette.gold, std::max(3.0, 0.014 * W)));
    // 11. The found mat's glow, a wide translucent stroke: it does not pulse,
    // so it is kept with the outlines (the mat's glow pulses otherwise).
    if (_found)
        p.strokePath(outer, strokePen(withOpacity(accent, 0.34), 0.05 * W, Qt::RoundJoin));
    p.restore();
}

void ArSeccadePainter::_paintMatFromCorners(QPainter& p, const MatCorners& c, double W, SeccadeStillLayer* still) const
{
    // A part is painted directly both when there is no still layer and when the layer declines the
    // painter's transform.
    if (!still || !still->draw(p, *this, c, W, SeccadeStillLayer::body))
        _paintBody(p, c);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = _palette.accent;
    const QPainterPath outer = quad(c.nearLeft, c.nearRight, c.farRight, c.farLeft);
    // 6. Lamp: its light and flame.
    _paintLamp(p, c);
    // 8. Found tint. It lies under the arch's outline too (in the found
    // colour, as the tint is), so that all three outlines are one picture.
    if (_found)
        p.fillPath(outer, withOpacity(accent, 0.05 + 0.1 * _pulse));
    // 7, 9, 10 (and the found mat's glow). Outlines.
    if (!still || !still->draw(p, *this, c, W, SeccadeStillLayer::outlines))
        _paintOutlines(p, c, W);
    // 11. Glow: a wide translucent stroke that pulses.
    if (!_found)
        p.strokePath(outer, strokePen(withOpacity(_palette.gold, 0.15 + 0.37 * _pulse), (0.05 + 0.035 * _pulse) * W, Qt::RoundJoin));
    // 12. Ripples.
    if (_found)
        _paintFoundRipples(p, outer, W);
    p.restore();
}

// Ten marks along each end and eight along each side, gathered in one path so that a single
// translucent stroke covers them and overlapping marks do not add up. Their sizes are fixed
// lengths, not fractions of the mat; the side marks grow from about 3.1 at the far end to 4.1 at
// the near end.
void ArSeccadePainter::_paintBorderBand(QPainter& p, const MatCorners& c, const QColor& motif) const
{
    QPainterPath marks;
    for (int i = 0; i <= 9; ++i) {
        const double u = i / 9.0 * 0.75 + 0.125;
        marks.addPath(diamond(c.at(u, 0.0875), 3.2));
        marks.addPath(diamond(c.at(u, 0.9125), 4.2));
    }
    for (int i = 0; i <= 7; ++i) {
        const double v = i / 7.0 * 0.79 + 0.105;
        const double s = 1.2 * v + 3;
        marks.addPath(diamond(c.at(0.105, v), s));
        marks.addPath(diamond(c.at(0.895, v), s));
    }
    p.strokePath(marks, strokePen(withOpacity(motif, 0.5), 1.2));
}

// Seven rows of five stars. Both radius and column spacing grow with v to suggest depth: the
// radius goes from 0.032 N in the far row to about 0.047 N in the near one. The near rows reach
// past the arch's sides (u about 0.16 against 0.2) and rely on the caller's clip.
void ArSeccadePainter::_girihField(QPainter& p, const MatCorners& c, const QColor& motif) const
{
    const double N = c.nearWidth();
    QPainterPath stars;
    for (int i = 0; i <= 6; ++i) {
        const double v = i / 6.0 * 0.66 + 0.2;
        const double R = 0.05 * N * (0.45 * v + 0.55);
        for (int j = 0; j <= 4; ++j) {
            const double u = 0.5 + (j - 2) * 0.14 * (0.7 * v + 0.6);
            stars.addPath(star(c.at(u, v), 8, R, 0.42));
        }
    }
    p.strokePath(stars, strokePen(withOpacity(motif, 0.74), std::max(1.3, 0.013 * N)));
    p.strokePath(star(c.at(0.5, 0.58), 12, 0.085 * N, 0.5), strokePen(withOpacity(motif, 0.92), std::max(1.5, 0.015 * N)));
}

void ArSeccadePainter::_arabeskField(QPainter& p, const MatCorners& c, const QColor& motif) const
{
    const double N = c.nearWidth();
    p.setPen(strokePen(withOpacity(motif, 0.74), std::max(1.3, 0.012 * N)));
    p.setBrush(Qt::NoBrush);
    rosette(p, c.at(0.5, 0.58), 0.12 * N);
    QPainterPath stem;
    stem.moveTo(c.at(0.5, 0.86));
    for (int i = 1; i <= 10; ++i)
        stem.lineTo(c.at(0.5, 0.86 - 0.07 * i));
    p.drawPath(stem);
    rosette(p, c.at(0.5, 0.2), 0.055 * N);
    // The sign mirrors everything about the stem. For s = 1 and v = 0.4 a branch runs from (0.55,
    // 0.4) to (0.8, 0.3), where its leaf sits; that is beyond the arch's curve, so the caller's
    // clip trims it.
    for (int s : {-1, 1}) {
        for (double v : {0.4, 0.56, 0.72}) {
            QPainterPath branch;
            branch.moveTo(c.at(0.5 + 0.05 * s, v));
            branch.quadTo(c.at(0.5 + 0.2 * s, v - 0.02), c.at(0.5 + 0.3 * s, v - 0.1));
            p.drawPath(branch);
            p.drawPath(leaf(c.at(0.5 + 0.3 * s, v - 0.1), 0.055 * N));
            p.drawPath(leaf(c.at(0.5 + 0.13 * s, v + 0.015), 0.038 * N));
        }
        p.drawPath(leaf(c.at(0.5 + 0.22 * s, 0.82), 0.06 * N));
    }
}

void ArSeccadePainter::_paintLamp(QPainter& p, const MatCorners& c) const
{
    const double N = c.nearWidth();
    const QPointF C = c.at(0.5, 0.3);
    // An unfound mat at pulse 0 has no halo at all. Otherwise the centre's opacity follows the
    // pulse, up to 0.16 + 0.22 + 0.18 = 0.56 for a found mat at pulse 1, and falls to 0 at the
    // circle's edge so that no rim shows.
    if (_pulse > 0 || _found) {
        const double radius = (_found ? 0.16 : 0.11) * N;
        QRadialGradient g(C, radius);
        g.setColorAt(0, withOpacity(_palette.accent, 0.16 + 0.22 * _pulse + (_found ? 0.18 : 0)));
        g.setColorAt(1, withOpacity(_palette.accent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(C, radius, radius);
    }
    const double d = 0.055 * N;
    QPainterPath flame;
    flame.moveTo(C.x(), C.y() - d);
    flame.quadTo(QPointF(C.x() + 1.1 * d, C.y() - 0.2 * d), QPointF(C.x() + 0.8 * d, C.y() + 0.9 * d));
    flame.lineTo(C.x() - 0.8 * d, C.y() + 0.9 * d);
    flame.quadTo(QPointF(C.x() - 1.1 * d, C.y() - 0.2 * d), QPointF(C.x(), C.y() - d));
    flame.closeSubpath();
    p.fillPath(flame, withOpacity(_palette.goldLight, 0.5 + 0.35 * _pulse));
    p.strokePath(flame, strokePen(_palette.gold, 1.4));
}

// Two rings half a cycle apart, clipped to the mat. Each fades to nothing as it reaches its
// largest radius, so its jump back to the centre is not seen.
void ArSeccadePainter::_paintFoundRipples(QPainter& p, const QPainterPath& outer, double W) const
{
    p.save();
    p.setClipPath(outer, Qt::IntersectClip);
    const QRectF box = outer.boundingRect();
    const QPointF centre = box.center();
    const double L = std::max(box.width(), box.height());
    for (int i = 0; i < 2; ++i) {
        // Only the fraction of the ripple counts: 0.75 gives phases 0.75 and 0.25. fmod keeps the
        // sign of its input, hence the correction for a negative ripple.
        double m = std::fmod(_ripple + 0.5 * i, 1.0);
        if (m < 0)
            m += 1;
        const double r = 0.62 * L * m;
        p.setPen(strokePen(withOpacity(_palette.accent, 0.5 * (1 - m)), std::max(2.0, 0.014 * W)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, r, r);
    }
    p.restore();
}

// --- still layer ------------------------------------------------------------------

bool SeccadeStillLayer::Key::operator==(const Key& o) const
{
    return sx == o.sx && sy == o.sy && W == o.W && corners.nearLeft == o.corners.nearLeft &&
           corners.nearRight == o.corners.nearRight && corners.farRight == o.corners.farRight &&
           corners.farLeft == o.corners.farLeft && paletteId == o.paletteId && motif == o.motif && found == o.found &&
           size == o.size;
}

bool SeccadeStillLayer::draw(QPainter& p, const ArSeccadePainter& painter, const MatCorners& c, double W, Part part)
{
    // Only a scale and a shift keep a picture in device pixels exact.
    const QTransform t = p.combinedTransform();
    // The picture is placed below by resetting the world transform, which leaves a window or
    // viewport mapping in force. Were there one, the picture would land in the wrong place, so
    // such painters are turned down as well.
    if (t.type() > QTransform::TxScale || t != p.worldTransform())
        return false;
    // The body stays inside the mat (the border band's marks reach at most
    // a pixel past an edge of a very small mat); the outer outline's mitred
    // corners reach out by up to twice its width, farther than the found
    // glow's round edge (half of 0.05 W).
    const QRectF bounds = t.map(ArSeccadePainter::quad(c.nearLeft, c.nearRight, c.farRight, c.farLeft)).boundingRect();
    // With W = 400 and a scale of 2, the outlines get 8 + ceil(2 * 5.6 * 2) = 31 pixels on each
    // side, the body just 8.
    const int margin = 8 + (part == outlines ? int(std::ceil(2 * std::max(3.0, 0.014 * W) * std::max(std::abs(t.m11()), std::abs(t.m22())))) : 0);
    // Floor, not a plain cast, since a mat partly off the left or top has negative coordinates and
    // a cast would round those inwards.
    const QPoint origin(int(std::floor(bounds.left())) - margin, int(std::floor(bounds.top())) - margin);
    const QSize size(int(std::ceil(bounds.right())) + margin - origin.x(), int(std::ceil(bounds.bottom())) + margin - origin.y());
    if (size.isEmpty())
        return true;
    // The mat in the picture's pixels: a mat moved by whole pixels is the same picture.
    const QTransform toPicture = t * QTransform::fromTranslate(-origin.x(), -origin.y());
    // Inputs that a part does not use are held at a fixed value, so that finding the qibla
    // repaints the outlines but not the body, and a new motif the body alone. A new paint input
    // must be added here too.
    Key key{t.m11(), t.m22(), part == outlines ? W : 0,
            MatCorners{toPicture.map(c.nearLeft), toPicture.map(c.nearRight), toPicture.map(c.farRight), toPicture.map(c.farLeft)},
            painter._palette.id, part == body ? int(painter._motif) : -1, part == outlines && painter._found, size};
    // One picture is kept for each part, so two mats sharing a layer would repaint it at every
    // switch between them.
    Picture& picture = _parts[part];
    if (!(key == picture.key) || picture.image.isNull()) {
        if (picture.image.size() != size)
            picture.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // Needed for a reused image, which still holds the previous picture, and for a new one,
        // whose pixels start undefined.
        picture.image.fill(Qt::transparent);
        QPainter layer(&picture.image);
        // Lets the paint methods use the same corners and W as when they paint directly; the
        // transform brings the mat to the picture's origin and scales the pens.
        layer.setWorldTransform(toPicture);
        if (part == body)
            painter._paintBody(layer, c);
        else
            painter._paintOutlines(layer, c, W);
        picture.key = std::move(key);
        ++_renders;
    }
    p.save();
    // The picture already is in device pixels, so it is drawn without any transform and at a
    // whole-pixel origin; keeping the scale would apply it twice.
    p.setWorldTransform(QTransform());
    p.drawImage(origin, picture.image);
    p.restore();
    return true;
}

} // namespace zenvoro
