/*
 * Reads a design and a layer out of an image name, and draws that layer with the shared dial kit.
 * render prepares a square image and passes it to paint, which fits the painter to the given size
 * and picks the kit's drawing call by layer.
 */
#include "watch/dial/dial_painter.h"
#include "watch/dial/dial_letters.h"

#include <QStringView>

namespace zenvoro::watch {

bool DialPainter::parseImageName(const QString& name, int& design, Layer& layer)
{
    // Read by hand rather than by a regular expression: the watch uses none
    // elsewhere, and PCRE's pages would be mapped for this alone.
    QStringView rest(name);
    const bool kaabe = rest.startsWith(QLatin1String("kaabe"));
    if (kaabe)
        rest = rest.mid(5);
    else if (rest.startsWith(QLatin1String("compass")))
        rest = rest.mid(7);
    else
        return false;
    // Exactly one digit is taken: "compass0" fails here, and "compass12" fails below because "2"
    // is left over.
    if (rest.isEmpty() || rest.front() < QLatin1Char('1') || rest.front() > QLatin1Char('9'))
        return false;
    const int index = rest.front().unicode() - '1';
    rest = rest.mid(1);
    Layer l = kaabe ? Layer::Kaaba : Layer::Dial;
    // The suffixes go with compass names alone; "kaabe1active" reaches the last branch and is
    // refused.
    if (rest == QLatin1String("active") && !kaabe)
        l = Layer::Active;
    else if (rest == QLatin1String("negative") && !kaabe)
        l = Layer::Negative;
    else if (!rest.isEmpty())
        return false;
    // Written only once the whole name is accepted, so a refused name leaves the caller's values
    // alone.
    design = index;
    layer = l;
    return true;
}

QImage DialPainter::render(int side) const
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the layer paints nothing.
    img.fill(Qt::transparent);
    QPainter p(&img);
    paint(p, QSizeF(side, side));
    return img;
}

void DialPainter::paint(QPainter& p, QSizeF size) const
{
    if (std::min(size.width(), size.height()) <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw::fitSquare(p, size, 1000);
    const dial::Design& d = dial::Design::at(_design);
    switch (_layer) {
    case Layer::Dial:
        dial::paintFace(p, d, dial::Form::Watch, &DialLetters::instance());
        break;
    case Layer::Kaaba:
        dial::paintQiblaMark(p, d, dial::Form::Watch);
        break;
    case Layer::Active:
        dial::paintNeedle(p, d, dial::Form::Watch, true);
        break;
    case Layer::Negative:
        dial::paintNeedle(p, d, dial::Form::Watch, false);
        break;
    }
    p.restore();
}

} // namespace zenvoro::watch
