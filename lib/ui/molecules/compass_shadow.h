#pragma once
// The compass circle's soft shadow (elevation 4): three faint rings, each a
// pixel wider and lower than the one before, drawn once into a picture that
// the scene graph keeps. Only their rims are drawn: inside `inner` of the
// circle's side they lie under the dial's opaque bezel. Not a painted item:
// the software renderer's painted item keeps two pictures of its size (the
// one it paints and the blank one its texture was made from).
#include <QQuickItem>

namespace zenvoro {

class CompassShadow : public QQuickItem {
    Q_OBJECT
    // The side of the circle the shadow lies under; the item is larger by
    // the shadow's reach and centred on it.
    Q_PROPERTY(qreal side READ side WRITE setSide NOTIFY changed)
public:
    explicit CompassShadow(QQuickItem* parent = nullptr);
    qreal side() const { return _side; }
    void setSide(qreal side);
    // The rings about `centre` for a circle of the given side.
    static void paintRings(QPainter& p, QPointF centre, qreal side);

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    qreal _side = 0;
};

} // namespace zenvoro
