// Reading the app's own PNG bytes: the picture comes back whole, bad bytes
// give a null picture, and no image-format plugin is loaded for it (Qt's
// reader asks every plugin first, which maps them and the libraries they
// bring into a start's memory).
#include "lib/utils/png_bytes.h"

#include <QFile>
#include <QtTest>

using namespace zenvoro;

namespace {

bool imageFormatPluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

class TestPngBytes : public QObject {
    Q_OBJECT
private slots:
    void readsItsPicturesWithoutTheFormatPlugins()
    {
        QImage img(21, 9, QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgba((x * 37) & 0xFF, (y * 91) & 0xFF, (x + y) & 0xFF, (x * 7 + y * 3) & 0xFF));
        const QByteArray bytes = storedPng(img);

        QCOMPARE(readPng(bytes).convertToFormat(QImage::Format_ARGB32), img);
        QVERIFY(readPng(QByteArray()).isNull());
        QVERIFY(readPng(bytes.left(bytes.size() / 2)).isNull());
        QVERIFY(readPng(QByteArray("GIF89a not a png")).isNull());
        QVERIFY(!imageFormatPluginLoaded());

        // The check sees them: Qt's own reader, told the format, loads them.
        QVERIFY(!QImage::fromData(bytes, "PNG").isNull());
        if (!imageFormatPluginLoaded())
            QSKIP("no image-format plugins installed");
    }
};

QTEST_GUILESS_MAIN(TestPngBytes)
#include "tst_png_bytes.moc"
