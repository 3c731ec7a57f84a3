#include "lib/generated/asset_catalog.h"
#include <QCache>
#include <QHash>
#include <QMutex>
#include <QUrlQuery>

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
    const QString key = normalise(path) + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    // A few recent pictures are kept for painters that draw them again and
    // again. QML keeps the pictures it shows in its own cache; a larger cache
    // here would only keep pictures nobody shows any more (the splash icons
    // after start-up). QML's image reader thread renders too, hence the lock.
    static QMutex lock;
    static QCache<QString, QImage> cache(2 * 1024 * 1024 / 4); // cost in pixels
    {
        QMutexLocker locked(&lock);
        if (QImage* hit = cache.object(key))
            return *hit;
    }
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        it->painter(p, QSizeF(size));
    }
    QMutexLocker locked(&lock);
    cache.insert(key, new QImage(img), size.width() * size.height());
    return img;
}

QImage AssetImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // A query may add a second picture drawn over the first, turned about the
    // centre: "<path>?mark=<path>&turn=<degrees>" (a dial with its mark, so
    // the two turn on screen as one picture). Other query items (QML may add
    // "?v=" to force reloads) are ignored.
    const QString path = id.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(id.section(QLatin1Char('?'), 1));
    QSize natural = AssetCatalog::naturalSize(path);
    QSize target = requestedSize;
    if (target.width() <= 0 && target.height() <= 0)
        target = natural;
    else if (target.width() <= 0 && natural.height() > 0)
        target.setWidth(natural.width() * target.height() / natural.height());
    else if (target.height() <= 0 && natural.width() > 0)
        target.setHeight(natural.height() * target.width() / natural.width());
    const QString mark = query.queryItemValue(QStringLiteral("mark"), QUrl::FullyDecoded);
    if (mark.isEmpty()) {
        const QImage img = AssetCatalog::render(path, target);
        if (size)
            *size = img.size();
        return img;
    }
    // A turning dial asks for the same two pictures on every turn, whatever
    // their size: the last pair is kept here.
    static QMutex lock;
    static QString pairKey;
    static QImage pairBase, pairOver;
    const QString key = path + QLatin1Char('@') + QString::number(target.width()) + QLatin1Char('x') +
                        QString::number(target.height()) + QLatin1Char('+') + mark;
    QImage img, over;
    {
        QMutexLocker locked(&lock);
        if (key != pairKey) {
            pairBase = AssetCatalog::render(path, target);
            pairOver = pairBase.isNull() ? QImage() : AssetCatalog::render(mark, pairBase.size());
            pairKey = key;
        }
        img = pairBase;
        over = pairOver;
    }
    if (!img.isNull() && !over.isNull()) {
        const double turn = query.queryItemValue(QStringLiteral("turn")).toDouble();
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(img.width() / 2.0, img.height() / 2.0);
        p.rotate(turn);
        p.translate(-over.width() / 2.0, -over.height() / 2.0);
        p.drawImage(0, 0, over);
    }
    if (size)
        *size = img.size();
    return img;
}

} // namespace zenvoro
