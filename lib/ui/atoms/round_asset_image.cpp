#include "lib/ui/atoms/round_asset_image.h"
#include "lib/generated/asset_catalog.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageProvider>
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

void RoundAssetImage::setZoom(qreal z)
{
    if (qFuzzyCompare(z, _zoom) || z <= 0)
        return;
    _zoom = z;
    _cache = QImage();
    update();
    emit changed();
}

QImage RoundAssetImage::_load(int px) const
{
    static const QString scheme = QStringLiteral("image://");
    if (!_source.startsWith(scheme))
        return AssetCatalog::render(_source, QSize(px, px));
    const QString rest = _source.mid(scheme.size());
    QQmlEngine* engine = qmlEngine(this);
    auto* provider = engine ? dynamic_cast<QQuickImageProvider*>(engine->imageProvider(rest.section(QLatin1Char('/'), 0, 0))) : nullptr;
    if (!provider || provider->imageType() != QQmlImageProviderBase::Image)
        return {};
    QSize got;
    const QImage img = provider->requestImage(rest.section(QLatin1Char('/'), 1), &got, QSize(px, px));
    if (img.isNull() || img.size() == QSize(px, px))
        return img;
    // Filled and centred, as a cropped cover.
    const QImage cover = img.scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return cover.copy((cover.width() - px) / 2, (cover.height() - px) / 2, px, px);
}

void RoundAssetImage::paint(QPainter* p)
{
    const qreal side = std::min(width(), height());
    if (side <= 0 || _source.isEmpty())
        return;
    // At the screen's pixels: the painted item's own picture has as many.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int px = int(std::ceil(side * _zoom * dpr));
    if (_cache.isNull() || _cache.width() != px)
        _cache = _load(px);
    if (_cache.isNull())
        return;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath circle;
    circle.addEllipse(box);
    const QPointF c = box.center();
    const QRectF picture(c.x() - side * _zoom / 2, c.y() - side * _zoom / 2, side * _zoom, side * _zoom);
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->setClipPath(circle);
    p->drawImage(picture, _cache);
}

} // namespace zenvoro
