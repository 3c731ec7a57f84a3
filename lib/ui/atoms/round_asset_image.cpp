#include "lib/ui/atoms/round_asset_image.h"
#include "lib/generated/asset_catalog.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace zenvoro {

RoundAssetImage::RoundAssetImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { _cache = QImage(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { _cache = QImage(); });
}

void RoundAssetImage::setSource(const QString& s)
{
    QString path = s;
    path.remove(QStringLiteral("image://asset/"));
    if (path == _source)
        return;
    _source = path;
    _cache = QImage();
    update();
    emit changed();
}

void RoundAssetImage::paint(QPainter* p)
{
    const qreal side = std::min(width(), height());
    if (side <= 0 || _source.isEmpty())
        return;
    // At the screen's pixels: the painted item's own picture has as many.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int px = int(std::ceil(side * dpr));
    if (_cache.isNull() || _cache.width() != px)
        _cache = AssetCatalog::render(_source, QSize(px, px));
    if (_cache.isNull())
        return;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath circle;
    circle.addEllipse(box);
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->setClipPath(circle);
    p->drawImage(box, _cache);
}

} // namespace zenvoro
