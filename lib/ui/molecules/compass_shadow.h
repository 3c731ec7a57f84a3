#pragma once
// The compass circle's soft shadow (elevation 4): three faint rings, each a
// pixel wider and lower than the one before, drawn once into the item's own
// picture. Only their rims are drawn: inside `inner` of the circle's side
// they lie under the dial's opaque bezel.
#include <QQuickPaintedItem>

namespace zenvoro {

class CompassShadow : public QQuickPaintedItem {
    Q_OBJECT
    // The side of the circle the shadow lies under; the item is larger by
    // the shadow's reach and centred on it.
    Q_PROPERTY(qreal side READ side WRITE setSide NOTIFY changed)
public:
    explicit CompassShadow(QQuickItem* parent = nullptr);
    qreal side() const { return _side; }
    void setSide(qreal side);
    void paint(QPainter* painter) override;
    // The rings about `centre` for a circle of the given side.
    static void paintRings(QPainter& p, QPointF centre, qreal side);

signals:
    void changed();

private:
    qreal _side = 0;
};

} // namespace zenvoro
