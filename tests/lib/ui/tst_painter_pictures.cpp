// The drawings that lie on page colours, checked by the pixels of a small
// rendering on the light and the dark page: the figure of eight of the
// calibration pages, the row and shell icons, the event button's crescent,
// the AR compass strip and the prayer mat.
#include "lib/ui/atoms/crescent_star_icon.h"
#include "lib/ui/atoms/figure8_painter.h"
#include "lib/ui/atoms/row_icon.h"
#include "lib/ui/atoms/shell_icon.h"
#include "lib/ui/organisms/ar/ar_seccade_painter.h"
#include "lib/ui/organisms/ar/qibla_compass_strip.h"
#include "lib/ui/organisms/ar/seccade_theme.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

using namespace zenvoro;

namespace {

const QColor kLightPage(0xFF, 0xFF, 0xFF);
const QColor kDarkPage(0x12, 0x12, 0x12);
const QColor kGreen(0x4E, 0x9F, 0x75);

QColor mix(const QColor& over, const QColor& under, double k)
{
    auto m = [k](int a, int b) { return int(std::lround(b + (a - b) * k)); };
    return QColor(m(over.red(), under.red()), m(over.green(), under.green()), m(over.blue(), under.blue()));
}

int distance(QRgb a, const QColor& b)
{
    return std::max({std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue())});
}

QString hex(QRgb c) { return QColor(c).name(); }

QImage canvas(const QSize& size, const QColor& page)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(page);
    return img;
}

// Every pixel of a one-colour drawing on a page lies between the page and
// the ink (antialiased edges blend the two); answers how many are the ink.
int inkPixels(const QImage& img, const QColor& page, const QColor& ink, QString* stray)
{
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int channels[3][3] = {{qRed(p), page.red(), ink.red()},
                                        {qGreen(p), page.green(), ink.green()},
                                        {qBlue(p), page.blue(), ink.blue()}};
            // The blend factor from the channel where page and ink differ most.
            int best = 0;
            for (int c = 1; c < 3; ++c)
                if (std::abs(channels[c][2] - channels[c][1]) > std::abs(channels[best][2] - channels[best][1]))
                    best = c;
            const double span = channels[best][2] - channels[best][1];
            const double k = span == 0 ? 0 : (channels[best][0] - channels[best][1]) / span;
            if (distance(p, mix(ink, page, std::clamp(k, 0.0, 1.0))) > 12 && stray && stray->isEmpty())
                *stray = QStringLiteral("%1 at %2,%3").arg(hex(p)).arg(x).arg(y);
            if (distance(p, ink) <= 8)
                ++count;
        }
    return count;
}

} // namespace

class TestPainterPictures : public QObject {
    Q_OBJECT
private slots:
    // The faint tints are the progress colour over the page: the stroke at
    // 22 %, the marker's screen at 55 % over the phone's body. A transparent
    // base (the onboarding page's, which blends over nothing) draws the same.
    void figureOfEight_data()
    {
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("base");
        QTest::newRow("light page, no base") << kLightPage << QColor(Qt::transparent);
        QTest::newRow("light page, page base") << kLightPage << kLightPage;
        QTest::newRow("dark page, no base") << kDarkPage << QColor(Qt::transparent);
        QTest::newRow("dark page, page base") << kDarkPage << kDarkPage;
        QTest::newRow("light page, invalid base") << kLightPage << QColor();
    }
    void figureOfEight()
    {
        QFETCH(QColor, page);
        QFETCH(QColor, base);
        Figure8Painter painter;
        painter.setSize(QSizeF(280, 200));
        painter.setColor(kGreen);
        painter.setBaseColor(base);
        painter.setT(0.5); // the phone in the middle, where the lobes cross
        QImage img = canvas(QSize(280, 200), page);
        {
            QPainter p(&img);
            painter.paint(&p);
        }
        // The right lobe's outer point, far from the phone.
        const QPointF stroke = Figure8Painter::curvePoint(M_PI / 2, 280, 200);
        const QRgb s = img.pixel(int(stroke.x()) - 1, int(stroke.y()));
        QVERIFY2(distance(s, mix(kGreen, page, 0.22)) <= 6,
                 qPrintable(hex(s) + " where " + mix(kGreen, page, 0.22).name()));
        const QRgb screen = img.pixel(140, 100);
        QVERIFY2(distance(screen, mix(kGreen, QColor(0x12, 0x30, 0x3A), 0.55)) <= 6, qPrintable(hex(screen)));
        // Off the drawing the page shows.
        QCOMPARE(QColor(img.pixel(2, 2)), page);
    }

