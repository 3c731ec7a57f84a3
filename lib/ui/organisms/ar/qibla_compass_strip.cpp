/*
 * Paints a sliding compass tape with a marker for the qibla direction, and animates it. A new
 * heading goes from setHeading to _sync, which turns it into a continuous angle and starts an ease
 * timer; _animate then moves _shown towards it, and the tape and the halo are drawn from _shown,
 * not from the raw heading. The geometry functions keep no state and give the strip and the halo
 * the same marker place. The halo is a child item driven by its own pulse timer, so pulse frames
 * repaint it and not the tape.
 */
#include "lib/ui/organisms/ar/qibla_compass_strip.h"
#include "lib/generated/asset_catalog.h"
#include "lib/utils/sensor_extension.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace zenvoro {

namespace {

const QColor kQiblaGreen(0x4E, 0x9F, 0x75);

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// Three box passes each way approximate a Gaussian of this sigma.
void boxBlur(QImage& img, int radius)
{
    // Three passes of width 2r + 1 have a combined variance of r * (r + 1), so a radius of 8 gives
    // a sigma of about 8.5. The pixels have to be premultiplied; otherwise the colour of
    // transparent pixels would bleed into the average.
    if (radius < 1)
        return;
    const int w = img.width();
    const int h = img.height();
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int len = horizontal ? w : h;
        // The line is copied first, because the results overwrite the image while later pixels
        // still need the old values.
        std::vector<QRgb> line(static_cast<size_t>(len));
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < len; ++i)
                line[size_t(i)] = horizontal ? reinterpret_cast<const QRgb*>(img.constScanLine(l))[i]
                                             : reinterpret_cast<const QRgb*>(img.constScanLine(i))[l];
            int sum[4] = {0, 0, 0, 0};
            const int window = 2 * radius + 1;
            // Samples outside the image count as zero while the divisor stays the full window, so
            // the picture fades out at its border.
            auto add = [&](int i, int sign) {
                if (i < 0 || i >= len)
                    return;
                const QRgb v = line[size_t(i)];
                sum[0] += sign * qAlpha(v);
                sum[1] += sign * qRed(v);
                sum[2] += sign * qGreen(v);
                sum[3] += sign * qBlue(v);
            };
            for (int i = -radius; i <= radius; ++i)
                add(i, 1);
            for (int i = 0; i < len; ++i) {
                const QRgb out = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
                if (horizontal)
                    reinterpret_cast<QRgb*>(img.scanLine(l))[i] = out;
                else
                    reinterpret_cast<QRgb*>(img.scanLine(i))[l] = out;
                // Slides the window by one pixel, so the cost per pixel does not grow with the
                // radius: with radius 2 at i = 5 it covers 3 to 7, then drops 3 and takes in 8.
                add(i - radius, -1);
                add(i + radius + 1, 1);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// A blurred, filled rounded rectangle in `color`, with a margin of three
// sigmas round it; cached by size, radius, sigma and colour.
QImage blurredRoundRect(const QSizeF& size, double radius, double sigma, const QColor& color)
{
    static QHash<QString, QImage> cache;
    // Size and radius are cut to whole pixels in the key, so changes of less than a pixel can
    // reuse an image. The colour part includes the alpha.
    const QString key = QStringLiteral("%1x%2r%3s%4c%5")
                            .arg(int(size.width()))
                            .arg(int(size.height()))
                            .arg(int(radius))
                            .arg(sigma)
                            .arg(color.rgba());
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    // For a sigma of 8 the margin is 24, just what three passes of radius 8 can spread, so the
    // blur is not cut off.
    const int margin = int(std::ceil(sigma * 3));
    QImage img(int(size.width()) + 2 * margin, int(size.height()) + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter has its own block so that it is finished before boxBlur touches the pixels.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
    }
    boxBlur(img, std::max(1, int(std::round(sigma))));
    // Past 32 entries the whole cache is dropped, which bounds the memory without tracking use.
    if (cache.size() > 32)
        cache.clear();
    cache.insert(key, img);
    return img;
}

void drawShadowedText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& color)
{
    p.setFont(font);
    // The soft shadow: the text in black at 54 percent, 1 down, spread a little.
    const QColor shadow = withOpacity(Qt::black, 0.54 / 3);
    p.setPen(shadow);
    // Three shifted copies stand in for a blur. Where they overlap, 0.18 each combines to 1 - 0.82
    // * 0.82 * 0.82, about 0.45.
    for (const QPointF& d : {QPointF(0, 1), QPointF(-0.8, 1.6), QPointF(0.8, 1.6)})
        p.drawText(box.translated(d), Qt::AlignHCenter | Qt::AlignTop, text);
    p.setPen(color);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
}

} // namespace

