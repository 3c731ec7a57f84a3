/*
 * Draws one map picture from a camera, a size and a scene, and converts coordinates to screen
 * points and back. World rings are projected once into a unit square; a Frame scales that square
 * to the camera's zoom, and the draw helpers subtract the camera centre so that painting happens
 * around (0, 0). The painter is turned by minus the heading for land, grid and lines, and that
 * turn is undone before icons, north tick and badge are placed. The projection functions use the
 * same Frame and the same turn, so hit tests agree with the picture.
 */
#include "host/sim_map_painter.h"
#include "host/world_map_data.h"

#include <QPainterPath>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <utility>

namespace zenvoro::host {

namespace {

constexpr double kPi = 3.14159265358979323846;
// At this latitude the projection reaches the edge of the unit square, which makes the world as
// high as it is wide: the logarithm in unitMercator becomes 2 * kPi and y comes to 0.5 - 0.5 = 0.
constexpr double kMaxLat = 85.05112878;

// Unit Web-Mercator: x and y in 0..1, y down.
QPointF unitMercator(double lat, double lon)
{
    // Towards a pole the logarithm grows without bound, so the latitude is held inside the square.
    // The longitude is left as given: 190 yields x = 1.028, past the right edge.
    lat = std::clamp(lat, -kMaxLat, kMaxLat);
    const double x = (lon + 180.0) / 360.0;
    const double s = std::sin(lat * kPi / 180.0);
    const double y = 0.5 - std::log((1 + s) / (1 - s)) / (4 * kPi);
    return {x, y};
}

// Inverse of unitMercator, with latitude in x and longitude in y of the result. The longitude is
// not wrapped: x = 1.1 gives 216.
QPointF unitToLatLon(QPointF u)
{
    const double lon = u.x() * 360.0 - 180.0;
    const double n = kPi - 2 * kPi * u.y();
    // This is atan(sinh(n)): u.y() = 0.5 gives n = 0 and latitude 0, u.y() = 0 gives n = kPi and
    // latitude kMaxLat.
    const double lat = 180.0 / kPi * std::atan(0.5 * (std::exp(n) - std::exp(-n)));
    return {lat, lon};
}

// A projected ring, independent of zoom. The bounds let drawWorld drop a ring that is out of view
// with one rectangle test instead of walking its points.
struct UnitRing {
    QPolygonF unit;
    QRectF bounds;
};

// The first call reads and projects both lists, and they stay for the life of the process, so
// later paints only scale them and the returned reference remains valid.
const QList<UnitRing>& unitRings(bool borders)
{
    static const auto build = [](const QList<WorldRing>& rings) {
        QList<UnitRing> out;
        for (const WorldRing& r : rings) {
            UnitRing u;
            u.unit.reserve(r.lonLat.size());
            // Ring points are stored longitude first, so y goes in as the latitude.
            for (const QPointF& p : r.lonLat)
                u.unit.append(unitMercator(p.y(), p.x()));
            u.bounds = u.unit.boundingRect();
            out.append(u);
        }
        return out;
    };
    static const auto projected = [] {
        const WorldMapData data = WorldMapData::read();
        return std::make_pair(build(data.land), build(data.borders));
    }();
    return borders ? projected.second : projected.first;
}

// Sutherland-Hodgman against an axis-aligned rectangle.
QPolygonF clipPolygon(const QPolygonF& in, const QRectF& r)
{
    QPolygonF poly = in;
    // Each pass cuts against one side and hands its result to the next. A polygon wholly beyond
    // one side comes out empty and ends the loop.
    for (int edge = 0; edge < 4 && !poly.isEmpty(); ++edge) {
        auto inside = [&](const QPointF& p) {
            switch (edge) {
            case 0: return p.x() >= r.left();
            case 1: return p.x() <= r.right();
            case 2: return p.y() >= r.top();
            default: return p.y() <= r.bottom();
            }
        };
        // Point where a-b meets the current side. It is called when exactly one end is inside, so
        // the two differ along that axis and the divisor is not zero. With left = 0, a = (-10, 0)
        // and b = (30, 20), t is 10 / 40 = 0.25 and the point is (0, 5).
        auto cross = [&](const QPointF& a, const QPointF& b) {
            double t = 0;
            switch (edge) {
            case 0: t = (r.left() - a.x()) / (b.x() - a.x()); break;
            case 1: t = (r.right() - a.x()) / (b.x() - a.x()); break;
            case 2: t = (r.top() - a.y()) / (b.y() - a.y()); break;
            default: t = (r.bottom() - a.y()) / (b.y() - a.y()); break;
            }
            return a + (b - a) * t;
        };
        QPolygonF out;
        out.reserve(poly.size());
        for (int i = 0; i < poly.size(); ++i) {
            const QPointF cur = poly[i];
            const QPointF prev = poly[(i + poly.size() - 1) % poly.size()];
            const bool ci = inside(cur), pi = inside(prev);
            // Entering adds the crossing before the corner, leaving adds the crossing alone; this
            // keeps the outline in sequence.
            if (ci) {
                if (!pi)
                    out.append(cross(prev, cur));
                out.append(cur);
            } else if (pi) {
                out.append(cross(prev, cur));
            }
        }
        poly = out;
    }
    return poly;
}

// Liang-Barsky: the part of a segment inside r, if any.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
    // t0 and t1 bound the visible stretch as fractions of the way from a to b. A segment from
    // (-10, 5) to (30, 5) in a rectangle from (0, 0) to (20, 20) gives t0 = 10 / 40 and t1 = 30 /
    // 40, so the ends become (0, 5) and (20, 5).
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side, so there is nothing to divide by: the segment is either outside
        // for its whole length or not limited by this side.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both new ends are computed from the old a, so it is kept before being overwritten. The
    // arguments change only when the result is true.
    const QPointF a0 = a;
    a = a0 + QPointF(dx, dy) * t0;
    b = a0 + QPointF(dx, dy) * t1;
    return true;
}

struct Frame {
    double world;   // points per world
    QPointF centre; // camera centre, world points
    QRectF clip;    // world points around the view, generous
};

Frame frameOf(const SimCamera& c, const QSizeF& size)
{
    Frame f;
    // Each zoom step doubles the world: 256 points at zoom 0, 1024 at zoom 2.
    f.world = SimMapPainter::kWorldPointsAtZoom0 * std::pow(2.0, c.zoom);
    f.centre = unitMercator(c.latitude, c.longitude) * f.world;
    // Half the diagonal reaches the view's corners at any heading, so the clip square works
    // however the map is turned. A 400 by 300 view gives 250 + 40 = 290, a square of 580.
    const double r = std::hypot(size.width(), size.height()) / 2 + 40;
    f.clip = QRectF(f.centre.x() - r, f.centre.y() - r, 2 * r, 2 * r);
    return f;
}

// The fixed seed gives the same tile at each call, so the ground does not flicker between paints.
// The upper limit of bounded() is exclusive: a spread of 6 yields 0 to 12, hence d from -6 to 6.
QBrush textured(QColor base, int seed, int spread)
{
    QImage tile(64, 64, QImage::Format_RGB32);
    QRandomGenerator rng{quint32(seed)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int d = int(rng.bounded(2 * spread + 1)) - spread;
            tile.setPixel(x, y, qRgb(std::clamp(base.red() + d, 0, 255), std::clamp(base.green() + d, 0, 255),
                                     std::clamp(base.blue() + d / 2, 0, 255)));
        }
    return QBrush(tile);
}

struct Palette {
    QBrush water, land;
    QColor coast, border, grid, badgeBg, badgeText;
};

Palette paletteFor(const SimMapScene& s)
{
    // Satellite is tested first, so the dark flag has no effect on that look.
    if (s.satellite)
        return {textured(QColor(0x0B, 0x2A, 0x45), 7, 6), textured(QColor(0x4A, 0x5A, 0x36), 11, 14), QColor(0xE8, 0xE2, 0xC8, 160),
                QColor(255, 255, 255, 110), QColor(255, 255, 255, 45), QColor(0, 0, 0, 150), QColor(Qt::white)};
    if (s.dark)
        return {QBrush(QColor(0x17, 0x26, 0x36)), QBrush(QColor(0x2B, 0x2F, 0x37)), QColor(0x5A, 0x6A, 0x80),
                QColor(0x6C, 0x6F, 0x78), QColor(255, 255, 255, 28), QColor(0, 0, 0, 150), QColor(Qt::white)};
    return {QBrush(QColor(0xAA, 0xD3, 0xDF)), QBrush(QColor(0xF2, 0xEF, 0xE9)), QColor(0x7A, 0x9C, 0xB0), QColor(0xB9, 0xA8, 0xC4),
            QColor(0, 0, 0, 22), QColor(255, 255, 255, 210), QColor(0x22, 0x22, 0x22)};
}

void drawWorld(QPainter& p, const Frame& f, const Palette& pal)
{
    const QList<UnitRing>& land = unitRings(false);
    const QRectF unitClip(f.clip.x() / f.world, f.clip.y() / f.world, f.clip.width() / f.world, f.clip.height() / f.world);
    const int copies = f.world < f.clip.width() * 2 ? 1 : 0;
    QPainterPath fill;
    // With this rule a ring inside another one cuts a hole, whichever way its points run.
    fill.setFillRule(Qt::OddEvenFill);
    QList<QPolygonF> coasts;
    for (int k = -copies; k <= copies; ++k) {
        // Copy k of the world lies k units to the right; moving the clip the other way lets the
        // stored bounds be compared unchanged.
        const QRectF shifted = unitClip.translated(-k, 0);
        for (const UnitRing& r : land) {
            if (!r.bounds.intersects(shifted))
                continue;
            QPolygonF pts;
            pts.reserve(r.unit.size());
            // The painter's origin is the view centre. Subtracting the centre here, in doubles,
            // keeps coordinates near the view small even at zoom 19, where the world is over 134
            // million points wide.
            for (const QPointF& u : r.unit)
                pts.append(QPointF((u.x() + k) * f.world, u.y() * f.world) - f.centre);
            const QPolygonF clipped = clipPolygon(pts, f.clip.translated(-f.centre));
            if (clipped.size() < 3)
                continue;
            fill.addPolygon(clipped);
            fill.closeSubpath();
            // The uncut ring is kept for the coast: the clipped polygon has extra edges along the
            // clip rectangle, which would be stroked as if they were shore.
            coasts.append(pts);
        }
    }
    p.fillPath(fill, pal.land);
    // Coastlines: the ring outlines, clipped segment by segment.
    const QRectF rel = f.clip.translated(-f.centre);
    QPen coast(pal.coast, 1.2);
    p.setPen(coast);
    QVector<QLineF> lines;
    for (const QPolygonF& ring : coasts)
        for (int i = 0; i < ring.size(); ++i) {
            // The modulo joins the last point to the first and so closes the ring.
            QPointF a = ring[i], b = ring[(i + 1) % ring.size()];
            if (clipSegment(a, b, rel))
                lines.append(QLineF(a, b));
        }
    p.drawLines(lines);
    // Borders.
    QPen border(pal.border, 1.0, Qt::DashLine);
    p.setPen(border);
    lines.clear();
    for (int k = -copies; k <= copies; ++k) {
        const QRectF shifted = unitClip.translated(-k, 0);
        for (const UnitRing& r : unitRings(true)) {
            if (!r.bounds.intersects(shifted))
                continue;
            // Borders are open lines, so no segment joins the last point to the first.
            for (int i = 0; i + 1 < r.unit.size(); ++i) {
                QPointF a = QPointF((r.unit[i].x() + k) * f.world, r.unit[i].y() * f.world) - f.centre;
                QPointF b = QPointF((r.unit[i + 1].x() + k) * f.world, r.unit[i + 1].y() * f.world) - f.centre;
                if (clipSegment(a, b, rel))
                    lines.append(QLineF(a, b));
            }
        }
    }
    p.drawLines(lines);
}

void drawGraticule(QPainter& p, const Frame& f, const Palette& pal)
{
    // Lines about every 150 points.
    const double degPerPoint = 360.0 / f.world;
    const double want = degPerPoint * 150;
    static const double steps[] = {30, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0005, 0.0002, 0.0001, 0.00005, 0.00002, 0.00001};
    // The table runs from large to small, so the last entry that is still at least `want` wins. At
    // zoom 10 the world has 262144 points, `want` is about 0.206 degrees and the step becomes 0.5.
    // Far out, where `want` exceeds 30, the first entry stays.
    double step = steps[0];
    for (double s : steps)
        if (s >= want)
            step = s;
    const QRectF rel = f.clip.translated(-f.centre);
    const QPointF tl = unitToLatLon(QPointF(f.clip.left() / f.world, f.clip.top() / f.world));
    const QPointF br = unitToLatLon(QPointF(f.clip.right() / f.world, f.clip.bottom() / f.world));
    p.setPen(QPen(pal.grid, 1));
    QVector<QLineF> lines;
    // Starting at a multiple of the step ties the lines to the globe, so they travel with the map
    // during a pan.
    const double lonFrom = std::floor(tl.y() / step) * step, lonTo = br.y();
    for (double lon = lonFrom; lon <= lonTo && lines.size() < 400; lon += step) {
        QPointF a = QPointF((lon + 180) / 360 * f.world, f.clip.top()) - f.centre;
        QPointF b = QPointF((lon + 180) / 360 * f.world, f.clip.bottom()) - f.centre;
        if (clipSegment(a, b, rel))
            lines.append(QLineF(a, b));
    }
    // Screen y grows downwards, so the bottom right corner holds the lowest latitude and the top
    // left the highest.
    const double latFrom = std::floor(br.x() / step) * step, latTo = tl.x();
    for (double lat = latFrom; lat <= latTo && lines.size() < 800; lat += step) {
        const double y = unitMercator(lat, 0).y() * f.world;
        QPointF a = QPointF(f.clip.left(), y) - f.centre;
        QPointF b = QPointF(f.clip.right(), y) - f.centre;
        if (clipSegment(a, b, rel))
            lines.append(QLineF(a, b));
    }
    p.drawLines(lines);
}

// Offset from the view centre in points, before the heading is applied. With a world of 256 points
// and the camera at longitude 170, longitude -170 first lands at about -241.8; adding 256 puts it
// at 14.2, just right of the centre.
QPointF toRel(const Frame& f, double lat, double lon)
{
    QPointF w = unitMercator(lat, lon) * f.world - f.centre;
    // The copy of the world closest to the camera.
    if (w.x() > f.world / 2)
        w.rx() -= f.world;
    else if (w.x() < -f.world / 2)
        w.rx() += f.world;
    return w;
}

void drawPolylines(QPainter& p, const Frame& f, const SimMapScene& s)
{
    QList<const SimPolyline*> lines;
    for (const SimPolyline& l : s.polylines)
        if (l.visible)
            lines.append(&l);
    // The scene's hash has no fixed order. Sorting by zIndex and then id gives overlapping lines
    // the same stacking in each paint.
    std::stable_sort(lines.begin(), lines.end(), [](const SimPolyline* a, const SimPolyline* b) {
        return a->zIndex != b->zIndex ? a->zIndex < b->zIndex : a->id < b->id;
    });
    const QRectF rel = f.clip.translated(-f.centre);
    for (const SimPolyline* l : lines) {
        QPen pen(l->color, l->width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path;
        bool has = false;
        QPointF last;
        for (int i = 0; i + 1 < l->points.size(); ++i) {
            QPointF a = toRel(f, l->points[i].x(), l->points[i].y());
            QPointF b = toRel(f, l->points[i + 1].x(), l->points[i + 1].y());
            // toRel puts each end in its nearest world copy. Ends that fall in different copies
            // lie more than half a world apart and would draw a streak across the map.
            if (std::abs(a.x() - b.x()) > f.world / 2 || !clipSegment(a, b, rel)) // across the date line, or outside
                continue;
            // A new subpath starts only at the first piece or after a gap. Otherwise the path
            // continues, which lets the pen round the join between segments.
            if (!has || a != last)
                path.moveTo(a);
            path.lineTo(b);
            last = b;
            has = true;
        }
        p.drawPath(path);
    }
}

} // namespace

QPointF SimMapPainter::project(const SimCamera& c, const QSizeF& size, double latitude, double longitude)
{
    const Frame f = frameOf(c, size);
    const QPointF rel = toRel(f, latitude, longitude);
    // The same turn as rotate(-heading) in paint. With heading 90 a point 10 to the east, (10, 0),
    // becomes (0, -10), straight up.
    const double a = -c.heading * kPi / 180.0;
    const QPointF r(rel.x() * std::cos(a) - rel.y() * std::sin(a), rel.x() * std::sin(a) + rel.y() * std::cos(a));
    return r + QPointF(size.width() / 2, size.height() / 2);
}

QPointF SimMapPainter::unproject(const SimCamera& c, const QSizeF& size, QPointF point)
{
    const Frame f = frameOf(c, size);
    const QPointF d = point - QPointF(size.width() / 2, size.height() / 2);
    // Undoes the steps of project in reverse: centre offset, turn by plus the heading, then scale.
    // The longitude may lie past 180 either way, and callers that store it have to wrap it.
    const double a = c.heading * kPi / 180.0;
    const QPointF rel(d.x() * std::cos(a) - d.y() * std::sin(a), d.x() * std::sin(a) + d.y() * std::cos(a));
    return unitToLatLon((rel + f.centre) / f.world);
}

QRectF SimMapPainter::iconRect(const SimCamera& c, const QSizeF& size, const SimAnnotation& a)
{
    const QPointF at = project(c, size, a.latitude, a.longitude);
    // An 80 by 100 pixel icon covers 40 by 50 points; with anchors 0.5 and 1 its bottom centre
    // sits on the coordinate.
    const QSizeF s = QSizeF(a.icon.size()) * iconScale();
    return QRectF(at.x() - a.anchorX * s.width(), at.y() - a.anchorY * s.height(), s.width(), s.height());
}

bool SimMapPainter::drawnBelow(const SimAnnotation& a, const SimAnnotation& b)
{
    static const QString user = QStringLiteral("UserLocationId");
    const bool aUser = a.id == user;
    const bool bUser = b.id == user;
    // std::sort relies on this being a strict order: equal entries give false both ways, and a
    // user marker is never below another marker.
    if (aUser != bUser)
        return bUser;
    return a.order < b.order;
}

void SimMapPainter::paint(QPainter& p, const QSizeF& size, const SimMapScene& s, bool showBadge)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const Palette pal = paletteFor(s);
    p.fillRect(QRectF(QPointF(0, 0), size), pal.water);
    const Frame f = frameOf(s.camera, size);
    p.save();
    // Until the restore, (0, 0) is the view centre and the axes follow the map, which is what the
    // three draw helpers expect.
    p.translate(size.width() / 2, size.height() / 2);
    p.rotate(-s.camera.heading);
    p.setClipRect(f.clip.translated(-f.centre));
    drawWorld(p, f, pal);
    drawGraticule(p, f, pal);
    drawPolylines(p, f, s);
    p.restore();

