/*
 * Paints the line icons and the rounded asset picture of the sun-shadow pages. An icon is picked
 * by name and drawn in fixed coordinates centred on (12, 12), after LineIcon::beginBox has
 * prepared the painter. The rounded asset repaints through its own changed signal, so its setters
 * just store the value and emit.
 */
#include "lib/ui/organisms/ar/istiwa_views.h"

#include "lib/generated/asset_catalog.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zenvoro {

void IstiwaIcon::draw(QPainter& p, const QString& name, const QColor& color, const QSizeF& size)
{
    // The restore() at the end has no save() here and counts on the one beginBox leaves when it
    // returns true, so a new branch must not return early. An unknown name draws nothing but still
    // reaches the restore.
    if (!LineIcon::beginBox(p, color, size))
        return;
    if (name == QLatin1String("sun")) {
        p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(QPointF(12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a)), QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a)));
        }
    } else if (name == QLatin1String("ruler")) {
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-10, -4, 20, 8), 1.5, 1.5);
        // Ticks at -7, -4, -1, 2 and 5: the odd positions get ticks 2.5 long, the even ones 3.5.
        for (int i = -7; i <= 7; i += 3)
            p.drawLine(QPointF(i, -4), QPointF(i, i % 2 ? -1.5 : -0.5));
    } else if (name == QLatin1String("compass")) {
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        // Set after the ring is drawn, so that the needle is filled and the ring stays open.
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(15.5, 8.5), QPointF(13.2, 13.2), QPointF(8.5, 15.5), QPointF(10.8, 10.8)}));
    } else if (name == QLatin1String("back")) {
        p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 5.5), QPointF(4.5, 12), QPointF(11, 18.5)}));
    } else if (name == QLatin1String("share")) {
        p.drawPolyline(QPolygonF({QPointF(8, 7.5), QPointF(12, 3.5), QPointF(16, 7.5)}));
        p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(8.5, 10.5), QPointF(5, 10.5), QPointF(5, 21), QPointF(19, 21), QPointF(19, 10.5), QPointF(15.5, 10.5)}));
    } else if (name == QLatin1String("download")) {
        p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
        p.drawPolyline(QPolygonF({QPointF(4.5, 16), QPointF(4.5, 20.5), QPointF(19.5, 20.5), QPointF(19.5, 16)}));
    } else if (name == QLatin1String("pin")) {
        QPainterPath pin;
        pin.moveTo(12, 22);
        pin.cubicTo(12, 22, 4.5, 14.5, 4.5, 9.5);
        // Starts at the left end of the circle and sweeps clockwise over the top to (19.5, 9.5),
        // where the second curve takes over.
        pin.arcTo(QRectF(4.5, 2, 15, 15), 180, -180);
        pin.cubicTo(19.5, 14.5, 12, 22, 12, 22);
        p.drawPath(pin);
        p.drawEllipse(QPointF(12, 9.5), 2.8, 2.8);
    }
    p.restore();
}

IstiwaRoundedAsset::IstiwaRoundedAsset(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &IstiwaRoundedAsset::changed, this, [this] { update(); });
}

void IstiwaRoundedAsset::setSource(const QString& s)
{
    if (_source != s) {
        _source = s;
        emit changed();
    }
}
void IstiwaRoundedAsset::setRadius(double r)
{
    if (_radius != r) {
        _radius = r;
        emit changed();
    }
}
void IstiwaRoundedAsset::setFade(const QColor& c)
{
    if (_fade != c) {
        _fade = c;
        emit changed();
    }
}

void IstiwaRoundedAsset::paint(QPainter* p)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, _radius, _radius);
    p->setClipPath(clip);
    const QSize natural = AssetCatalog::naturalSize(_source);
    // A 400 x 300 asset in a 200 x 200 box gets the scale max(0.5, 0.667), so it is drawn 267 x
    // 200 and loses about 33 on the left and on the right.
    if (!natural.isEmpty()) {
        // Cover the box, cropping what overflows.
        const qreal scale = std::max(box.width() / natural.width(), box.height() / natural.height());
        const QSizeF shown = QSizeF(natural) * scale;
        const QImage image = AssetCatalog::render(_source, shown.toSize());
        p->drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), image);
    }
    // Runs from the bottom up, over the picture, and also when no asset was found; the default
    // transparent fade then leaves no trace.
    QLinearGradient g(box.bottomLeft(), box.topLeft());
    g.setColorAt(0, _fade);
    g.setColorAt(1, Qt::transparent);
    p->fillRect(box, g);
    p->restore();
}

// No connection to changed is needed here: the setters reach update() through _set.
IstiwaShareCard::IstiwaShareCard(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

} // namespace zenvoro
