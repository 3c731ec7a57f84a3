#pragma once
// The sun-shadow mode's guide over the camera picture: an upright stick, the
// direction its shadow must fall for the phone to face the qibla, and the ring
// that fills while the user holds still. Mint when every condition but the
// hold is met, amber otherwise.
#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QSizeF>

namespace zenvoro {

class IstiwaGhostGuidePainter {
public:
    static constexpr QRgb kReady = 0xFF9FF4C6;
    static constexpr QRgb kNotReady = 0xFFF4B740;

    double shadowDeg = 0;   // relative to straight up, clockwise, (-180, 180]
    bool ready = false;
    double pulse = 0;       // 0..1
    double holdProgress = 0; // 0..1; 0 hides the ring

    struct Geometry {
        QPointF base;       // B
        QPointF stickTop;   // S
        QPointF shadowTip;  // T
        QPolygonF arrowHead;
    };
    static Geometry geometry(const QSizeF& size, double shadowDeg);
    // The dashes of a dashed line from p to q.
    static QList<QLineF> _dashed(QPointF p, QPointF q, double dash, double gap);
    static QPolygonF _arrowHead(QPointF tip, QPointF unit);

    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const IstiwaGhostGuidePainter& old) const
    {
        return old.shadowDeg != shadowDeg || old.ready != ready || old.pulse != pulse || old.holdProgress != holdProgress;
    }
};

class IstiwaGhostGuide : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double shadowDeg READ shadowDeg WRITE setShadowDeg NOTIFY changed)
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY changed)
    Q_PROPERTY(double pulse READ pulse WRITE setPulse NOTIFY changed)
    Q_PROPERTY(double holdProgress READ holdProgress WRITE setHoldProgress NOTIFY changed)
public:
    explicit IstiwaGhostGuide(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override { _painter.paint(*painter, QSizeF(width(), height())); }

    double shadowDeg() const { return _painter.shadowDeg; }
    bool ready() const { return _painter.ready; }
    double pulse() const { return _painter.pulse; }
    double holdProgress() const { return _painter.holdProgress; }
    void setShadowDeg(double v);
    void setReady(bool v);
    void setPulse(double v);
    void setHoldProgress(double v);

signals:
    void changed();

private:
    void _apply(const IstiwaGhostGuidePainter& next);
    IstiwaGhostGuidePainter _painter;
};

} // namespace zenvoro
