#pragma once
// The "turn the phone" glyph: a curved arrow and a tilted phone, turning left,
// or mirrored to turn right (clockwise). Used by the map's turn hint and the
// AR view's direction indicators.
#include <QColor>
#include <QQuickPaintedItem>

namespace zenvoro {

class QiblaRotatePainter {
public:
    QColor color = Qt::white;
    bool clockwise = false;
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const QiblaRotatePainter& old) const { return old.color != color || old.clockwise != clockwise; }
};

class QiblaRotateIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(bool clockwise READ clockwise WRITE setClockwise NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // Without a size the icon is 24 (or its surrounding icon size).
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)

public:
    explicit QiblaRotateIcon(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override { _painter.paint(*painter, QSizeF(width(), height())); }

    bool clockwise() const { return _painter.clockwise; }
    void setClockwise(bool c);
    QColor color() const { return _painter.color; }
    void setColor(const QColor& c);
    double size() const { return _size; }
    void setSize(double s);

signals:
    void changed();

private:
    QiblaRotatePainter _painter;
    double _size = 24;
};

} // namespace zenvoro
