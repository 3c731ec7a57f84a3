// Writes the outlines of the watch dials' cardinal letters as the designs'
// fonts draw them, for watch/dial/dial_letter_outlines.inc (the watch draws
// its letters from them and so loads no font). Run it again when a design's
// font or the watch's letter sizes change:
//   build/bench/dial_letter_outlines > watch/dial/dial_letter_outlines.inc
#include "lib/generated/dial_kit.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <cstdio>
#include <vector>

namespace {

struct Wanted {
    QFont font;
    QString letter;
};

// Notes which letters a watch face asks for, and draws nothing.
class Recorder : public zenvoro::dial::LetterPainter {
public:
    mutable std::vector<Wanted> wanted;
    bool paintLetter(QPainter&, const QRectF&, const QFont& font, const QString& letter) const override
    {
        for (const Wanted& w : wanted)
            if (w.font == font && w.letter == letter)
                return true;
        wanted.push_back({font, letter});
        return true;
    }
};

QString number(qreal v)
{
    QString s = QString::number(v, 'g', 9);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s + QLatin1Char('f');
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    using namespace zenvoro::dial;
    Recorder recorder;
    QImage scratch(16, 16, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < Design::count(); ++i) {
        QPainter p(&scratch);
        paintFace(p, Design::at(i), Form::Watch, &recorder);
    }
    QStringList letters, steps;
    int first = 0;
    for (const Wanted& w : recorder.wanted) {
        const QFontMetricsF fm(w.font);
        // drawText centres the letter's advance across its box and its ascent
        // and descent down it.
        const QPointF origin(-fm.horizontalAdvance(w.letter) / 2, (fm.ascent() - fm.descent()) / 2);
        QPainterPath path;
        path.addText(QPointF(0, 0), w.font, w.letter);
        const int count = path.elementCount();
        for (int e = 0; e < count; ++e) {
            const QPainterPath::Element el = path.elementAt(e);
            const char kind = el.isMoveTo() ? 'M' : el.isLineTo() ? 'L' : el.isCurveTo() ? 'C' : 'c';
            steps << QStringLiteral("    {'%1', %2, %3},").arg(QLatin1Char(kind)).arg(number(el.x), number(el.y));
        }
        letters << QStringLiteral("    {\"%1\", %2, %3, '%4', %5, %6, %7, %8},")
                       .arg(w.font.family())
                       .arg(w.font.pixelSize())
                       .arg(w.font.weight())
                       .arg(w.letter, number(origin.x()), number(origin.y()))
                       .arg(first)
                       .arg(count);
        first += count;
    }
    std::printf("// Written by bench/dial_letter_outlines from the installed fonts; do not edit.\n");
    std::printf("const Letter kLetters[] = {\n%s\n};\n", qPrintable(letters.join(QLatin1Char('\n'))));
    std::printf("const Step kSteps[] = {\n%s\n};\n", qPrintable(steps.join(QLatin1Char('\n'))));
    return 0;
}
