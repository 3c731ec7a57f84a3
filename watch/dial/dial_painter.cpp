#include "watch/dial/dial_painter.h"
#include "watch/dial/dial_letters.h"

#include <QRegularExpression>

namespace zenvoro::watch {

bool DialPainter::parseImageName(const QString& name, int& design, Layer& layer)
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("(compass|kaabe)([1-9])(active|negative)?")));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return false;
    const bool kaabe = m.captured(1) == QLatin1String("kaabe");
    const QString state = m.captured(3);
    if (kaabe && !state.isEmpty())
        return false;
    design = m.captured(2).toInt() - 1;
    if (kaabe)
        layer = Layer::Kaaba;
    else if (state.isEmpty())
        layer = Layer::Dial;
    else
        layer = state == QLatin1String("active") ? Layer::Active : Layer::Negative;
    return true;
}

QImage DialPainter::render(int side) const
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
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
