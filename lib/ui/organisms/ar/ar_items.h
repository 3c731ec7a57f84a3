#pragma once
// The AR views' drawn pieces for QML (module Zenvoro.Ar): the camera
// picture, the prayer mat, the navigation icon.
#include "lib/ui/atoms/line_icon.h"
#include "lib/ui/organisms/ar/ar_seccade_painter.h"
#include "lib/ui/organisms/ar/seccade_theme.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>

namespace zenvoro {

class CameraController;

// Where a picture of `frame` size lies so that it covers `view` without
// distortion: centred, scaled by the larger of the two ratios.
QRectF cameraCoverRect(const QSizeF& view, const QSizeF& frame);

// The camera picture, full screen (cover scaling, clipped).
class ArCameraPreview : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QObject* camera READ camera WRITE setCamera NOTIFY cameraChanged)
public:
    explicit ArCameraPreview(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QObject* camera() const;
    void setCamera(QObject* camera);

signals:
    void cameraChanged();

private:
    QPointer<CameraController> _camera;
    QMetaObject::Connection _frames;
};

// The prayer mat at one animation value t: pulse = 0.5 + 0.5 sin(2 pi t),
// ripple = t.
class ArSeccadeItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double relDeg MEMBER _relDeg NOTIFY inputsChanged)
    Q_PROPERTY(bool found MEMBER _found NOTIFY inputsChanged)
    Q_PROPERTY(int mode MEMBER _mode NOTIFY inputsChanged)
    Q_PROPERTY(QString paletteId MEMBER _paletteId NOTIFY inputsChanged)
    Q_PROPERTY(int motif MEMBER _motif NOTIFY inputsChanged)
    Q_PROPERTY(double animationValue MEMBER _t NOTIFY inputsChanged)
    Q_PROPERTY(double bottomReservePx MEMBER _bottomReservePx NOTIFY inputsChanged)
    // A found mat's tint and ripples pulse for as long as it stays found.
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY inputsChanged)
public:
    explicit ArSeccadeItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    bool pulsing() const { return _found; }

signals:
    void inputsChanged();

private:
    double _relDeg = 0;
    bool _found = false;
    int _mode = 1;
    QString _paletteId = QStringLiteral("emerald");
    int _motif = 0;
    double _t = 0;
    double _bottomReservePx = 0;
    // The mat is painted at every animation frame; most of it does not move.
    SeccadeStillLayer _still;
};

// The AR item of the floating menu: a Kaaba cube inside the corner brackets
// of a viewfinder; solid when selected, an outline otherwise.
class ArNavIconPainter {
public:
    QColor color = Qt::white;
    bool selected = false;
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const ArNavIconPainter& old) const { return old.color != color || old.selected != selected; }
};

class ArNavIcon : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY changed)
public:
    explicit ArNavIcon(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override { _painter.paint(*painter, QSizeF(width(), height())); }
    QColor color() const { return _painter.color; }
    void setColor(const QColor& c);
    bool selected() const { return _painter.selected; }
    void setSelected(bool s);

signals:
    void changed();

private:
    ArNavIconPainter _painter;
};

} // namespace zenvoro

namespace zenvoro {

// The AR views' small line glyphs on a 24-unit grid: "phone", "crop",
// "palette", "view_in_ar", "back", "bulb", "motion_off", "error",
// "compass_off".
class ArGlyph : public LineIcon {
    Q_OBJECT
public:
    explicit ArGlyph(QQuickItem* parent = nullptr) : LineIcon(Qt::white, parent) {}
    void paint(QPainter* painter) override { draw(*painter, name(), color(), QSizeF(width(), height())); }
    static void draw(QPainter& p, const QString& name, const QColor& color, const QSizeF& size);
};

} // namespace zenvoro

namespace zenvoro {

class ArSceneController;

// The platform AR scene's picture.
class ArSceneViewItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QObject* scene READ scene WRITE setScene NOTIFY sceneChanged)
public:
    explicit ArSceneViewItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QObject* scene() const;
    void setScene(QObject* scene);

signals:
    void sceneChanged();

private:
    QPointer<ArSceneController> _scene;
    QMetaObject::Connection _frames;
};

} // namespace zenvoro