    // Every icon draws in its colour on both pages, and in nothing else.
    void icons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("ink");
        for (const auto& [pageName, page, ink] : {std::tuple{"light", kLightPage, QColor(0x66, 0x66, 0x66)},
                                                  std::tuple{"dark", kDarkPage, QColor(Qt::white)}}) {
            for (const QString& n : RowIcon::names())
                QTest::addRow("row %s %s", qPrintable(n), pageName) << "row" << n << page << ink;
            for (const char* n : {"map", "compass", "live", "settings", "ar", "antenna", "check", "done", "location",
                                  "layers", "my_location", "mosque"}) {
                QTest::addRow("shell %s %s", n, pageName) << "shell" << QString::fromLatin1(n) << page << ink;
                QTest::addRow("shell filled %s %s", n, pageName) << "shellFilled" << QString::fromLatin1(n) << page << kGreen;
            }
            QTest::addRow("crescent %s", pageName) << "crescent" << QString() << page << kGreen;
        }
    }
    void icons()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QColor, page);
        QFETCH(QColor, ink);
        QImage img = canvas(QSize(48, 48), page);
        {
            QPainter p(&img);
            if (kind == QLatin1String("row"))
                QVERIFY(RowIcon::draw(p, name, ink, QSizeF(48, 48)));
            else if (kind == QLatin1String("crescent")) {
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(CrescentStarIcon::path(48), ink);
            } else
                ShellIcon::draw(p, name, ink, kind == QLatin1String("shellFilled"), QSizeF(48, 48));
        }
        QString stray;
        const int ink_ = inkPixels(img, page, ink, &stray);
        // A filled icon may cut its details out in another colour.
        if (kind != QLatin1String("shellFilled"))
            QVERIFY2(stray.isEmpty(), qPrintable(stray));
        QVERIFY2(ink_ >= 20, qPrintable(QStringLiteral("%1 pixels in the icon's colour").arg(ink_)));
    }

    // The strip lies on the camera picture: on a light and a dark picture it
    // draws its tape, and the tape follows the heading.
    void compassStrip()
    {
        auto render = [](const QColor& picture, double heading) {
            StripPainter strip;
            strip.heading = heading;
            strip.qiblaBearing = 0;
            strip.radius = 12;
            QImage img = canvas(QSize(360, 80), picture);
            QPainter p(&img);
            strip.paint(p, QSizeF(360, 80));
            p.end();
            return img;
        };
        for (const QColor& picture : {kLightPage, kDarkPage}) {
            const QImage north = render(picture, 0);
            int changed = 0;
            for (int y = 0; y < north.height(); ++y)
                for (int x = 0; x < north.width(); ++x)
                    changed += distance(north.pixel(x, y), picture) > 8;
            QVERIFY2(changed > 1000, qPrintable(QStringLiteral("%1 pixels drawn").arg(changed)));
            QVERIFY(render(picture, 40) != north);
        }
    }

    // The flat mat fills its middle with the palette's body colours on any
    // page.
    void prayerMat_data()
    {
        QTest::addColumn<QString>("palette");
        for (const SeccadePalette& p : SeccadePalettes::all())
            QTest::newRow(qPrintable(p.id)) << p.id;
    }
    void prayerMat()
    {
        QFETCH(QString, palette);
        const SeccadePalette& pal = SeccadePalettes::byId(palette);
        for (const QColor& page : {kLightPage, kDarkPage}) {
            QImage img = canvas(QSize(200, 320), page);
            {
                QPainter p(&img);
                ArSeccadePainter(0, false, SeccadeMode::docked, pal, SeccadeMotifStyle::sade, 0, 0).paintFlat(p, QSizeF(200, 320));
            }
            // A point of the body between the border band and the motif.
            const QRgb body = img.pixel(100, 300 * 0.75);
            const int toBody = std::min(distance(body, pal.base), distance(body, pal.mid));
            QVERIFY2(toBody <= 40, qPrintable(hex(body) + " on the mat " + pal.base.name() + ".." + pal.mid.name()));
        }
    }
};

QTEST_MAIN(TestPainterPictures)
#include "tst_painter_pictures.moc"
