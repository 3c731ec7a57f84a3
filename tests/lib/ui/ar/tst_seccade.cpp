// The prayer mat: theme codec, palette look-up, placement geometry, the
// ornament's helpers, the repaint rule, and a painted frame.
#include "lib/ui/organisms/ar/ar_seccade_painter.h"
#include "lib/ui/organisms/ar/seccade_theme.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace zenvoro;

namespace {
// Corners are products of fractions and sizes, so values such as 7.68 may be off in the last bits.
// An absolute tolerance of 1e-9 absorbs that.
bool near(const QPointF& a, const QPointF& b) { return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9; }
} // namespace

// Lets the optional be a test data column, so that a row can tell an absent text from an empty
// one.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSeccade : public QObject {
    Q_OBJECT
private slots:
    void decode_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<int>("motif");
        auto row = [](const char* name, std::optional<QString> t, const char* p, int m) {
            QTest::newRow(name) << t << QString::fromLatin1(p) << m;
        };
        row("absent", std::nullopt, "emerald", 0);
        row("empty", QString(), "emerald", 0);
        row("no bar", QStringLiteral("emerald"), "emerald", 0);
        row("crimson|2", QStringLiteral("crimson|2"), "crimson", 2);
        // The two halves are decoded apart: an unknown palette falls back to emerald, yet the
        // motif index 1 beside it is kept.
        row("unknown palette", QStringLiteral("purple|1"), "emerald", 1);
        row("bar first", QStringLiteral("|1"), "emerald", 1);
        row("no index", QStringLiteral("indigo|"), "indigo", 0);
        row("not a number", QStringLiteral("indigo|x"), "indigo", 0);
        // Valid motif indices are 0 to 2. Anything outside them, or not a number, becomes 0 and
        // leaves the palette as read.
        row("index 3", QStringLiteral("indigo|3"), "indigo", 0);
        row("index -1", QStringLiteral("indigo|-1"), "indigo", 0);
        row("extra pieces", QStringLiteral("ivory|1|9"), "ivory", 1);
        row("case matters", QStringLiteral("Emerald|0"), "emerald", 0);
    }
    void decode()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, palette);
        QFETCH(int, motif);
        const SeccadeTheme t = SeccadeTheme::decode(text);
        QCOMPARE(t.paletteId, palette);
        QCOMPARE(int(t.motif), motif);
    }

    void encodeRoundTrips()
    {
        // Covers each palette with all three motifs, so a palette added later is tested here
        // without a new row.
        for (const SeccadePalette& p : SeccadePalettes::all())
            for (int m = 0; m < 3; ++m) {
                const SeccadeTheme t{p.id, SeccadeMotifStyle(m)};
                QCOMPARE(SeccadeTheme::decode(t.encode()), t);
            }
        QCOMPARE((SeccadeTheme{QStringLiteral("crimson"), SeccadeMotifStyle::girih}).encode(), QStringLiteral("crimson|1"));
        const SeccadeTheme t = SeccadeTheme{}.copyWith(QStringLiteral("ivory"));
        // An absent argument to copyWith keeps the current value, so ivory survives the change of
        // motif and the text is ivory|2.
        QCOMPARE(t.copyWith(std::nullopt, SeccadeMotifStyle::arabesk).encode(), QStringLiteral("ivory|2"));
    }

    void byIdFallsBackToEmerald()
    {
        QCOMPARE(SeccadePalettes::byId(QString()).id, QStringLiteral("emerald"));
        QCOMPARE(SeccadePalettes::byId(QStringLiteral("sapphire")).id, QStringLiteral("emerald"));
        QCOMPARE(SeccadePalettes::byId(QStringLiteral("indigo")).base, QColor::fromRgba(0xFF152149));
    }

    void onlyIvoryTakesInk()
    {
        // Ivory has a light ground, luminance about 0.77 against 0.085 for emerald, so its
        // ornament is drawn in ink where the other palettes use light gold.
        for (const SeccadePalette& p : SeccadePalettes::all())
            QCOMPARE(ArSeccadePainter::motifColor(p), p.id == QLatin1String("ivory") ? p.ink : p.goldLight);
        QVERIFY(std::abs(relativeLuminance(SeccadePalettes::byId(QStringLiteral("ivory")).base) - 0.771) < 0.002);
        QVERIFY(std::abs(relativeLuminance(SeccadePalettes::emerald().base) - 0.085) < 0.002);
    }

    void groundedPlacement()
    {
        const QSizeF s(400, 800);
        const auto c = ArSeccadePainter::groundedCorners(s, 0, 0);
        QVERIFY(c);
        // The mat is a trapezoid centred on x = 200: the near edge is 276 wide at y = 584, the far
        // edge 172 wide at y = 320.
        QVERIFY(near(c->nearLeft, {62, 584}));
        QVERIFY(near(c->nearRight, {338, 584}));
        QVERIFY(near(c->farRight, {286, 320}));
        QVERIFY(near(c->farLeft, {114, 320}));
        const MatShadow sh = ArSeccadePainter::groundedShadow(s, 0, 0);
        // The shadow lies 2 px below the near edge and is a tenth wider than it: 276 * 1.1 =
        // 303.6.
        QVERIFY(near(sh.center, {200, 586}));
        QVERIFY(std::abs(sh.width - 303.6) < 1e-9);
        QVERIFY(std::abs(sh.height - 24) < 1e-9);
        // -20 degrees: shift -130, centre at 70.
        const auto left = ArSeccadePainter::groundedCorners(s, -20, 0);
        QVERIFY(std::abs((left->nearLeft.x() + left->nearRight.x()) / 2 - 70) < 1e-9);
        // 40 is drawn with its centre at the edge; beyond is hidden.
        const auto edge = ArSeccadePainter::groundedCorners(s, 40, 0);
        QVERIFY(edge);
        // A shift of 130 for 20 degrees is 6.5 px per degree, which would make 260 at 40 degrees.
        // The shift stops at 200 instead, half the width.
        QVERIFY(std::abs((edge->nearLeft.x() + edge->nearRight.x()) / 2 - 400) < 1e-9);
        // A hidden mat comes back as an empty optional on either side, so callers must test the
        // result before reading its corners.
        QVERIFY(!ArSeccadePainter::groundedCorners(s, 40.01, 0));
        QVERIFY(!ArSeccadePainter::groundedCorners(s, -40.01, 0));
        // A reserve puts the near edge that far above the bottom.
        QCOMPARE(ArSeccadePainter::groundedCorners(s, 0, 100)->nearLeft.y(), 700.0);
    }

    void dockedAndFlatPlacement()
    {
        const QSizeF s(400, 800);
        const MatCorners d = ArSeccadePainter::dockedCorners(s, 0);
        // With no reserve the near edge stays 24 px above the bottom, 800 - 24 = 776, and the mat
        // reaches 240 px up from there.
        QVERIFY(near(d.nearLeft, {56, 776}));
        QVERIFY(near(d.nearRight, {344, 776}));
        QVERIFY(near(d.farRight, {268, 536}));
        QVERIFY(near(d.farLeft, {132, 536}));
        const MatCorners r100 = ArSeccadePainter::dockedCorners(s, 100);
        // A reserve of 100 lifts both edges by 76, so the mat moves as a whole and keeps its depth
        // of 240.
        QCOMPARE(r100.nearLeft.y(), 700.0);
        QCOMPARE(r100.farLeft.y(), 460.0);
        // A reserve smaller than the 24 px margin changes nothing: the larger of the two counts,
        // and they are not added.
        QCOMPARE(ArSeccadePainter::dockedCorners(s, 10).nearLeft.y(), 776.0);
        const MatCorners flat = ArSeccadePainter::flatCorners(QSizeF(512, 800));
        // The flat mat is a rectangle inset by the same 7.68 px on each side, 1.5 percent of the
        // width 512, in height as well as in width.
        QVERIFY(near(flat.nearLeft, {7.68, 792.32}));
        QVERIFY(near(flat.farRight, {504.32, 7.68}));
        QVERIFY(std::abs(flat.nearWidth() - 496.64) < 1e-9);
    }

    void shadeAndQuadPositions()
    {
        // Each colour channel is multiplied and capped: 250 * 1.12 = 280 becomes 255. Alpha stays
        // at 128.
        QCOMPARE(ArSeccadePainter::shade(QColor(100, 200, 250, 128), 1.12), QColor(112, 224, 255, 128));
        QCOMPARE(ArSeccadePainter::shade(QColor(100, 200, 250), 0.5), QColor(50, 100, 125));
        // The corners are listed near left, near right, far right, far left. In at(), the first
        // value runs from left to right and the second from the far edge at 0 to the near edge at
        // 1.
        const MatCorners c{{0, 100}, {100, 100}, {80, 0}, {20, 0}};
        QVERIFY(near(c.at(0.5, 0), {50, 0}));
        QVERIFY(near(c.at(0.5, 1), {50, 100}));
        // Halfway down the left side lies between (20, 0) and (0, 100), which is (10, 50).
        QVERIFY(near(c.at(0, 0.5), {10, 50}));
    }

    void repaintRule()
    {
        const SeccadePalette& e = SeccadePalettes::emerald();
        SeccadePalette copy = e;
        copy.base = Qt::red; // same id: palettes compare by id
        // The baseline painter. Each check below changes a single argument against it, so a
        // failure names the value that the rule misjudges.
        const ArSeccadePainter a(10, false, SeccadeMode::docked, e, SeccadeMotifStyle::girih, 0.5, 0.25);
        QVERIFY(!ArSeccadePainter(10, false, SeccadeMode::docked, copy, SeccadeMotifStyle::girih, 0.5, 0.25).shouldRepaint(a));
        QVERIFY(ArSeccadePainter(10, false, SeccadeMode::docked, e, SeccadeMotifStyle::girih, 0.5, 0.26).shouldRepaint(a));
        QVERIFY(ArSeccadePainter(10, true, SeccadeMode::docked, e, SeccadeMotifStyle::girih, 0.5, 0.25).shouldRepaint(a));
        // The last argument is optional and counts too: leaving it out and passing 1 must differ.
        QVERIFY(ArSeccadePainter(10, false, SeccadeMode::docked, e, SeccadeMotifStyle::girih, 0.5, 0.25, 1).shouldRepaint(a));
    }

    void paintsInsideItsCornersOnly()
    {
        // A found, girih mat docked on a transparent canvas: pixels inside the
        // mat are opaque-ish, and the far corners of the canvas stay empty
        // (the ripples are clipped to the mat).
        QImage img(400, 800, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&img);
            ArSeccadePainter(0, true, SeccadeMode::docked, SeccadePalettes::emerald(), SeccadeMotifStyle::girih, 0.5, 0.3)
                .paint(p, img.size());
        }
        // The docked mat covers y from 536 to 776 at this size, so (200, 700) is on it and (200,
        // 200) is above its far edge.
        QVERIFY(qAlpha(img.pixel(200, 700)) == 255);
        QCOMPARE(qAlpha(img.pixel(5, 5)), 0);
        QCOMPARE(qAlpha(img.pixel(200, 200)), 0);
        // Hidden grounded mat paints nothing, not even its shadow.
        QImage none(400, 800, QImage::Format_ARGB32_Premultiplied);
        none.fill(Qt::transparent);
        {
            QPainter p(&none);
            // 41 degrees is just past the limit of 40 for a grounded mat. The whole image is
            // compared with an empty one, so a single shadow pixel would fail the test.
            ArSeccadePainter(41, false, SeccadeMode::grounded, SeccadePalettes::emerald(), SeccadeMotifStyle::sade, 0.5, 0)
                .paint(p, none.size());
        }
        QImage empty(400, 800, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        QCOMPARE(none, empty);
    }

    // The mat painted with kept pictures of its still parts looks as painted
    // directly, frame after frame, on a scaled canvas too; the pictures are
    // painted again only when the placement or the theme changes.
    void stillLayerLooksAsPaintedDirectly_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("motif");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("relDeg");
        QTest::addColumn<double>("scale");
        QTest::newRow("docked girih found") << 1 << 1 << true << 0.0 << 1.0;
        QTest::newRow("docked arabesk, 2x") << 1 << 2 << false << 8.0 << 2.0;
        QTest::newRow("grounded sade") << 0 << 0 << false << 12.0 << 1.0;
        QTest::newRow("grounded girih, 3x") << 0 << 1 << true << -7.5 << 3.0;
    }
    void stillLayerLooksAsPaintedDirectly()
    {
        QFETCH(int, mode);
        QFETCH(int, motif);
        QFETCH(bool, found);
        QFETCH(double, relDeg);
        QFETCH(double, scale);
        const QSizeF size(360, 640);
        // The image grows with the scale while the mat is still laid out in 360 by 640 units, as
        // on a screen with a high pixel ratio.
        const QSize pixels = (size * scale).toSize();
        // One layer serves all the layered frames of a row, so its render count shows whether the
        // pictures were reused.
        SeccadeStillLayer still;
        const auto frame = [&](double t, const SeccadePalette& palette, SeccadeStillLayer* layer) {
            QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
            img.fill(QColor(40, 60, 80)); // a camera picture under the mat
            QPainter p(&img);
            p.scale(scale, scale);
            // Only the two animated values depend on t: the first swings between 0 and 1 and is
            // 0.5 at t = 0. Placement and theme stay fixed, so the kept pictures remain valid.
            ArSeccadePainter(relDeg, found, SeccadeMode(mode), palette, SeccadeMotifStyle(motif), 0.5 + 0.5 * std::sin(6.283 * t), t, 120)
                .paint(p, size, layer);
            return img;
        };
        for (double t : {0.0, 0.3, 0.75}) {
            const QImage direct = frame(t, SeccadePalettes::emerald(), nullptr);
            const QImage layered = frame(t, SeccadePalettes::emerald(), &still);
            int worst = 0;
            for (int y = 0; y < direct.height(); ++y)
                for (int x = 0; x < direct.width(); ++x) {
                    const QRgb a = direct.pixel(x, y), b = layered.pixel(x, y);
                    // Keeps the largest difference of any channel over the whole image, so one
                    // wrong pixel is enough to fail and the message can say by how much.
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
            // Blending a layer rounds once more than painting each part does.
            QVERIFY2(worst <= 1, qPrintable(QStringLiteral("t %1: a channel differs by %2").arg(t).arg(worst)));
        }
        QCOMPARE(still.renders(), 2); // the body and the outlines, once
        // The image is thrown away; only the layer matters. The new palette outdates both
        // pictures, which brings the count from 2 to 4.
        frame(0.1, SeccadePalettes::byId(QStringLiteral("ivory")), &still);
        QCOMPARE(still.renders(), 4);
    }
};

QTEST_GUILESS_MAIN(TestSeccade)
#include "tst_seccade.moc"
