/*
 * Checks that pictures named by path can be drawn, and that the code serving them keeps size,
 * centre and transparency intact. Paths come from the compass, marker and asset tables, go through
 * AssetCatalog, AssetImageProvider or ImageUtil, and end as images whose pixels or sizes are
 * compared. One helper tells what is wrong with a picture, another reduces it to a hash so that
 * pictures can be told apart. The slots share no state and need no order; a slot with a _data twin
 * runs once for each row the twin adds.
 */
#include "lib/core/constants/application_constants.h"
#include "lib/core/constants/assets.h"
#include "lib/core/constants/custom_theme_assets.h"
#include "lib/generated/asset_catalog.h"
#include "lib/utils/image_util.h"
#include "lib/utils/png_bytes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QSet>
#include <QTest>

using namespace zenvoro;

namespace {
// The catalogued image drawn at its natural size is a real picture: not
// null, not empty, and not fully transparent.
QString problemWith(const QString& path)
{
    // The result is the complaint as text, empty for a good picture. QVERIFY2 leaves only the
    // function it stands in, so the check itself has to sit in the calling slot and this helper
    // just reports.
    if (!AssetCatalog::contains(path))
        return QStringLiteral("not registered");
    const QImage img = AssetCatalog::render(path);
    // This comes before the pixel scan because an image without rows would fall through the loops
    // and be reported as fully transparent, which is the wrong reason.
    if (img.isNull() || img.width() < 1 || img.height() < 1)
        return QStringLiteral("empty picture");
    // ARGB32 holds one QRgb per pixel, which is what allows the scan lines to be read as QRgb
    // arrays whatever format render returned.
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    // A single pixel with alpha above 0 ends the scan, so only a picture with nothing drawn is
    // read down to its last row.
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) > 0)
                return {};
    }
    return QStringLiteral("fully transparent");
}

// Hashes the pixels of a picture drawn at one common size, so equal hashes mean equal looks even
// when the natural sizes differ. The path is not part of the hash, which is how two names for the
// same drawing are caught.
QByteArray fingerprint(const QString& path)
{
    // Both the size and the format must be fixed here, since the hash runs over raw memory. With
    // four bytes a pixel the rows need no padding, so no stray bytes get into it.
    const QImage img = AssetCatalog::render(path, QSize(96, 96)).convertToFormat(QImage::Format_ARGB32);
    return QCryptographicHash::hash(QByteArrayView(img.constBits(), img.sizeInBytes()), QCryptographicHash::Sha1);
}
} // namespace

class TestAssetCatalogue : public QObject {
    Q_OBJECT
private slots:
    // The list counts from 0 and the file names from 1: index 0 must give compass1 and index 8
    // compass9. Checking both ends together with the size catches numbering that is off by one.
    // Arrow names take a hyphen, while the qibla and preview names take an underscore.
    void compassSetsFollowTheDesignIndex()
    {
        const auto& sets = ApplicationConstants::compassImages();
        QCOMPARE(sets.size(), 9);
        QCOMPARE(sets[0].dialImage.path(), QStringLiteral("asset/image/compass/compass1.png"));
        QCOMPARE(sets[0].qiblaImage.path(), QStringLiteral("asset/image/compass/compass1_qibla.png"));
        QCOMPARE(sets[0].arrowImage.path(), QStringLiteral("asset/image/compass/compass1-arrow.png"));
        QCOMPARE(sets[0].activeArrowImage.path(), QStringLiteral("asset/image/compass/compass1-arrow-active.png"));
        QCOMPARE(sets[0].previewImage.path(), QStringLiteral("asset/image/compass/compass1_pre.png"));
        QCOMPARE(sets[8].dialImage.path(), QStringLiteral("asset/image/compass/compass9.png"));
        QCOMPARE(sets[8].activeArrowImage.path(), QStringLiteral("asset/image/compass/compass9-arrow-active.png"));
        // Built once and kept.
        QCOMPARE(&ApplicationConstants::compassImages(), &sets);
    }