// --- geometry -------------------------------------------------------------------

double QiblaCompassStripGeometry::angleDiff(double a, double b) { return positiveModulo(a - b + 180, 360) - 180; }

// Gives the angle nearest to the old one that means the same heading. From 359 a heading of 2
// gives 359 + 3 = 362, so the tape moves 3 degrees on and not 357 back. The result can pass 360 or
// drop below 0; marker, ticks and glow take their differences through angleDiff and so accept it.
double QiblaCompassStripGeometry::unwrap(std::optional<double> unwrapped, double heading)
{
    if (!unwrapped)
        return heading;
    return *unwrapped + angleDiff(heading, *unwrapped);
}

// Without a heading the marker stays in the centre. Otherwise it moves by the signed difference
// and is held inside the tape: at a size of 400 x 100 it is 44.1 wide and its centre stays between
// 30.9 and 369.1, so a far-off qibla waits near the edge on its side.
StripMarkerGeom QiblaCompassStripGeometry::marker(const QSizeF& size, std::optional<double> heading, double qiblaBearing)
{
    const double W = size.width();
    const double H = size.height();
    const double h = 0.48 * H;
    const double w = 34.0 / 37.0 * h;
    const double cy = 0.46 * H;
    double cx = W / 2;
    if (heading) {
        const double diff = angleDiff(qiblaBearing, *heading);
        const double limit = W / 2 - 0.7 * w;
        cx = std::clamp(W / 2 + diff * (W / 2) / kMarkerDegreesPerHalfWidth, W / 2 - limit, W / 2 + limit);
    }
    return StripMarkerGeom{{cx, cy}, w, h};
}

// Multiples of 90 are also multiples of 45, so a major tick has a label too. With a heading of 350
// the tick for 0 gets d = 10 and lies to the right of the centre.
QList<StripTick> QiblaCompassStripGeometry::ticks(const QSizeF& size, double heading)
{
    QList<StripTick> out;
    const double W = size.width();
    const double scale = (W / 2) / kTickDegreesPerHalfWidth;
    for (int b = 0; b < 360; b += 15) {
        const double d = angleDiff(b, heading);
        if (std::abs(d) > kTickSkipBeyondDeg)
            continue;
        StripTick t;
        t.bearing = b;
        t.x = W / 2 + d * scale;
        t.major = b % 90 == 0;
        t.labelled = b % 45 == 0;
        t.length = t.major ? 0.2 : (t.labelled ? 0.15 : 0.11);
        t.opacity = t.major ? 0.85 : (t.labelled ? 0.45 : 0.3);
        t.lineWidth = t.major ? 2 : 1;
        if (t.labelled)
            t.label = cardinalOrDeg(b);
        out.append(t);
    }
    return out;
}

// Falls off linearly: 30 degrees away gives 0.5, 60 or more gives 0. A missing heading wins over
// aligned, so there is no glow before the first reading.
double QiblaCompassStripGeometry::glow(std::optional<double> heading, double qiblaBearing, bool aligned)
{
    if (!heading)
        return 0;
    if (aligned)
        return 1;
    return 1 - std::min(1.0, std::abs(angleDiff(qiblaBearing, *heading)) / 60.0);
}

QString QiblaCompassStripGeometry::cardinalOrDeg(int bearing)
{
    switch (bearing) {
    case 0: return QStringLiteral("N");
    case 90: return QStringLiteral("E");
    case 180: return QStringLiteral("S");
    case 270: return QStringLiteral("W");
    default: return QString::number(bearing);
    }
}

