// The nine dial designs: image names, that each layer draws something of its
// own, and that they are the phone's designs in the phone's order.
#include "lib/generated/asset_catalog.h"
#include "watch/dial/dial_letters.h"
#include "watch/dial/dial_painter.h"

#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <cmath>

using namespace zenvoro::watch;
using Layer = DialPainter::Layer;
Q_DECLARE_METATYPE(zenvoro::watch::DialPainter::Layer)

namespace {
// A paint device that only counts what is drawn on it as text.
class TextCounter : public QPaintDevice {
public:
    int texts = 0;
    QPaintEngine* paintEngine() const override { return &_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 200;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextCounter& owner) : QPaintEngine(AllFeatures), _owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem&) override { ++_owner.texts; }
        Type type() const override { return User; }

    private:
        TextCounter& _owner;
    };
    mutable Engine _engine{*this};
};
} // namespace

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
        QTest::newRow("no page") << "compass" << false << 0 << Layer::Dial;
        QTest::newRow("state and more") << "compass1activex" << false << 0 << Layer::Dial;
        QTest::newRow("other case") << "Compass1" << false << 0 << Layer::Dial;
        QTest::newRow("unknown state") << "compass1lit" << false << 0 << Layer::Dial;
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
        for (int i = 0; i < zenvoro::dial::Design::count(); ++i) {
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
        // At the qibla the needle glows beside its tip; otherwise nothing is
        // drawn there.
        QVERIFY(active.pixelColor(84, 40).alpha() > 0);
        QCOMPARE(negative.pixelColor(84, 40).alpha(), 0);
        // Overlay and marker leave the middle of the dial visible around them.
        QCOMPARE(DialPainter(0, Layer::Kaaba).render(120).pixelColor(90, 90).alpha(), 0);
        QCOMPARE(negative.pixelColor(90, 90).alpha(), 0);
    }

    // The watch draws its dials' letters from kept outlines, never as text:
    // nothing else on its pages is text, so it loads no font.
    void dialsDrawNoText()
    {
        for (int i = 0; i < zenvoro::dial::Design::count(); ++i)
            for (Layer layer : {Layer::Dial, Layer::Kaaba, Layer::Active, Layer::Negative}) {
                TextCounter device;
                QPainter p(&device);
                DialPainter(i, layer).paint(p, QSizeF(200, 200));
                p.end();
                QVERIFY2(device.texts == 0, qPrintable(QStringLiteral("design %1, layer %2").arg(i).arg(int(layer))));
            }
    }

    // The kept letters are the fonts' own: a face drawn with them looks as
    // one drawn with the fonts, at the sizes a watch shows (edges may differ
    // by a shade; a whole letter moved or missing would not).
    void keptLettersLookAsTheFonts()
    {
        using namespace zenvoro::dial;
        for (int side : {96, 184, 200, 241}) {
            for (int i = 0; i < Design::count(); ++i) {
                auto face = [&](const LetterPainter* letters) {
                    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
                    img.fill(Qt::transparent);
                    QPainter p(&img);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setRenderHint(QPainter::TextAntialiasing);
                    zenvoro::draw::fitSquare(p, QSizeF(side, side), 1000);
                    paintFace(p, Design::at(i), Form::Watch, letters);
                    return img;
                };
                const QImage fonts = face(nullptr), kept = face(&DialLetters::instance());
                int off = 0, worst = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        const QRgb a = fonts.pixel(x, y), b = kept.pixel(x, y);
                        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                        off += d > 24;
                        worst = std::max(worst, d);
                    }
                const QString what = QStringLiteral("design %1 at %2 px: %3 pixels off, worst %4").arg(i).arg(side).arg(off).arg(worst);
                QVERIFY2(worst <= 80 && off <= side / 6, qPrintable(what));
            }
        }
    }

    // The watch follows the phone's design by index, so its dial i must be a
    // small form of the phone's design i: of the phone's nine dial faces, the
    // one nearest to the watch's dial i is the phone's dial i.
    void dialsAreSmallFormsOfThePhonesInOrder()
    {
        constexpr int side = 48;
        auto onGrey = [](const QImage& img) {
            QImage out(img.size(), QImage::Format_RGB32);
            out.fill(QColor(0x80, 0x80, 0x80));
            QPainter p(&out);
            p.drawImage(0, 0, img);
            return out;
        };
        auto distance = [](const QImage& a, const QImage& b) {
            double sum = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
                    sum += std::pow(ca.red() - cb.red(), 2) + std::pow(ca.green() - cb.green(), 2) +
                           std::pow(ca.blue() - cb.blue(), 2);
                }
            return sum;
        };
        QList<QImage> phone;
        for (int n = 1; n <= 9; ++n) {
            const QImage img = zenvoro::AssetCatalog::render(QStringLiteral("asset/image/compass/compass%1.png").arg(n), QSize(side, side));
            QVERIFY(!img.isNull());
            phone << onGrey(img);
        }
        QCOMPARE(zenvoro::dial::Design::count(), 9);
        for (int i = 0; i < 9; ++i) {
            const QImage watch = onGrey(DialPainter(i, Layer::Dial).render(side));
            int nearest = -1;
            double best = 0;
            for (int j = 0; j < 9; ++j) {
                const double dist = distance(watch, phone[j]);
                if (nearest < 0 || dist < best) {
                    nearest = j;
                    best = dist;
                }
            }
            QVERIFY2(nearest == i, qPrintable(QStringLiteral("watch dial %1 looks like phone design %2").arg(i).arg(nearest)));
        }
    }
};

QTEST_MAIN(TstDialPainter)
#include "tst_dial_painter.moc"
