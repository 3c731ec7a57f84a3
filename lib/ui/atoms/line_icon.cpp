#include "lib/ui/atoms/line_icon.h"

#include <algorithm>

namespace zenvoro {

LineIcon::LineIcon(const QColor& color, QQuickItem* parent) : QQuickPaintedItem(parent), _color(color)
{
    setAntialiasing(true);
    connect(this, &LineIcon::changed, this, [this] { update(); });
}

void LineIcon::setName(const QString& n)
{
    if (_name != n) {
        _name = n;
        emit changed();
    }
}

void LineIcon::setColor(const QColor& c)
{
    if (_color != c) {
        _color = c;
        emit changed();
    }
}

bool LineIcon::beginBox(QPainter& p, const QColor& color, const QSizeF& size)
{
    const qreal s = std::min(size.width(), size.height());
    if (s <= 0)
        return false;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate((size.width() - s) / 2, (size.height() - s) / 2);
    p.scale(s / 24.0, s / 24.0);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    return true;
}

} // namespace zenvoro
