/*
 * Paints the AR views' custom items: two live pictures, the prayer mat and vector icons. The
 * picture items hold a guarded pointer to a source owned elsewhere and repaint when its signal
 * reports a new frame; each paint call then asks the source for its current content. The mat and
 * the navigation icon repaint when a property changes. The icons are drawn on a 24-unit grid that
 * is scaled to the item's size.
 */
#include "lib/ui/organisms/ar/ar_items.h"
#include "lib/platform/camera_platform.h"
#include "lib/ui/organisms/ar/ar_seccade_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zenvoro {

// Scaling by the larger ratio leaves no gap, and the overflow is split evenly between both sides.
// A 400 x 800 view and a 600 x 800 frame give ratios of 0.67 and 1, so the scale is 1 and the
// picture starts at x = -100. An empty view or frame yields the view's own rectangle, which also
// avoids dividing by zero.
QRectF cameraCoverRect(const QSizeF& view, const QSizeF& frame)
{
    if (view.isEmpty() || frame.isEmpty())
        return QRectF(QPointF(0, 0), view);
    double scale = std::max(view.width() / frame.width(), view.height() / frame.height());
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1;
    const QSizeF drawn = frame * scale;
    return QRectF(QPointF((view.width() - drawn.width()) / 2, (view.height() - drawn.height()) / 2), drawn);
}

// --- camera picture ----------------------------------------------------------------

ArCameraPreview::ArCameraPreview(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // An opaque item is filled with the fill colour before paint() runs, so an early return there
    // leaves plain black.
    setOpaquePainting(true);
    setFillColor(Qt::black);
}

QObject* ArCameraPreview::camera() const { return _camera.data(); }

void ArCameraPreview::setCamera(QObject* camera)
{
    // An object of another type casts to null and so counts as having no camera.
    auto* c = qobject_cast<CameraController*>(camera);
    if (c == _camera)
        return;
    // The old camera may live on, so its frame signal has to be cut; otherwise it would go on
    // repainting this item.
    disconnect(_frames);
    _camera = c;
    if (c)
        _frames = connect(c, &CameraController::previewChanged, this, [this] { update(); });
    emit cameraChanged();
    update();
}

void ArCameraPreview::paint(QPainter* painter)
{
    const QSizeF view(width(), height());
    if (!_camera || !_camera->isInitialized())
        return; // black
    const QImage picture = _camera->previewImage();
    if (picture.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Cover scaling makes the picture larger than the item in one direction, so the part outside
    // the item is clipped.
    painter->setClipRect(QRectF(QPointF(0, 0), view));
    painter->drawImage(cameraCoverRect(view, picture.size()), picture);
}

// --- prayer mat ----------------------------------------------------------------------

ArSeccadeItem::ArSeccadeItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The properties are plain members without setters, so their shared change signal is the one
    // place to ask for a repaint.
    connect(this, &ArSeccadeItem::inputsChanged, this, [this] { update(); });
}

void ArSeccadeItem::paint(QPainter* painter)
{
    constexpr double kTwoPi = 6.283185307179586;
    // The pulse is a sine moved into 0 to 1: it is 0.5 at t = 0, 1 at t = 0.25 and 0 at t = 0.75.
    // Values from QML are mapped before use: mode 0 is grounded and others are docked, while a
    // motif outside 0 to 2 falls back to sade.
    const ArSeccadePainter mat(_relDeg, _found, _mode == 0 ? SeccadeMode::grounded : SeccadeMode::docked,
                               SeccadePalettes::byId(_paletteId),
                               _motif >= 0 && _motif <= 2 ? SeccadeMotifStyle(_motif) : SeccadeMotifStyle::sade,
                               0.5 + 0.5 * std::sin(kTwoPi * _t), _t, _bottomReservePx);
    // The still layer belongs to the item, not to the painter object, because the painter is built
    // anew for each frame.
    mat.paint(*painter, QSizeF(width(), height()), &_still);
}

// --- navigation icon ---------------------------------------------------------------------

