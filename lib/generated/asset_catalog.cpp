#include "lib/generated/asset_catalog.h"
#include <QCache>
#include <QHash>

namespace zenvoro {

namespace {
struct Entry {
    QSize natural;
    AssetCatalog::Painter painter;
};
QHash<QString, Entry>& registry()
{
    static QHash<QString, Entry> r;
    return r;
}
QString normalise(QString path)
{
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}
} // namespace

bool AssetCatalog::add(const QString& path, QSize naturalSize, Painter painter)
{
    registry().insert(normalise(path), Entry{naturalSize, std::move(painter)});
    return true;
}

bool AssetCatalog::contains(const QString& path) { return registry().contains(normalise(path)); }

QStringList AssetCatalog::paths()
{
    QStringList l = registry().keys();
    l.sort();
    return l;
}

QSize AssetCatalog::naturalSize(const QString& path) { return registry().value(normalise(path)).natural; }

QImage AssetCatalog::render(const QString& path, QSize size)
{
    auto it = registry().constFind(normalise(path));
    if (it == registry().constEnd())
        return {};
    if (!size.isValid() || size.isEmpty())
        size = it->natural;
    static QCache<QString, QImage> cache(64 * 1024 * 1024 / 4); // cost in pixels
    const QString key = normalise(path) + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    if (QImage* hit = cache.object(key))
        return *hit;
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        it->painter(p, QSizeF(size));
    }
    cache.insert(key, new QImage(img), size.width() * size.height());
    return img;
}

QImage AssetImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Strip a query (QML may add "?v=" to force reloads).
    const QString path = id.section(QLatin1Char('?'), 0, 0);
    QSize natural = AssetCatalog::naturalSize(path);
    QSize target = requestedSize;
    if (target.width() <= 0 && target.height() <= 0)
        target = natural;
    else if (target.width() <= 0 && natural.height() > 0)
        target.setWidth(natural.width() * target.height() / natural.height());
    else if (target.height() <= 0 && natural.width() > 0)
        target.setHeight(natural.height() * target.width() / natural.width());
    QImage img = AssetCatalog::render(path, target);
    if (size)
        *size = img.size();
    return img;
}

} // namespace zenvoro
