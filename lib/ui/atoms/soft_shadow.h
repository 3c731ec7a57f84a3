#pragma once
// A soft shadow under a rounded shape: the shape's outline blurred into a
// shade that fades out over `blur` on every side. The shape is the item
// inset by `blur`, with corners of `radius` (half its side for a circle);
// the item is placed where the shadow falls, e.g. a little below the shape.
// Drawn once into a picture that the scene graph keeps, so it looks the same
// on every renderer, the software one included.
#include <QColor>
#include <QImage>
#include <QQuickItem>

namespace zenvoro {

class SoftShadow : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit SoftShadow(QQuickItem* parent = nullptr);
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);
    qreal blur() const { return _blur; }
    void setBlur(qreal blur);
    QColor color() const { return _color; }
    void setColor(const QColor& color);

    // The shadow of a `pixels`-sized picture: the shape inset by `blur`
    // with corners of `radius`, all in pixels, in `color`.
    static QImage render(QSize pixels, qreal radius, qreal blur, const QColor& color);

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    qreal _radius = 0;
    qreal _blur = 8;
    QColor _color = QColor::fromRgbF(0, 0, 0, 0.35f);
};

} // namespace zenvoro
