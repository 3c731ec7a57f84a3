#pragma once
// Line icons of the onboarding and settings pages, drawn by code: lock,
// place, language, vibration, sunny, calibration, update, mail, rate, faq,
// privacy, verified, chevron, check, sync. Outlined in `color`.
#include <QColor>
#include <QQuickPaintedItem>

namespace zenvoro {

class RowIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit RowIcon(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString name() const { return _name; }
    void setName(const QString& n);
    QColor color() const { return _color; }
    void setColor(const QColor& c);

    // Draws an icon into a 24 x 24 box scaled to size; false for an unknown name.
    static bool draw(QPainter& p, const QString& name, const QColor& color, const QSizeF& size);
    static QStringList names();

signals:
    void changed();

private:
    QString _name;
    QColor _color = Qt::black;
};

} // namespace zenvoro