    // Unlike the compass sets, a marker's index is the number in its file name, so index 12 gives
    // marker_12 and the list runs from 0 to 12.
    void markerPairsFollowTheStyleIndex()
    {
        const auto& pairs = ApplicationConstants::markerImages();
        QCOMPARE(pairs.size(), 13);
        QCOMPARE(pairs[0].activeImage.path(), QStringLiteral("asset/image/marker_0_active.png"));
        QCOMPARE(pairs[0].plainImage.path(), QStringLiteral("asset/image/marker_0.png"));
        QCOMPARE(pairs[4].plainImage.path(), QStringLiteral("asset/image/marker_4.png"));
        QCOMPARE(pairs[12].activeImage.path(), QStringLiteral("asset/image/marker_12_active.png"));
        QCOMPARE(pairs[12].plainImage.path(), QStringLiteral("asset/image/marker_12.png"));
    }

    void everyNamedImageIsDrawn_data()
    {
        QTest::addColumn<QString>("path");
        // Nine sets of five pictures give 45 rows. The path doubles as the row name, so a failing
        // run names the picture at once.
        for (const auto& set : ApplicationConstants::compassImages())
            for (const auto& img : {set.dialImage, set.qiblaImage, set.arrowImage, set.activeArrowImage, set.previewImage})
                QTest::newRow(qPrintable(img.path())) << img.path();
        for (const auto& pair : ApplicationConstants::markerImages())
            for (const auto& img : {pair.activeImage, pair.plainImage})
                QTest::newRow(qPrintable(img.path())) << img.path();
        for (const auto& img : Assets::images())
            QTest::newRow(qPrintable(img.path())) << img.path();
        // The themed lookup picks its path from a dark and a normal variant, and the answer must
        // be drawable too. The prefix keeps the row name distinct should the same path already
        // have a row above.
        for (const QString& p : {CustomThemeAssets::themedImageString(Assets::darkMiniMosquePin().path(),
                                                                       Assets::miniMosquePin().path())})
            QTest::newRow(qPrintable(QStringLiteral("themed ") + p)) << p;
    }
    void everyNamedImageIsDrawn()
    {
        QFETCH(QString, path);
        const QString problem = problemWith(path);
        QVERIFY2(problem.isEmpty(), qPrintable(path + QStringLiteral(": ") + problem));
    }

    void everyRegisteredPathRenders()
    {
        // Nothing in the catalogue is a dead entry either.
        const QStringList paths = AssetCatalog::paths();
        // This is a lower bound, 104 in all, so adding pictures does not break it but losing some
        // can. 45 is nine compass sets of five, 26 is thirteen marker pairs, and 16 equals the
        // number of flags checked below.
        QVERIFY(paths.size() >= 45 + 26 + 17 + 16);
        // Works from the catalogue's own list, the opposite direction to the rows above, so it
        // also reaches pictures that no table names. The first bad path ends the loop.
        for (const QString& p : paths) {
            const QString problem = problemWith(p);
            QVERIFY2(problem.isEmpty(), qPrintable(p + QStringLiteral(": ") + problem));
        }
    }

