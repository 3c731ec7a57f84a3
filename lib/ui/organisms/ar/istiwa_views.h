/*
 * Offers the icons, a rounded asset and the share card as Qt Quick items. The properties are
 * written from QML; a setter stores the value, which leads to a repaint and a changed signal, and
 * paint later reads the stored state. The share card keeps its content inside an
 * IstiwaShareCardPainter, so the item holds no second copy that could drift from it. Sizes are
 * read from the item at paint time.
 */
#pragma once
// Painted pieces of the sun-shadow pages: their icons and the share card.
#include "lib/ui/atoms/line_icon.h"
#include "lib/ui/organisms/ar/istiwa_share_poster.h"

#include <QColor>
#include <QQuickPaintedItem>

namespace zenvoro {

// "sun", "ruler", "compass", "back", "share", "download", "pin".
class IstiwaIcon : public LineIcon {
    Q_OBJECT
public:
    explicit IstiwaIcon(QQuickItem* parent = nullptr) : LineIcon(Qt::white, parent) {}
    // The drawing sits in a static method that gets its inputs as arguments, so other painting
    // code can use the icons without creating an item.
    void paint(QPainter* painter) override { draw(*painter, name(), color(), QSizeF(width(), height())); }
    static void draw(QPainter& p, const QString& name, const QColor& color, const QSizeF& size);
};

// An app asset covering the item, its corners rounded, under a fade from the
// bottom; a missing asset leaves the box empty.
class IstiwaRoundedAsset : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor fade READ fade WRITE setFade NOTIFY changed)
public:
    explicit IstiwaRoundedAsset(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QString source() const { return _source; }
    void setSource(const QString& s);
    double radius() const { return _radius; }
    void setRadius(double r);
    QColor fade() const { return _fade; }
    void setFade(const QColor& c);

signals:
    void changed();

private:
    QString _source;
    double _radius = 0;
    // Transparent, so no fade is visible until a colour is set.
    QColor _fade = Qt::transparent;
};

// The item form of the share card. One changed signal serves the eight properties, so a change to
// one makes bindings on the others read again.
class IstiwaShareCard : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString locationLabel READ locationLabel WRITE setLocationLabel NOTIFY changed)
    Q_PROPERTY(QString badge READ badge WRITE setBadge NOTIFY changed)
    Q_PROPERTY(QString dateTimeLabel READ dateTimeLabel WRITE setDateTimeLabel NOTIFY changed)
    Q_PROPERTY(QString headline READ headline WRITE setHeadline NOTIFY changed)
    Q_PROPERTY(QString verified READ verified WRITE setVerified NOTIFY changed)
    Q_PROPERTY(QString brandName READ brandName WRITE setBrandName NOTIFY changed)
    Q_PROPERTY(QByteArray photo READ photo WRITE setPhoto NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
public:
    explicit IstiwaShareCard(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override { _painter.paint(*painter, QSizeF(width(), height())); }
    // Lets the page derive the item's height from its width, e.g. 716 gives 745 + 143.2 = 888.2.
    // The item does not apply it by itself, and paint takes whatever size the item has.
    Q_INVOKABLE double heightFor(double width) const { return IstiwaShareCardPainter::heightFor(width); }

    QString locationLabel() const { return _painter.content.locationLabel; }
    QString badge() const { return _painter.content.badge; }
    QString dateTimeLabel() const { return _painter.content.dateTimeLabel; }
    QString headline() const { return _painter.content.headline; }
    QString verified() const { return _painter.content.verified; }
    QString brandName() const { return _painter.content.brandName; }
    QByteArray photo() const { return _painter.content.photo; }
    bool dark() const { return _painter.isDark; }
    void setLocationLabel(const QString& v) { _set(_painter.content.locationLabel, v); }
    void setBadge(const QString& v) { _set(_painter.content.badge, v); }
    void setDateTimeLabel(const QString& v) { _set(_painter.content.dateTimeLabel, v); }
    void setHeadline(const QString& v) { _set(_painter.content.headline, v); }
    void setVerified(const QString& v) { _set(_painter.content.verified, v); }
    void setBrandName(const QString& v) { _set(_painter.content.brandName, v); }
    void setPhoto(const QByteArray& v) { _set(_painter.content.photo, v); }
    void setDark(bool v) { _set(_painter.isDark, v); }

signals:
    void changed();

private:
    // Common end of the setters. An equal value does nothing, which saves a repaint and keeps
    // bindings from triggering each other again; for the photo this compares the bytes. Both
    // arguments have to be of the same type T.
    template <typename T> void _set(T& field, const T& v)
    {
        if (field == v)
            return;
        field = v;
        update();
        emit changed();
    }
    IstiwaShareCardPainter _painter;
};

} // namespace zenvoro