// Fast first, then slow: half the time gives 0.875 of the way. The clamp lets a late frame pass a
// t above 1.
double QiblaCompassStripGeometry::easeOutCubic(double t)
{
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

// --- painters ---------------------------------------------------------------------

void StripPainter::paint(QPainter& p, const QSizeF& size) const
{
    const double W = size.width();
    const double H = size.height();
    if (W <= 0 || H <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF rect(0, 0, W, H);
    QPainterPath body;
    body.addRoundedRect(rect, radius, radius);

    // 1. Shadow, 3 down, blurred.
    {
        const double sigma = 8;
        const int margin = int(std::ceil(sigma * 3));
        const QImage shadow = blurredRoundRect(size, radius, sigma, withOpacity(Qt::black, 0.35));
        // Moves the image back by its margin so that the blurred shape lies on the tape, 3 lower.
        // The shape is filled, so it also darkens the inside when there is no glow.
        p.drawImage(QPointF(-margin, 3 - margin), shadow);
    }
    // 2. Body with the qibla glow.
    if (glow > 0) {
        QLinearGradient g(0, 0, 0, H);
        g.setColorAt(0, withOpacity(kQiblaGreen, 0.06 * glow));
        g.setColorAt(0.42, withOpacity(kQiblaGreen, 0.8 * glow));
        g.setColorAt(1, withOpacity(kQiblaGreen, glow));
        p.fillPath(body, g);
    }
    // 3. Border.
    p.strokePath(body, QPen(withOpacity(Qt::white, 0.12), 1));
    // 4.-6. Centre line and ticks, clipped to the tape.
    p.save();
    // Ticks and labels near the rounded ends are cut by this clip. The marker, its label and the
    // pointer come after the matching restore() and are not.
    p.setClipPath(body);
    p.setPen(QPen(withOpacity(kQiblaGreen, 0.9), 2));
    p.drawLine(QPointF(W / 2, 0.13 * H), QPointF(W / 2, 0.95 * H));
    if (heading) {
        QFont major;
        // QFont needs a pixel size above 0, which rounding would miss on a very narrow item.
        major.setPixelSize(std::max(1, int(std::round(labelSize))));
        major.setWeight(QFont::Bold);
        QFont minor = major;
        minor.setPixelSize(std::max(1, int(std::round(labelSize * 0.76))));
        minor.setWeight(QFont::Medium);
        for (const StripTick& t : QiblaCompassStripGeometry::ticks(size, *heading)) {
            p.setPen(QPen(withOpacity(Qt::white, t.opacity), t.lineWidth, Qt::SolidLine, Qt::FlatCap));
            const double bottom = 0.06 * H + t.length * H;
            p.drawLine(QPointF(t.x, 0.06 * H), QPointF(t.x, bottom));
            if (t.labelled) {
                const QRectF box(t.x - 60, bottom + 3, 120, H);
                drawShadowedText(p, box, t.label, t.major ? major : minor,
                                 withOpacity(Qt::white, t.major ? 0.98 : 0.55));
            }
        }
    }
    p.restore();
    // 8. The Kaaba marker.
    const StripMarkerGeom m = QiblaCompassStripGeometry::marker(size, heading, qiblaBearing);
    const QRectF mr(m.center.x() - m.width / 2, m.center.y() - m.height / 2, m.width, m.height);
    if (!kaaba.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(mr, kaaba);
    } else {
        QPainterPath cube;
        cube.addRoundedRect(mr, 0.16 * m.width, 0.16 * m.width);
        p.fillPath(cube, QColor(23, 23, 23));
        p.save();
        p.setClipPath(cube);
        p.fillRect(QRectF(mr.left(), m.center.y() - 0.06 * m.height, mr.width(), 0.14 * m.height), QColor(0xD9, 0xB8, 0x72));
        p.restore();
        p.strokePath(cube, QPen(QColor(0xD9, 0xB8, 0x72), 0.08 * m.width));
    }
    // 9. The label under it.
    {
        QFont f;
        f.setPixelSize(std::max(1, int(std::round(kaabaLabelSize))));
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        const QRectF box(m.center.x() - 80, m.center.y() + m.height / 2 + 3, 160, H);
        drawShadowedText(p, box, QStringLiteral("KAABA"), f, withOpacity(Qt::white, 0.95));
    }
    // 10. The pointer.
    QPainterPath pointer;
    pointer.moveTo(W / 2 - 0.09 * H, 0);
    pointer.lineTo(W / 2 + 0.09 * H, 0);
    pointer.lineTo(W / 2, 0.12 * H);
    pointer.closeSubpath();
    p.fillPath(pointer, kQiblaGreen);
    p.restore();
}

bool StripPainter::shouldRepaint(const StripPainter& old) const
{
    return old.heading != heading || old.qiblaBearing != qiblaBearing || old.aligned != aligned || old.glow != glow ||
           old.kaaba.cacheKey() != kaaba.cacheKey();
}

void HaloPainter::paint(QPainter& p, const QSizeF& size) const
{
    const StripMarkerGeom m = QiblaCompassStripGeometry::marker(size, heading, qiblaBearing);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // 1. Glow, blurred.
    {
        const QSizeF gs(m.width + 10, m.height + 10);
        const double sigma = 7;
        const int margin = int(std::ceil(sigma * 3));
        // The colour goes in at full strength and the pulse is applied as painter opacity, from
        // 0.4 at t = 0 down to 0.18 at t = 1. The cache key thus stays the same during a pulse; a
        // changing alpha would need a newly blurred image for its frames.
        const QImage glowImage = blurredRoundRect(gs, 0.18 * gs.width(), sigma, withOpacity(color, 1));
        p.setOpacity(0.18 + 0.22 * (1 - t));
        p.drawImage(QPointF(m.center.x() - gs.width() / 2 - margin, m.center.y() - gs.height() / 2 - margin), glowImage);
        p.setOpacity(1);
    }
    // 2. Ring, growing from 8 to 32 larger than the marker and fading.
    const double g = 2 * (4 + 12 * t);
    const QRectF ring(m.center.x() - (m.width + g) / 2, m.center.y() - (m.height + g) / 2, m.width + g, m.height + g);
    p.setPen(QPen(withOpacity(color, 0.6 * (1 - t)), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(ring, 0.18 * ring.width(), 0.18 * ring.width());
    p.restore();
}

bool HaloPainter::shouldRepaint(const HaloPainter& old) const
{
    return old.t != t || old.heading != heading || old.qiblaBearing != qiblaBearing || old.color != color;
}

// --- items -------------------------------------------------------------------------

StripHaloItem::StripHaloItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

const QImage& QiblaCompassStripItem::kaabaImage()
{
    // Drawn once per process; a failure leaves it null and the strip draws
    // its own marker.
    static const QImage image = [] {
        // The picture sits in the middle of a larger square: keep only its
        // drawn part, so it fills the marker.
        const QImage full = AssetCatalog::render(QStringLiteral("asset/image/kaabeicon_flat.png"), QSize(640, 640));
        if (full.isNull())
            return full;
        QRect used;
        for (int y = 0; y < full.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(full.constScanLine(y));
            // An alpha of 8 or less counts as empty, so faint edge pixels do not widen the kept
            // part.
            for (int x = 0; x < full.width(); ++x)
                if (qAlpha(line[x]) > 8)
                    used |= QRect(x, y, 1, 1);
        }
        return used.isValid() ? full.copy(used) : full;
    }();
    return image;
}

QiblaCompassStripItem::QiblaCompassStripItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The strip owns the halo as its parent. As a child item the halo is drawn above the strip,
    // and it stays hidden until _updateHalo shows it.
    _halo = new StripHaloItem(this);
    _halo->setVisible(false);
    _halo->halo.color = QColor::fromRgbF((kQiblaGreen.redF() + 1) / 2, (kQiblaGreen.greenF() + 1) / 2, (kQiblaGreen.blueF() + 1) / 2);
}

void QiblaCompassStripItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The halo computes the marker from its own size, so that has to match the strip's or the ring
    // would miss the marker.
    _halo->setSize(newGeometry.size());
    update();
    _updateHalo();
}

void QiblaCompassStripItem::setHeading(std::optional<double> heading)
{
    if (heading == _heading)
        return;
    _heading = heading;
    emit inputsChanged();
    _sync();
}

void QiblaCompassStripItem::setHeadingValue(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    setHeading(v.isValid() && !v.isNull() && ok ? std::optional<double>(d) : std::nullopt);
}

void QiblaCompassStripItem::setQiblaBearing(double bearing)
{
    if (bearing == _qibla)
        return;
    _qibla = bearing;
    emit inputsChanged();
    update();
    _updateHalo();
}

void QiblaCompassStripItem::setAligned(bool aligned)
{
    if (aligned == _aligned)
        return;
    _aligned = aligned;
    emit inputsChanged();
    _syncPulse();
    update();
}

void QiblaCompassStripItem::_sync()
{
    // The tape keeps its last angle, and a running ease goes on to its target.
    if (!_heading)
        return; // an absent heading changes nothing
    const double target = QiblaCompassStripGeometry::unwrap(_unwrapped, *_heading);
    _unwrapped = target;
    // The first heading is shown at once, as there is no angle to ease from.
    if (!_shown) {
        _shown = target;
        emit shownChanged();
        update();
        _updateHalo();
        return;
    }
    // Ease from the value shown towards the new target.
    _easeFrom = *_shown;
    // Easing restarts from the angle on screen, so a heading that arrives during an ease causes no
    // jump. A running timer is kept and just its start time changes.
    _easeStartMs = Clock::instance().monotonicMs();
    if (!_easeTimer.isActive())
        _easeTimer.startPeriodic(kFrameMs, [this] { _animate(); });
}

void QiblaCompassStripItem::_animate()
{
    if (!_unwrapped)
        return;
    const double f = double(Clock::instance().monotonicMs() - _easeStartMs) / double(kEaseMs);
    // From 350 to 370, halfway in time, this is 350 + 20 * 0.875 = 367.5.
    _shown = _easeFrom + (*_unwrapped - _easeFrom) * QiblaCompassStripGeometry::easeOutCubic(f);
    if (f >= 1) {
        _shown = *_unwrapped;
        _easeTimer.cancel();
    }
    emit shownChanged();
    update();
    _updateHalo();
}

double QiblaCompassStripItem::pulseValue() const
{
    if (!_pulseTimer.isActive())
        return 0;
    // Forward then backward, 1400 ms each way.
    const qint64 e = (Clock::instance().monotonicMs() - _pulseStartMs) % (2 * kPulseMs);
    // Rises from 0 to 1 and falls back: after half of kPulseMs and again after one and a half it
    // is 0.5.
    return e < kPulseMs ? double(e) / kPulseMs : double(2 * kPulseMs - e) / kPulseMs;
}

void QiblaCompassStripItem::_syncPulse()
{
    // The timer doubles as the running flag, so a repeated call does not restart the pulse. The
    // start time is set first because pulseValue measures from it.
    if (_aligned && !_pulseTimer.isActive()) {
        _pulseStartMs = Clock::instance().monotonicMs();
        _pulseTimer.startPeriodic(kFrameMs, [this] { _updateHalo(); });
    } else if (!_aligned && _pulseTimer.isActive()) {
        _pulseTimer.cancel();
    }
    _updateHalo();
    emit shownChanged();
}

void QiblaCompassStripItem::_updateHalo()
{
    _halo->setVisible(_aligned);
    if (!_aligned)
        return;
    // The halo gets the eased angle, so it stays on the marker while the tape moves.
    _halo->halo.heading = _shown;
    _halo->halo.qiblaBearing = _qibla;
    _halo->halo.t = pulseValue();
    _halo->update();
}

void QiblaCompassStripItem::paint(QPainter* painter)
{
    StripPainter strip;
    strip.heading = _shown;
    strip.qiblaBearing = _qibla;
    strip.aligned = _aligned;
    strip.radius = 0.26 * height();
    // Label sizes are design-width units; the tape spans the screen's width.
    strip.labelSize = 24.0 * width() / 828.0;
    // At a width of 414 the two sizes are 12 and 7.5, and the painter rounds 7.5 to 8.
    strip.kaabaLabelSize = 15.0 * width() / 828.0;
    // Taken from the eased angle, so the glow changes along with the movement of the tape.
    strip.glow = QiblaCompassStripGeometry::glow(_shown, _qibla, _aligned);
    strip.kaaba = kaabaImage();
    strip.paint(*painter, QSizeF(width(), height()));
}

} // namespace zenvoro
