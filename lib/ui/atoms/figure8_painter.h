#pragma once
// The calibration drawing: a figure of eight (x = w/2 + 0.36 w sin s,
// y = h/2 + 0.4 h sin s cos s, 121 points) in the progress colour at 22 %,
// with a phone marker at s = 2 pi t turned along the curve.
#include <QColor>
#include <QQuickPaintedItem>

namespace zenvoro {

class Figure8Painter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double t READ t WRITE setT NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // The page background the faint tints are blended over; none when it is
    // invalid or fully transparent (a QML "transparent" is black at alpha 0,
    // which must not turn every tint dark).
    Q_PROPERTY(QColor baseColor READ baseColor WRITE setBaseColor NOTIFY changed)

public:
    explicit Figure8Painter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    double t() const { return _t; }
    void setT(double t);
    QColor color() const { return _color; }
    void setColor(const QColor& c);
    QColor baseColor() const { return _base; }
    void setBaseColor(const QColor& c);

    static QPointF curvePoint(double s, double w, double h);
    // The tint of the colour at an opacity, over the base when there is one
    // (an invalid or fully transparent base is none).
    static QColor tint(const QColor& c, double opacity, const QColor& base);

signals:
    void changed();

private:
    double _t = 0;
    QColor _color = QColor(0xEA, 0x17, 0x17);
    QColor _base;
};

} // namespace zenvoro