void ArNavIconPainter::paint(QPainter& p, const QSizeF& size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Both axes use the width, so the icon keeps its proportions in an item that is not square.
    p.scale(size.width() / 24.0, size.width() / 24.0);
    QPen line(color, selected ? 1.6 : 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    QPainterPath corners;
    corners.moveTo(4, 7.5);
    corners.lineTo(4, 5.5);
    // Qt counts arc angles counter-clockwise from three o'clock. Starting at 180 and sweeping -90
    // runs clockwise from the left point (4, 5.5) to the top point (5.3, 4.2), so the arc joins
    // the line before it without a jump.
    corners.arcTo(QRectF(4, 4.2, 2.6, 2.6), 180, -90);
    corners.lineTo(7, 4.2);
    corners.moveTo(17, 4.2);
    corners.lineTo(18.7, 4.2);
    corners.arcTo(QRectF(17.4, 4.2, 2.6, 2.6), 90, -90);
    corners.lineTo(20, 7.5);
    corners.moveTo(4, 16.5);
    corners.lineTo(4, 18.5);
    corners.arcTo(QRectF(4, 17.2, 2.6, 2.6), 180, 90);
    corners.lineTo(7, 19.8);
    corners.moveTo(17, 19.8);
    corners.lineTo(18.7, 19.8);
    corners.arcTo(QRectF(17.4, 17.2, 2.6, 2.6), 270, 90);
    corners.lineTo(20, 16.5);
    p.strokePath(corners, line);

    const QRectF cube(QPointF(7.5, 8), QPointF(16.5, 18.5));
    if (selected) {
        QPainterPath solid;
        // With odd-even filling, the two rectangles inside the cube count twice and stay empty.
        // They leave a band and a door through which the background shows.
        solid.setFillRule(Qt::OddEvenFill);
        solid.addRoundedRect(cube, 1, 1);
        solid.addRect(QRectF(QPointF(7.5, 10.1), QPointF(16.5, 11.9)));
        solid.addRect(QRectF(QPointF(11, 15), QPointF(13, 18.5)));
        p.fillPath(solid, color);
    } else {
        QPainterPath outline;
        outline.addRoundedRect(cube, 1, 1);
        outline.moveTo(7.5, 11);
        outline.lineTo(16.5, 11);
        outline.moveTo(11, 18.5);
        outline.lineTo(11, 14.5);
        outline.lineTo(13, 14.5);
        outline.lineTo(13, 18.5);
        p.strokePath(outline, line);
    }
    p.restore();
}

ArNavIcon::ArNavIcon(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ArNavIcon::setColor(const QColor& c)
{
    if (c == _painter.color)
        return;
    _painter.color = c;
    emit changed();
    update();
}

void ArNavIcon::setSelected(bool s)
{
    if (s == _painter.selected)
        return;
    _painter.selected = s;
    emit changed();
    update();
}

} // namespace zenvoro

namespace zenvoro {

// An unknown name draws nothing but still reaches the restore at the end. That restore has no save
// in this function: it relies on beginBox having saved the painter whenever it returns true, which
// is why a false result leaves at once.
void ArGlyph::draw(QPainter& p, const QString& name, const QColor& color, const QSizeF& size)
{
    if (!LineIcon::beginBox(p, color, size))
        return;
    if (name == QLatin1String("phone")) {
        p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
    } else if (name == QLatin1String("crop")) {
        // Free crop: four corner marks around a dashed frame.
        QPainterPath path;
        path.moveTo(3, 8); path.lineTo(3, 3); path.lineTo(8, 3);
        path.moveTo(16, 3); path.lineTo(21, 3); path.lineTo(21, 8);
        path.moveTo(21, 16); path.lineTo(21, 21); path.lineTo(16, 21);
        path.moveTo(8, 21); path.lineTo(3, 21); path.lineTo(3, 16);
        p.drawPath(path);
        // The frame needs its own thinner, dashed pen; the solid pen set up before has already
        // drawn the corner marks.
        QPen dash(color, 1.4, Qt::DashLine, Qt::FlatCap);
        p.setPen(dash);
        p.drawRect(QRectF(7.5, 7.5, 9, 9));
    } else if (name == QLatin1String("palette")) {
        QPainterPath path;
        path.moveTo(12, 3);
        path.cubicTo(6.5, 3, 3, 7, 3, 12);
        path.cubicTo(3, 17, 7, 21, 12, 21);
        path.cubicTo(13.5, 21, 14, 20, 13.5, 19);
        path.cubicTo(12.8, 17.6, 13.6, 16, 15.2, 16);
        path.lineTo(17, 16);
        path.cubicTo(19.5, 16, 21, 14.3, 21, 12);
        path.cubicTo(21, 7, 17, 3, 12, 3);
        p.drawPath(path);
        // The dots are filled discs, so the outline pen is switched off; it would make them larger
        // by half its width.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QPointF& c : {QPointF(7.5, 11.5), QPointF(9.5, 7.5), QPointF(14.5, 7.5), QPointF(17, 11)})
            p.drawEllipse(c, 1.3, 1.3);
    } else if (name == QLatin1String("view_in_ar")) {
        QPainterPath cube;
        cube.moveTo(12, 6); cube.lineTo(17, 8.8); cube.lineTo(17, 14.6); cube.lineTo(12, 17.4);
        cube.lineTo(7, 14.6); cube.lineTo(7, 8.8); cube.closeSubpath();
        cube.moveTo(7, 8.8); cube.lineTo(12, 11.6); cube.lineTo(17, 8.8);
        cube.moveTo(12, 11.6); cube.lineTo(12, 17.4);
        p.drawPath(cube);
        QPainterPath corners;
        corners.moveTo(3, 7); corners.lineTo(3, 3); corners.lineTo(7, 3);
        corners.moveTo(17, 3); corners.lineTo(21, 3); corners.lineTo(21, 7);
        corners.moveTo(21, 17); corners.lineTo(21, 21); corners.lineTo(17, 21);
        corners.moveTo(7, 21); corners.lineTo(3, 21); corners.lineTo(3, 17);
        p.drawPath(corners);
    } else if (name == QLatin1String("back")) {
        p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
        p.drawLine(QPointF(11, 5.5), QPointF(4.5, 12));
        p.drawLine(QPointF(11, 18.5), QPointF(4.5, 12));
    } else if (name == QLatin1String("bulb")) {
        QPainterPath bulb;
        bulb.moveTo(9, 17);
        bulb.cubicTo(9, 14.5, 5.5, 13, 5.5, 9);
        bulb.cubicTo(5.5, 5.4, 8.4, 2.5, 12, 2.5);
        bulb.cubicTo(15.6, 2.5, 18.5, 5.4, 18.5, 9);
        bulb.cubicTo(18.5, 13, 15, 14.5, 15, 17);
        bulb.closeSubpath();
        p.drawPath(bulb);
        p.drawLine(QPointF(9.5, 20), QPointF(14.5, 20));
        p.drawLine(QPointF(10.5, 22.3), QPointF(13.5, 22.3));
    } else if (name == QLatin1String("motion_off")) {
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(12, 7), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15, 14));
        p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
    } else if (name == QLatin1String("error")) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 16.6), 1.2, 1.2);
    } else if (name == QLatin1String("compass_off")) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath needle;
        needle.moveTo(15.5, 8.5); needle.lineTo(13.2, 13.2); needle.lineTo(8.5, 15.5); needle.lineTo(10.8, 10.8);
        needle.closeSubpath();
        p.drawPath(needle);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
    }
    p.restore();
}

} // namespace zenvoro

#include "lib/platform/ar_scene_platform.h"

namespace zenvoro {

ArSceneViewItem::ArSceneViewItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
    setFillColor(Qt::black);
}

QObject* ArSceneViewItem::scene() const { return _scene.data(); }

// Follows the same steps as ArCameraPreview::setCamera: cast, ignore an unchanged source, cut the
// old frame signal, connect the new one. The guarded pointer turns null if the scene is destroyed
// first.
void ArSceneViewItem::setScene(QObject* scene)
{
    auto* s = qobject_cast<ArSceneController*>(scene);
    if (s == _scene)
        return;
    disconnect(_frames);
    _scene = s;
    if (s)
        _frames = connect(s, &ArSceneController::frameChanged, this, [this] { update(); });
    emit sceneChanged();
    update();
}

void ArSceneViewItem::paint(QPainter* painter)
{
    // Without a scene the black fill set in the constructor is the whole picture.
    if (_scene)
        _scene->paint(*painter, QSizeF(width(), height()));
}

} // namespace zenvoro
