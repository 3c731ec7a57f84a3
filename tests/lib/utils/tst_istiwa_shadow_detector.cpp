/*
 * Paints synthetic BGRA frames and checks the ShadowReading that IstiwaShadowDetector::analyze
 * makes of them. makeFrame turns a grey-level callback into a frame, and band supplies the dark
 * stripe that counts as a stick shadow. The tests then vary row padding, shape, light, colour
 * order, frame size and missing data. QTest runs a slot once for each row its _data twin adds.
 */
#include "lib/utils/istiwa_shadow_detector.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <stdexcept>

using namespace zenvoro;

namespace {

// A BGRA frame whose grey level at (x, y) comes from `grey`; rows padded to
// `stride` bytes with `padding` bytes.
BgraFrame makeFrame(int w, int h, const std::function<int(int, int)>& grey, int stride = 0, uchar padding = 0)
{
    // A stride of 0 means tightly packed rows. A caller passing its own must give at least 4 * w,
    // or the last row would be written past the end of the buffer.
    if (stride == 0)
        stride = 4 * w;
    BgraFrame f;
    f.width = w;
    f.height = h;
    ImagePlane plane;
    plane.bytesPerRow = stride;
    plane.bytes = QByteArray(qsizetype(stride) * h, char(padding));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uchar v = uchar(grey(x, y));
            uchar* p = reinterpret_cast<uchar*>(plane.bytes.data()) + qsizetype(y) * stride + 4 * x;
            p[0] = v;
            p[1] = v;
            p[2] = v;
            p[3] = 255;
        }
    f.planes.append(plane);
    return f;
}

// 640 x 480, luma 200, with a dark vertical band through the middle that is
// 30 % of the sampling window wide and as high as the window.
int band(int x, int) { return (x >= 281.6 && x <= 358.4) ? 40 : 200; }

} // namespace

class TstIstiwaShadowDetector : public QObject {
    Q_OBJECT
private slots:
    void stickShadowBand()
    {
        const ShadowReading r = IstiwaShadowDetector::analyze(makeFrame(640, 480, band));
        QCOMPARE(r.bright, 200.0);
        QCOMPARE(r.dark, 40.0);
        QCOMPARE(r.contrast, 160.0);
        QCOMPARE(r.darkFrac, 160.0 / 520.0); // 8 of 26 columns, 20 rows
        // The band is 358.4 - 281.6 = 76.8 pixels wide, 30 % of a 256 pixel window, so 2.5
        // corresponds to a height of 192. The tolerance absorbs the coarse sampling grid.
        QVERIFY2(qAbs(r.elongation - 2.5) < 0.3, qPrintable(r.toString()));
        QCOMPARE(r.axisDeg, 90.0);
        QCOMPARE(r.cover, 1.0);
        QVERIFY(r.off < 0.02);
        QVERIFY(r.present);
    }

    void paddedStrideIsHonoured()
    {
        // Dark padding bytes would add dark samples if they were ever read.
        const ShadowReading plain = IstiwaShadowDetector::analyze(makeFrame(640, 480, band));
        // Rows take 2624 bytes here, the last 64 of them black padding. A reader stepping by 4 *
        // width would slip another 16 pixels on each row and see a slanted band.
        const ShadowReading padded = IstiwaShadowDetector::analyze(makeFrame(640, 480, band, 4 * 640 + 64, 0));
        QCOMPARE(padded.darkFrac, plain.darkFrac);
        QCOMPARE(padded.elongation, plain.elongation);
        QCOMPARE(padded.present, plain.present);
    }