    void aFlagForEveryLanguage()
    {
        const QStringList codes = Assets::flagLanguageCodes();
        QCOMPARE(codes.size(), 16);
        // A set drops duplicates, so 16 here as well as in the list means that no code occurs
        // twice.
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 16);
        // The path is put together by hand instead of through Assets::flag, so the naming rule,
        // language code plus .png, is tested on its own.
        for (const QString& c : codes)
            QVERIFY2(AssetCatalog::contains(QStringLiteral("asset/image/flags/") + c + QStringLiteral(".png")), qPrintable(c));
        QCOMPARE(Assets::flag(QStringLiteral("tr")).path(), QStringLiteral("asset/image/flags/tr.png"));
    }

    // Hashes go into sets, where two designs that draw the same picture collapse into one entry.
    // Nine dials must therefore leave nine hashes; a copied design would leave eight.
    void designsAndStylesAreDistinct()
    {
        QSet<QByteArray> dials, previews, markers;
        for (const auto& set : ApplicationConstants::compassImages()) {
            dials.insert(fingerprint(set.dialImage.path()));
            previews.insert(fingerprint(set.previewImage.path()));
            // The lit arrow has to look different from the plain one within its own set. Arrows
            // are not compared across sets, so two designs may share one.
            QVERIFY(fingerprint(set.arrowImage.path()) != fingerprint(set.activeArrowImage.path()));
        }
        QCOMPARE(dials.size(), 9);
        QCOMPARE(previews.size(), 9);
        for (const auto& pair : ApplicationConstants::markerImages()) {
            markers.insert(fingerprint(pair.plainImage.path()));
            // The same rule for markers: the active picture must differ from the plain one of its
            // pair, while only the plain ones must differ between styles.
            QVERIFY(fingerprint(pair.plainImage.path()) != fingerprint(pair.activeImage.path()));
        }
        QCOMPARE(markers.size(), 13);
    }

    void layersOfADialShareOneSquare()
    {
        // The dial, qibla mark and arrows are stacked centred on each other.
        for (const auto& set : ApplicationConstants::compassImages()) {
            const QSize dial = AssetCatalog::naturalSize(set.dialImage.path());
            // The dial must be square, and the layers below are then held to exactly its size. A
            // layer of another size would be scaled differently when fitted to the same box, and
            // its centre and length would no longer match the dial.
            QCOMPARE(dial.width(), dial.height());
            QCOMPARE(AssetCatalog::naturalSize(set.qiblaImage.path()), dial);
            QCOMPARE(AssetCatalog::naturalSize(set.arrowImage.path()), dial);
            QCOMPARE(AssetCatalog::naturalSize(set.activeArrowImage.path()), dial);
        }
    }

    // A picture trimmed about its centre keeps every drawn pixel at the same
    // place relative to the centre and loses only transparent margins.
    void trimmingKeepsTheCentre_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("drawn");
        QTest::addColumn<QSize>("expected");
        // The pixel at column 4, row 1 of a 10 by 10 picture has 4 free columns on its left and 5
        // on its right, and 1 free row above and 8 below. The smaller margin is cut from both
        // sides: 10 - 2*4 = 2 wide, 10 - 2*1 = 8 high.
        QTest::newRow("dot above the centre") << QSize(10, 10) << QRect(4, 1, 1, 1) << QSize(2, 8);
        // Columns 7 to 9 of 11 leave one free column on the right, so one goes from each side and
        // 9 remain. Row 4 is the middle of 9, so the height shrinks to 1.
        QTest::newRow("bar off to the right") << QSize(11, 9) << QRect(7, 4, 3, 1) << QSize(9, 1);
        QTest::newRow("corner to corner") << QSize(8, 6) << QRect(0, 0, 8, 6) << QSize(8, 6);
        // Touching the top edge forbids any cut in height, even though the lower rows are empty,
        // because a cut on one side alone would move the centre.
        QTest::newRow("touches one edge only") << QSize(9, 9) << QRect(4, 0, 1, 2) << QSize(1, 9);
        // With nothing drawn there is no margin to measure, and the picture must come back at full
        // size, not as an empty image.
        QTest::newRow("nothing drawn") << QSize(7, 5) << QRect() << QSize(7, 5);
    }
    void trimmingKeepsTheCentre()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, drawn);
        QFETCH(QSize, expected);
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // For the empty QRect of the last row, right and bottom lie one below left and top, so
        // neither loop runs and the image stays transparent.
        for (int y = drawn.top(); y <= drawn.bottom(); ++y)
            for (int x = drawn.left(); x <= drawn.right(); ++x)
                img.setPixel(x, y, qRgba(10, 20, 30, 255));
        const QImage trimmed = trimmedAboutCentre(img);
        QCOMPARE(trimmed.size(), expected);
        // Both differences are even, since equal amounts go from opposite sides, so the halving is
        // exact. For the first row this gives (4, 1).
        const QPoint offset((size.width() - expected.width()) / 2, (size.height() - expected.height()) / 2);
        QCOMPARE(trimmed, img.copy(QRect(offset, expected)));
    }

    // The compass page asks for its dial (with the Kaaba mark) and its needles
    // trimmed: the same pixels as the middle of the whole picture, no more
    // than what is drawn, and for a needle much less than its square.
    void providerTrimsCompassPicturesAboutTheCentre_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<double>("largestShare");
        // The mark's path travels inside a query value, so its slashes are written as %2F. The
        // same mark and turn go into both ids, which keeps the trimmed and the whole picture
        // comparable.
        const QString mark = QStringLiteral("&mark=asset%2Fimage%2Fcompass%2Fcompass2_qibla.png&turn=151.60");
        QTest::newRow("dial") << QStringLiteral("asset/image/compass/compass2.png?trim=1")
                              << QStringLiteral("asset/image/compass/compass2.png?v=1") << 1.0;
        QTest::newRow("dial with mark") << QStringLiteral("asset/image/compass/compass2.png?trim=1") + mark
                                        << QStringLiteral("asset/image/compass/compass2.png?v=1") + mark << 1.0;
        // The share is an upper limit on the trimmed area against the box. At 337 by 337, which is
        // 113569 pixels, 0.2 allows a needle about 22700 of them. The dials use 1.0, which leaves
        // only the smaller-than-the-box check to bite.
        QTest::newRow("needle") << QStringLiteral("asset/image/compass/compass2-arrow.png?trim=1")
                                << QStringLiteral("asset/image/compass/compass2-arrow.png") << 0.2;
        QTest::newRow("lit needle") << QStringLiteral("asset/image/compass/compass5-arrow-active.png?trim=1")
                                    << QStringLiteral("asset/image/compass/compass5-arrow-active.png") << 0.6;
    }
    void providerTrimsCompassPicturesAboutTheCentre()
    {
        QFETCH(QString, id);
        QFETCH(QString, whole);
        QFETCH(double, largestShare);
        AssetImageProvider provider;
        // The odd side gives the box a true middle pixel. Cutting the same amount from both sides
        // then leaves an odd width and height.
        const QSize box(337, 337);
        QSize answered;
        // The size passed back must be that of the trimmed picture and not of the requested box,
        // which the comparison with answered below checks. The second request passes a null
        // pointer instead, so the provider has to cope without one.
        const QImage trimmed = provider.requestImage(id, &answered, box);
        const QImage full = provider.requestImage(whole, nullptr, box);
        QCOMPARE(full.size(), box);
        QCOMPARE(answered, trimmed.size());
        // Strictly smaller in both directions: a provider that ignored the trim request would
        // return the whole box and fail here.
        QVERIFY(trimmed.width() < box.width() && trimmed.height() < box.height());
        QVERIFY(trimmed.width() * trimmed.height() <= largestShare * box.width() * box.height());
        const QRect middle(QPoint((box.width() - trimmed.width()) / 2, (box.height() - trimmed.height()) / 2), trimmed.size());
        QCOMPARE(trimmed, full.copy(middle));
        // Ties the provider to the helper tested above: its trimmed answer equals the finished
        // full-size picture cut afterwards, mark included.
        QCOMPARE(trimmedAboutCentre(full), trimmed);
    }

    void mapBackgroundIsOpaque()
    {
        // A .jpg has no transparency.
        const QImage img = Assets::zoomIn().image().convertToFormat(QImage::Format_ARGB32);
        // Looks at every seventh pixel in both directions, about one in 49, which keeps the slot
        // quick on a large picture.
        for (int y = 0; y < img.height(); y += 7)
            for (int x = 0; x < img.width(); x += 7)
                QCOMPARE(qAlpha(img.pixel(x, y)), 255);
    }

    void pngBytesAtAWidth_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("marker at 130") << "asset/image/marker_4.png" << 130 << QSize(130, 130);
        // Only the width is asked for and the height follows the picture's own proportions, here
        // 132 for 110, a ratio of 1.2. A square result would mean that the aspect was lost.
        QTest::newRow("kaaba at 110") << "asset/image/kaabeicon.png" << 110 << QSize(110, 132);
        QTest::newRow("flat kaaba at 130") << "asset/image/kaabeicon_flat.png" << 130 << QSize(130, 130);
        QTest::newRow("pin keeps its aspect") << "asset/image/mosquePinSelected.png" << 100 << QSize(100, 122);
    }
    void pngBytesAtAWidth()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(QSize, expected);
        auto t = ImageUtil::getBytesFromAsset(path, width);
        // The task has to be finished on return, because nothing here runs an event loop that
        // could complete it later.
        QVERIFY(t.isDone() && !t.hasError());
        const QByteArray bytes = t.result();
        // The signature is checked apart from decoding, so a failure shows whether the bytes are
        // no PNG at all or a broken one.
        QVERIFY(bytes.startsWith("\x89PNG"));
        QImage decoded;
        QVERIFY(decoded.loadFromData(bytes, "PNG"));
        QCOMPARE(decoded.size(), expected);
    }

    // The in-app PNG writer: any reader gets the same pixels back, alpha and
    // all, also past one stored block (65535 bytes) and for odd sizes.
    void storedPngReadsBackExactly_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("odd") << QSize(13, 7);
        // 300 by 200 pixels at four bytes each are 240000 bytes before any row overhead, so at
        // least four stored blocks are needed and the joins between them are tested.
        QTest::newRow("several blocks") << QSize(300, 200);
    }
    void storedPngReadsBackExactly()
    {
        QFETCH(QSize, size);
        QImage img(size, QImage::Format_ARGB32);
        // Every channel follows its own formula, so swapped channels or shifted rows show up. Some
        // pixels are fully transparent yet coloured: at (1, 83) alpha is 256 & 0xFF = 0 while the
        // colour is 37, 129, 84. A detour through a premultiplied format would lose that colour.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y, qRgba((x * 37) & 0xFF, (y * 91) & 0xFF, (x + y) & 0xFF, (x * 7 + y * 3) & 0xFF));
        const QByteArray bytes = storedPng(img);
        QImage decoded;
        QVERIFY(decoded.loadFromData(bytes, "PNG"));
        QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), img);
        // A null image gives no bytes at all, not a header without pixels.
        QVERIFY(storedPng(QImage()).isEmpty());
    }

    void pngBytesFailForBadRequests()
    {
        auto missing = ImageUtil::getBytesFromAsset(QStringLiteral("asset/image/nothing.png"), 100);
        // Failure arrives through the finished task and not as an exception from the call itself;
        // only reading the result throws, as the next check shows.
        QVERIFY(missing.isDone() && missing.hasError());
        QVERIFY_THROWS_EXCEPTION(ImageError, missing.result());
        // The path exists this time, so the zero width alone must cause the error.
        auto zero = ImageUtil::getBytesFromAsset(QStringLiteral("asset/image/marker_0.png"), 0);
        QVERIFY(zero.hasError());
    }

    void earthAnimationIsBundled()
    {
        QFile f(QStringLiteral(":/assets/lottie/earth.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonParseError err;
        // A parse failure yields an empty object and no exception, so the error code is compared
        // before any field is read.
        const QJsonObject doc = QJsonDocument::fromJson(f.readAll(), &err).object();
        QCOMPARE(err.error, QJsonParseError::NoError);
        QVERIFY(doc.value(QStringLiteral("w")).toInt() > 0);
        QVERIFY(doc.value(QStringLiteral("h")).toInt() > 0);
        QVERIFY(doc.value(QStringLiteral("fr")).toDouble() > 0);
        // In a Lottie file ip and op are the first and last frame marks, so op must be the larger
        // or the animation has no length.
        QVERIFY(doc.value(QStringLiteral("op")).toDouble() > doc.value(QStringLiteral("ip")).toDouble());
        QVERIFY(!doc.value(QStringLiteral("layers")).toArray().isEmpty());
    }

    void viewsReachAssetsByUrl()
    {
        QCOMPARE(Assets::splashIcon().url().toString(), QStringLiteral("image://asset/asset/image/splashIcon.png"));
        // The animation is a plain resource and bypasses the image provider. This qrc: URL and the
        // :/ path opened in the slot above name the same file.
        QCOMPARE(Assets::earthLottie().url().toString(), QStringLiteral("qrc:/assets/lottie/earth.json"));
        // An unknown path gives a null image that the caller can test for.
        QVERIFY(AssetGenImage(QStringLiteral("asset/image/nothing.png")).image().isNull());
        QCOMPARE(Assets::kaabeicon().imageAtWidth(110).size(), QSize(110, 132));
    }
};

// Makes the application object before the slots run; drawing needs the GUI one.
QTEST_MAIN(TestAssetCatalogue)
#include "tst_asset_catalogue.moc"