    // Annotations, in the order they arrived; screen-aligned, turned only by
    // annotation#rotate.
    QList<const SimAnnotation*> marks;
    for (const SimAnnotation& a : s.annotations)
        if (a.visible && !a.icon.isNull())
            marks.append(&a);
    std::sort(marks.begin(), marks.end(), [](const SimAnnotation* a, const SimAnnotation* b) { return drawnBelow(*a, *b); });
    for (const SimAnnotation* a : marks) {
        const QRectF r = iconRect(s.camera, size, *a);
        // Recovers the projected coordinate from the box, so that the icon turns about its anchor
        // and not about its middle.
        const QPointF anchor(r.x() + a->anchorX * r.width(), r.y() + a->anchorY * r.height());
        p.save();
        p.translate(anchor);
        p.rotate(a->rotation);
        p.drawImage(QRectF(r.topLeft() - anchor, r.size()), a->icon);
        p.restore();
    }

    // North tick: points to true north on screen.
    p.save();
    p.translate(28, 96);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QPointF(0, 0), 16, 16);
    p.rotate(-s.camera.heading);
    p.setBrush(QColor(0xE5, 0x39, 0x35));
    p.drawPolygon(QPolygonF({QPointF(0, -13), QPointF(5, 0), QPointF(-5, 0)}));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(0, 13), QPointF(5, 0), QPointF(-5, 0)}));
    p.restore();

    if (showBadge) {
        const QString text = QStringLiteral("z %1  %2°  %3, %4%5")
                                 .arg(s.camera.zoom, 0, 'f', 1)
                                 .arg(s.camera.heading, 0, 'f', 0)
                                 .arg(s.camera.latitude, 0, 'f', 5)
                                 .arg(s.camera.longitude, 0, 'f', 5)
                                 .arg(!unitRings(false).isEmpty() ? QString() : QStringLiteral("  (no land data)"));
        // The font is set on the painter before measuring, because fontMetrics() reports on the
        // font in force. The 12 extra points leave 6 on either side of the text.
        QFont font = p.font();
        font.setPixelSize(10);
        p.setFont(font);
        const QRectF box(8, size.height() - 22, p.fontMetrics().horizontalAdvance(text) + 12, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.badgeBg);
        p.drawRoundedRect(box, 4, 4);
        p.setPen(pal.badgeText);
        p.drawText(box, Qt::AlignCenter, text);
    }
    p.restore();
}

} // namespace zenvoro::host
