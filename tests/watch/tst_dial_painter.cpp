// The nine dial designs: image names, and that each layer draws something of
// its own.
#include "watch/dial/dial_painter.h"

#include <QSet>
#include <QTest>

using namespace zenvoro::watch;
using Layer = DialPainter::Layer;
Q_DECLARE_METATYPE(zenvoro::watch::DialPainter::Layer)

class TstDialPainter : public QObject {
    Q_OBJECT
private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("design");
        QTest::addColumn<Layer>("layer");
        QTest::newRow("dial") << "compass1" << true << 0 << Layer::Dial;
        QTest::newRow("marker") << "kaabe9" << true << 8 << Layer::Kaaba;
        QTest::newRow("active") << "compass4active" << true << 3 << Layer::Active;
        QTest::newRow("negative") << "compass2negative" << true << 1 << Layer::Negative;
        QTest::newRow("page 0") << "compass0" << false << 0 << Layer::Dial;
        QTest::newRow("page 10") << "compass10" << false << 0 << Layer::Dial;
        QTest::newRow("marker has no state") << "kaabe1active" << false << 0 << Layer::Dial;
        QTest::newRow("junk") << "../compass1" << false << 0 << Layer::Dial;
        QTest::newRow("trailing newline") << "compass1\n" << false << 0 << Layer::Dial;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QFETCH(int, design);
        QFETCH(Layer, layer);
        int d = -1;
        Layer l = Layer::Dial;
        QCOMPARE(DialPainter::parseImageName(name, d, l), ok);
        if (ok) {
            QCOMPARE(d, design);
            QCOMPARE(l, layer);
        }
    }

    void designsDiffer()
    {
        QSet<QByteArray> seen;
        for (int i = 0; i < DialDesign::count(); ++i) {
            const QImage img = DialPainter(i, Layer::Dial).render(120);
            QVERIFY(img.pixelColor(60, 60).alpha() == 255); // an opaque face
            QVERIFY(img.pixelColor(0, 0).alpha() == 0);     // a round dial
            seen.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
        }
        QCOMPARE(seen.size(), 9);
    }

    void overlayShowsState()
    {
        const QImage active = DialPainter(0, Layer::Active).render(120);
        const QImage negative = DialPainter(0, Layer::Negative).render(120);
        QVERIFY(active != negative);
        // The ring at 3 o'clock is green only when aligned.
        const QColor ring = active.pixelColor(60 + int(60 * 0.91), 60);
        QVERIFY2(ring.green() > ring.red() && ring.alpha() > 0, qPrintable(ring.name(QColor::HexArgb)));
        QCOMPARE(negative.pixelColor(60 + int(60 * 0.91), 60).alpha(), 0);
        // Overlay and marker leave the middle of the dial visible around them.
        QCOMPARE(DialPainter(0, Layer::Kaaba).render(120).pixelColor(90, 90).alpha(), 0);
    }
};

QTEST_MAIN(TstDialPainter)
#include "tst_dial_painter.moc"
