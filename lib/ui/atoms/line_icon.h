#pragma once
// What the code-drawn line icons share: a painted item with a name and a
// colour that repaints when either changes, and the 24 x 24 box their
// drawings are made in (centred in the item, antialiased, a round 1.8 pen in
// the colour). Each icon set only draws its names.
#include <QColor>
#include <QPainter>
#include <QQuickPaintedItem>

namespace zenvoro {

class LineIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    QString name() const { return _name; }
    void setName(const QString& n);
    QColor color() const { return _color; }
    void setColor(const QColor& c);

    // Saves the painter and maps the 24-unit box onto the centre of `size`,
    // pen and brush set for a line drawing; false (nothing saved) when the
    // size is empty. The caller restores the painter.
    static bool beginBox(QPainter& p, const QColor& color, const QSizeF& size);

signals:
    void changed();

protected:
    LineIcon(const QColor& color, QQuickItem* parent);

private:
    QString _name;
    QColor _color;
};

} // namespace zenvoro
