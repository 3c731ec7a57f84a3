#include "lib/generated/asset_catalog.h"
#include <QCache>
#include <algorithm>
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

namespace {
QImage draw(const Entry& entry, QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    entry.painter(p, QSizeF(size));
    return img;
}
} // namespace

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
    const QImage img = draw(*it, size);
    QMutexLocker locked(&lock);
    cache.insert(key, new QImage(img), size.width() * size.height());
    return img;
}

QImage AssetCatalog::renderUncached(const QString& path, QSize size)
{
    auto it = registry().constFind(normalise(path));
    if (it == registry().constEnd())
        return {};
    return draw(*it, size.isValid() && !size.isEmpty() ? size : it->natural);
}

QImage trimmedAboutCentre(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = argb.width(), h = argb.height();
    // The margins every side can lose: as wide as the nearest drawn pixel
    // leaves on that side and on the opposite one.
    int mx = w / 2, my = h / 2;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int first = 0;
        while (first < w && qAlpha(line[first]) == 0)
            ++first;
        if (first == w)
            continue;
        int last = w - 1;
        while (qAlpha(line[last]) == 0)
            --last;
        mx = std::min({mx, first, w - 1 - last});
        my = std::min({my, y, h - 1 - y});
    }
    if (mx == w / 2 && my == h / 2)
        return image; // nothing drawn
    if (mx == 0 && my == 0)
        return image;
    return image.copy(mx, my, w - 2 * mx, h - 2 * my);
}

QImage AssetImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Query items: "mark=<path>&turn=<degrees>" draws a second picture over
    // the first, turned about the centre (a dial with its mark, so the two
    // turn on screen as one picture); "trim=1" answers only the part, centred
    // like the whole, that holds what is drawn, so a turned or copied picture
    // carries no transparent border (the item is sized from the answer).
    // Other query items (QML may add "?v=" to force reloads) are ignored.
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
    const bool trim = query.queryItemValue(QStringLiteral("trim")) == QLatin1String("1");
    QImage img;
    if (mark.isEmpty()) {
        img = trim ? trimmedAboutCentre(AssetCatalog::renderUncached(path, target)) : AssetCatalog::render(path, target);
    } else {
        // Only the composed picture is kept (by QML, while it is shown).
        img = AssetCatalog::renderUncached(path, target);
        const QImage over = img.isNull() ? QImage() : AssetCatalog::renderUncached(mark, img.size());
        if (!over.isNull()) {
            const double turn = query.queryItemValue(QStringLiteral("turn")).toDouble();
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.translate(img.width() / 2.0, img.height() / 2.0);
            p.rotate(turn);
            p.translate(-over.width() / 2.0, -over.height() / 2.0);
            p.drawImage(0, 0, over);
        }
        if (trim)
            img = trimmedAboutCentre(img);
    }
    if (size)
        *size = img.size();
    return img;
}

} // namespace zenvoro
