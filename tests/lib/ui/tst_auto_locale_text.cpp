// Auto-sized text: it keeps its size while it fits in its lines and shrinks
// only as far as it must, never below its floor.
#include "host/host_runner.h"
#include "lib/ui/atoms/auto_text_fit.h"
#include "runtime/testing/qml_harness.h"

#include <QFontMetricsF>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
const QString kSentence = QStringLiteral("We need your location to show you precise Qibla direction");

enum class Fit { KeepsFullSize, ShrinksToFit, AtFloor };
} // namespace
Q_DECLARE_METATYPE(Fit)

class TestAutoLocaleText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { host::HostRunner::loadFonts(); }

    void fitsItsLines_data()
    {
        QTest::addColumn<QString>("text");
        // The width as a share of the text's one-line width at full size.
        QTest::addColumn<double>("widthShare");
        QTest::addColumn<int>("full");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("floor");
        QTest::addColumn<Fit>("fit");
        QTest::addColumn<int>("lines"); // drawn lines (0: not checked)
        QTest::newRow("short text") << QStringLiteral("Qibla") << 2.0 << 18 << 2 << 12 << Fit::KeepsFullSize << 1;
        // Two lines at full size where three are allowed: no shrinking to one.
        QTest::newRow("fits its lines at full size") << kSentence << 0.6 << 18 << 3 << 12 << Fit::KeepsFullSize << 2;
        QTest::newRow("one line at full size") << kSentence << 1.05 << 18 << 2 << 12 << Fit::KeepsFullSize << 1;
        // Three lines at full size, two allowed: smaller, still on two lines.
        QTest::newRow("shrinks to its lines") << kSentence << 0.42 << 18 << 2 << 12 << Fit::ShrinksToFit << 2;
        QTest::newRow("shrinks to one line") << kSentence << 0.8 << 18 << 1 << 12 << Fit::ShrinksToFit << 1;
        QTest::newRow("stops at the floor") << kSentence << 0.2 << 18 << 2 << 12 << Fit::AtFloor << 2;
        QTest::newRow("stops at a lower floor") << kSentence << 0.55 << 14 << 1 << 9 << Fit::AtFloor << 1;
        QTest::newRow("below the floor already") << QStringLiteral("Qibla") << 1.5 << 10 << 1 << 12 << Fit::KeepsFullSize << 1;
    }
    void fitsItsLines()
    {
        QFETCH(QString, text);
        QFETCH(double, widthShare);
        QFETCH(int, full);
        QFETCH(int, maxLines);
        QFETCH(int, floor);
        QFETCH(Fit, fit);
        QFETCH(int, lines);

        QmlHarness h;
        QQuickItem* label = h.load(QUrl(QStringLiteral("qrc:/ui/atoms/AutoLocaleText.qml")));
        QVERIFY2(label, qPrintable(h.errors()));
        QFont font = label->property("font").value<QFont>();
        font.setPixelSize(full);
        const qreal width = std::floor(QFontMetricsF(font).horizontalAdvance(text) * widthShare);
        label->setProperty("text", text);
        label->setProperty("maxLines", maxLines);
        label->setProperty("minimumPixelSize", floor);
        label->setProperty("fullPixelSize", full);
        label->setWidth(width);
        h.grab(); // lays the text out, as a frame would

        const int size = label->property("fittedPixelSize").toInt();
        const QString what = QStringLiteral("%1 px in %2 lines of %3 px").arg(size).arg(label->property("lineCount").toInt()).arg(width);
        // What is drawn is the fitted size, in at most maxLines lines.
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), size);
        QVERIFY2(label->property("lineCount").toInt() <= maxLines, qPrintable(what));
        if (lines)
            QVERIFY2(label->property("lineCount").toInt() == lines, qPrintable(what));
        switch (fit) {
        case Fit::KeepsFullSize:
            QVERIFY2(size == full, qPrintable(what));
            QVERIFY2(!label->property("truncated").toBool(), qPrintable(what));
            break;
        case Fit::ShrinksToFit: {
            QVERIFY2(size < full && size > floor, qPrintable(what));
            QVERIFY2(!label->property("truncated").toBool(), qPrintable(what));
            // A pixel larger it would not fit: it shrank no further than needed.
            font.setPixelSize(size + 1);
            qreal widest = 0;
            QVERIFY2(AutoTextFit::wrappedLineCount(font, text, width, &widest) > maxLines || widest > width, qPrintable(what));
            break;
        }
        case Fit::AtFloor:
            QVERIFY2(size == floor, qPrintable(what));
            break;
        }
    }

    // A new text, width or line count fits again, both ways.
    void refitsWhenItsTextOrWidthChanges()
    {
        QmlHarness h;
        QQuickItem* label = h.load(QUrl(QStringLiteral("qrc:/ui/atoms/AutoLocaleText.qml")));
        QVERIFY2(label, qPrintable(h.errors()));
        label->setProperty("fullPixelSize", 18);
        label->setProperty("maxLines", 1);
        label->setProperty("text", kSentence);
        label->setWidth(200);
        const int narrow = label->property("fittedPixelSize").toInt();
        QVERIFY(narrow < 18);
        label->setWidth(2000);
        QCOMPARE(label->property("fittedPixelSize").toInt(), 18);
        label->setWidth(200);
        QCOMPARE(label->property("fittedPixelSize").toInt(), narrow);
        label->setProperty("maxLines", 4);
        QCOMPARE(label->property("fittedPixelSize").toInt(), 18);
        label->setProperty("text", QStringLiteral("Qibla"));
        label->setProperty("maxLines", 1);
        QCOMPARE(label->property("fittedPixelSize").toInt(), 18);
    }
};

QTEST_MAIN(TestAutoLocaleText)
#include "tst_auto_locale_text.moc"
