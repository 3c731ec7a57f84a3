#pragma once
// The shell's line icons, drawn by code: map, compass, live (play circle),
// settings (gear), ar, antenna, check (check circle), explore (compass rose),
// done (tick), location. Outlined, or filled when `filled` is set.
#include <QColor>
#include <QQuickPaintedItem>

namespace zenvoro {

class ShellIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY changed)

public:
    explicit ShellIcon(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString name() const { return _name; }
    void setName(const QString& n);
    QColor color() const { return _color; }
    void setColor(const QColor& c);
    bool filled() const { return _filled; }
    void setFilled(bool f);

    // Draws an icon into a 24 x 24 box scaled to size (also for tests).
    static void draw(QPainter& p, const QString& name, const QColor& color, bool filled, const QSizeF& size);

signals:
    void changed();

private:
    QString _name;
    QColor _color = Qt::white;
    bool _filled = false;
};

} // namespace zenvoro
