#pragma once
// The event button's drawing: a crescent and a ten-point star on a 48 x 48
// grid, turned 28 degrees counter-clockwise about the grid's centre.
#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace zenvoro {

class CrescentStarIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit CrescentStarIcon(QQuickItem* parent = nullptr);
    QColor color() const { return _color; }
    void setColor(const QColor& c);
    void paint(QPainter* painter) override;
    // The filled shape for a square of the given side, already rotated.
    static QPainterPath path(qreal side);

signals:
    void changed();

private:
    QColor _color = QColor(0xFF4E9F75);
};

} // namespace zenvoro
