// The shared poster is always 1080 x 1920 and shows the location pill only
// with a place.
#include "lib/ui/organisms/ar/istiwa_share_poster.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTest>

using namespace zenvoro;

namespace {
// Everything but the place and the photo is fixed, so two posters made from it differ only in what
// a test varies.
IstiwaShareContent content(const QString& place, const QByteArray& photo = {})
{
    IstiwaShareContent c;
    c.locationLabel = place;
    c.badge = QStringLiteral("Qibla Day");
    c.dateTimeLabel = QStringLiteral("July 16 - 12:27 PM");
    c.headline = QStringLiteral("I found the qibla by the sun's shadow, on the day the sun stood over the Kaaba");
    c.verified = QStringLiteral("Qibla alignment verified");
    c.photo = photo;
    return c;
}
QByteArray png(const QImage& img)
{
    // The buffer writes straight into this array, so the encoded image is complete here once the
    // save returns.
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}
} // namespace

class TstIstiwaSharePoster : public QObject {
    Q_OBJECT
private slots:
    void posterIsAlways1080By1920()
    {
        QImage decoded;
        QVERIFY(decoded.loadFromData(IstiwaSharePosterCard(content(QStringLiteral("Konya, TR"))).renderPng(), "PNG"));
        QCOMPARE(decoded.size(), QSize(1080, 1920));
        // When set, the variable's value is the path the decoded poster is written to, for looking
        // at it by eye; a normal run writes nothing.
        if (qEnvironmentVariableIsSet("ZENVORO_SAVE_POSTER"))
            decoded.save(qEnvironmentVariable("ZENVORO_SAVE_POSTER"));
    }

    void locationPillOnlyWithAPlace()
    {
        // The pill's dark translucent green sits at the top left of the content.
        const QColor with = IstiwaSharePosterCard(content(QStringLiteral("Konya, TR"))).render().pixelColor(70, 232 + 41);
        // The same pixel (70, 273) without a place shows the bare background. The pill darkens it,
        // so its green must be lower with the pill than without.
        const QColor without = IstiwaSharePosterCard(content(QString())).render().pixelColor(70, 232 + 41);
        QVERIFY(with != without);
        QVERIFY(with.green() < without.green());
    }

    void photoIsShownWholeAndNeverEnlarged()
    {
        const QRectF box = IstiwaSharePosterCard::photoRect();
        QVERIFY(box.height() > 600);
        // Smaller than the box both ways, so it keeps its 200 x 100 and is only centred.
        const QRectF small = IstiwaSharePosterCard::fitInside(QSizeF(200, 100), box);
        QCOMPARE(small.size(), QSizeF(200, 100));
        QCOMPARE(small.center(), box.center());
        // At 4000 high it is taller than the whole poster, so it must shrink until its height
        // equals the box's.
        const QRectF tall = IstiwaSharePosterCard::fitInside(QSizeF(480, 4000), box);
        QCOMPARE(tall.height(), box.height());
        // A photo paints where the fallback would have been.
        QImage red(480, 1039, QImage::Format_ARGB32);
        // Pure red is (255, 0, 0), which makes the photo easy to tell from the rest of the poster
        // at the box's centre.
        red.fill(Qt::red);
        const QImage withPhoto = IstiwaSharePosterCard(content(QString(), png(red))).render();
        const QColor centre = withPhoto.pixelColor(box.center().toPoint());
        QVERIFY(centre.red() > 200 && centre.green() < 60);
        // Bytes that don't decode must not stop the poster from rendering; the centre then lacks
        // the photo's red.
        const QImage undecodable = IstiwaSharePosterCard(content(QString(), QByteArray("not a png"))).render();
        QVERIFY(undecodable.pixelColor(box.center().toPoint()).red() < 200);
    }
};

QTEST_MAIN(TstIstiwaSharePoster)
#include "tst_istiwa_share_poster.moc"
