#include "watch/dial/dial_letters.h"

#include <QPainterPath>
#include <cmath>

namespace zenvoro::watch {

namespace {

// One step of an outline, in pixels of the letter's size from the start of its
// baseline: 'M' move, 'L' line, 'C' a curve's first control point followed by
// two 'c' (second control point, end point).
struct Step {
    char kind;
    float x, y;
};

struct Letter {
    const char* family;
    int pixelSize;
    int weight;
    char letter;
    float originX, originY; // start of the baseline from the centre of drawText's box
    int first, count;       // its steps in kSteps
};

#include "watch/dial/dial_letter_outlines.inc"

const Letter* find(const QFont& font, const QString& letter)
{
    if (letter.size() != 1)
        return nullptr;
    for (const Letter& l : kLetters)
        if (letter.at(0) == QLatin1Char(l.letter) && font.pixelSize() == l.pixelSize && font.weight() == l.weight
            && font.family() == QLatin1String(l.family))
            return &l;
    return nullptr;
}

QPainterPath outline(const Letter& l)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int i = l.first; i < l.first + l.count; ++i) {
        const Step& s = kSteps[i];
        if (s.kind == 'M') {
            path.moveTo(s.x, s.y);
        } else if (s.kind == 'L') {
            path.lineTo(s.x, s.y);
        } else if (s.kind == 'C' && i + 2 < l.first + l.count) {
            path.cubicTo(s.x, s.y, kSteps[i + 1].x, kSteps[i + 1].y, kSteps[i + 2].x, kSteps[i + 2].y);
            i += 2;
        }
    }
    return path;
}

} // namespace

const DialLetters& DialLetters::instance()
{
    static const DialLetters letters;
    return letters;
}

bool DialLetters::paintLetter(QPainter& p, const QRectF& box, const QFont& font, const QString& letter) const
{
    const Letter* l = find(font, letter);
    if (!l)
        return false;
    // The raster engine draws a letter of the font from its glyph cache,
    // starting the glyph on the device's grid: across at a quarter pixel
    // (rounded down), down at a whole pixel (rounded). The outline starts at
    // the same place, so its edges fall where the font's would.
    const QTransform t = p.combinedTransform();
    bool invertible = false;
    const QTransform back = t.inverted(&invertible);
    if (!invertible)
        return true; // drawn to nothing
    const QPointF at = t.map(box.center() + QPointF(l->originX, l->originY));
    const qreal x = std::round(at.x() * 64) / 64, y = std::round(at.y() * 64) / 64;
    const QPointF onGrid(std::floor(x * 4) / 4, std::floor(y + 0.5));
    p.save();
    p.translate(back.map(onGrid));
    p.fillPath(outline(*l), p.pen().color());
    p.restore();
    return true;
}

} // namespace zenvoro::watch
