#pragma once
// The size at which a text fits its lines: the text keeps its full size while
// it wraps into at most `maxLines` lines of the given width, and otherwise
// shrinks a pixel at a time until it does, never below the floor.
//
// A Text that binds its font's pixel size to `pixelSize` of an AutoTextFit
// whose `target` it is draws at that size (AutoLocaleText.qml). The fit reads
// the target's text, width and font (all but the size) when they change, so
// no binding reads the font it also writes.
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace zenvoro {

class AutoTextFit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(int fullPixelSize READ fullPixelSize WRITE setFullPixelSize NOTIFY changed)
    Q_PROPERTY(int minimumPixelSize READ minimumPixelSize WRITE setMinimumPixelSize NOTIFY changed)
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY changed)
    Q_PROPERTY(int pixelSize READ pixelSize NOTIFY pixelSizeChanged)

public:
    explicit AutoTextFit(QObject* parent = nullptr);

    // Lines that `text` wraps into between words at `width` in `font`; a
    // word wider than a line overflows it, and `widest` (when given) tells.
    static int wrappedLineCount(const QFont& font, const QString& text, qreal width, qreal* widest = nullptr);
    // The largest size from `fullPixelSize` down, a pixel at a time, at which
    // the text lies in at most `maxLines` lines no wider than `width`;
    // `floorPixelSize` when none does. A size already below the floor stays.
    static int fittedPixelSize(QFont font, const QString& text, qreal width, int maxLines, int fullPixelSize,
                               int floorPixelSize);

    QQuickItem* target() const { return _target; }
    void setTarget(QQuickItem* t);
    int fullPixelSize() const { return _full; }
    void setFullPixelSize(int s);
    int minimumPixelSize() const { return _floor; }
    void setMinimumPixelSize(int s);
    int maxLines() const { return _maxLines; }
    void setMaxLines(int n);
    int pixelSize() const { return _pixelSize; }

signals:
    void changed();
    void pixelSizeChanged();

private slots:
    void refit();

private:
    QPointer<QQuickItem> _target;
    QList<QMetaObject::Connection> _watches;
    int _full = 14;
    int _floor = 12;
    int _maxLines = 2;
    int _pixelSize = 14;
};

} // namespace zenvoro