    void shapesThatAreNotAStickShadow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("uniform") << 0;
        QTest::newRow("round blob") << 1;
        QTest::newRow("patch near the window edge") << 2;
        QTest::newRow("low light band") << 3;
    }
    void shapesThatAreNotAStickShadow()
    {
        QFETCH(int, kind);
        std::function<int(int, int)> grey;
        switch (kind) {
        case 0: grey = [](int, int) { return 180; }; break;
        case 1: grey = [](int x, int y) { return std::hypot(x - 320, y - 240) < 60 ? 30 : 210; }; break;
        case 2: grey = [](int x, int y) { return (x >= 192 && x < 242 && y >= 144 && y < 184) ? 30 : 210; }; break;
        // The same shape as the accepted band, but 10 on 90 instead of 40 on 200, so only the
        // light levels can cause the refusal.
        default: grey = [](int x, int y) { return band(x, y) == 40 ? 10 : 90; }; break;
        }
        const ShadowReading r = IstiwaShadowDetector::analyze(makeFrame(640, 480, grey));
        QVERIFY2(!r.present, qPrintable(r.toString()));
        switch (kind) {
        case 0:
            // Without dark samples there is no shape to measure, so the shape values are 0 and off
            // is 1.0, beyond the 0.5 allowed for the edge patch.
            QCOMPARE(r.darkFrac, 0.0);
            QCOMPARE(r.elongation, 0.0);
            QCOMPARE(r.cover, 0.0);
            QCOMPARE(r.off, 1.0);
            break;
        case 1: QVERIFY(qAbs(r.elongation - 1.0) < 0.15); break;
        case 2: QVERIFY2(r.off > 0.4 && r.off <= 0.5, qPrintable(r.toString())); break;
        default: QVERIFY(r.bright < 105); break;
        }
    }

    void oneSampleWideLine()
    {
        // One dark column of samples through the centre: no width at all.
        const ShadowReading r = IstiwaShadowDetector::analyze(makeFrame(640, 480, [](int x, int) { return x == 322 ? 20 : 200; }));
        // Length over a width of zero has no finite value, so 999 stands for it. Column 322 must
        // be a sampled one, or the line would go unseen.
        QCOMPARE(r.elongation, 999.0);
        QCOMPARE(r.cover, 1.0);
    }

    void byteOrderMatters()
    {
        auto coloured = [](bool swap) {
            BgraFrame f = makeFrame(120, 120, [](int, int) { return 0; });
            uchar* p = reinterpret_cast<uchar*>(f.planes[0].bytes.data());
            for (qsizetype i = 0; i < f.planes[0].bytes.size(); i += 4) {
                p[i + (swap ? 2 : 0)] = 250; // blue, or red when swapped
                p[i + (swap ? 0 : 2)] = 20;
            }
            return IstiwaShadowDetector::analyze(f);
        };
        // Byte 0 is blue and byte 2 is red, with green at 0. This gives 5.98 + 28.5 = 34.48,
        // rounded to 34; swapped, 74.75 + 2.28 = 77.03 rounds to 77.
        QCOMPARE(coloured(false).bright, std::round(0.299 * 20 + 0.114 * 250));
        QCOMPARE(coloured(true).bright, std::round(0.299 * 250 + 0.114 * 20));
    }

    void tooFewSamplesGiveTheEmptyReading()
    {
        const ShadowReading r = IstiwaShadowDetector::analyze(makeFrame(10, 10, band));
        QVERIFY(!r.present);
        QCOMPARE(r.bright, 0.0);
        QCOMPARE(r.off, 1.0);
    }

    void truncatedPlaneIsNeverReadPastItsEnd()
    {
        BgraFrame f = makeFrame(640, 480, band);
        // Half of 1228800 bytes is 614400, exactly 240 rows. The window lies around the middle of
        // the frame, so its upper part still yields samples.
        f.planes[0].bytes.truncate(f.planes[0].bytes.size() / 2);
        const ShadowReading r = IstiwaShadowDetector::analyze(f); // rows past the end are skipped
        QVERIFY(r.bright > 0);
    }

    void framesWithoutPlanesAreRefused()
    {
        BgraFrame f;
        f.width = 640;
        f.height = 480;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, IstiwaShadowDetector::analyze(f));
    }
};

QTEST_APPLESS_MAIN(TstIstiwaShadowDetector)
#include "tst_istiwa_shadow_detector.moc"
