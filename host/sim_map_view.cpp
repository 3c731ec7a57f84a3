// The host's native map view, answering the map view's channel as a phone's
// map kit would (docs/map_view.md): creation parameters, option, annotation
// and polyline updates, camera move / animate / setHeading, zoom read-back,
// the lowest rotatable zoom, marker rotation and snapshots; it reports
// move-started / move / idle for every camera change, marker taps, and hands
// drags to the app's pan recogniser. Mouse drag pans, the wheel zooms (1-19).
//
// Options (--set):
//   map_min_rotatable_zoom=Z   lowest zoom at which the camera turns (default 3)
//   map_refuse_heading=1       camera#setHeading always answers false
//                              ({"type":"map_heading_refused","count":N})
//   map_int_zoom=1             camera#onMove sends the zoom as an integer
//   map_fail_animate=1         camera#animate answers an error
//   map_reply_delay=MS         every reply waits MS milliseconds
// Events file: {"type":"map_style","style":"dark"|"light"} for forceMapStyle,
// {"type":"map_tap","id":...,"latitude":...,"longitude":...} for a marker
// tap, and
// {"type":"map_polyline","id":...,"color":"#aarrggbb"} when a line is added
// or takes another colour (a run can end on the colour a line eases to).
#include "host/sim_map_view.h"
#include "host/events_log.h"
#include "host/sim_map_painter.h"
#include "host/simulated_platform.h"
#include "lib/generated/asset_catalog.h"
#include "lib/platform/map_view_platform.h"
#include "lib/ui/atoms/picture_node.h"
#include "lib/utils/png_bytes.h"
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "runtime/codec.h"
#include "runtime/log.h"
#include "runtime/numbers.h"
#include "runtime/state_dump.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

namespace zenvoro::host {

SimMapStyle& SimMapStyle::instance()
{
    static SimMapStyle s;
    return s;
}

void SimMapStyle::setDark(bool dark)
{
    // Written before the equality check, so a repeated request for the same style still leaves an
    // event, while changed() is emitted only on a real switch.
    EventsLog::instance().write(QStringLiteral("map_style"), {{QStringLiteral("style"), dark ? QStringLiteral("dark") : QStringLiteral("light")}});
    if (dark == _dark)
        return;
    _dark = dark;
    emit changed();
}

namespace {

constexpr double kPi = 3.14159265358979323846;
class SimMapView;
// Set by createView and read by the simMap functions at the end. The QPointer clears itself when
// that view is destroyed; there is no return to an older view.
QPointer<QQuickItem> g_newestView;
// Steps of an animation: at 16 ms a 300 ms move takes about 19 ticks and a 120 ms turn about 8.
constexpr qint64 kFrameMs = 16;
constexpr qint64 kAnimateMs = 300;
constexpr qint64 kAnimatedTurnMs = 120;

// Read once from the host options by SimMapViews and copied into each view.
struct SimMapSettings {
    double minRotatableZoom = 3.0;
    bool refuseHeading = false;
    bool integerZoom = false;
    bool failAnimate = false;
    qint64 replyDelayMs = 0;
};

// Numbers may arrive as integers or doubles, so both are taken. Other kinds, including a missing
// key or array element, give the fallback.
double num(const QCborValue& v, double fallback = 0)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isInteger())
        return double(v.toInteger());
    return fallback;
}

QImage iconFrom(const QCborValue& v)
{
    // The icon arrives as an array of kind and content. An unknown kind gives a null image, which
    // both the painter and the hit test pass over.
    const QCborArray a = v.toArray();
    const QString kind = a.at(0).toString();
    if (kind == QLatin1String("fromBytes"))
        return readPng(a.at(1).toByteArray());
    if (kind == QLatin1String("fromAssetImage"))
        return AssetCatalog::render(a.at(1).toString());
    return {};
}

// Drawn into a picture handed to the scene graph as a texture: a painted
// item of the software renderer keeps its picture twice (its own and the
// texture's copy of it), 1.4 MiB for a phone-sized map.
class SimMapView : public QQuickItem {
public:
    // The messenger and the recogniser are kept as plain pointers. The messenger must outlive the
    // view, because the destructor still uses it; the recogniser may be null.
    SimMapView(int id, BinaryMessenger* messenger, const SimMapSettings& settings, MapGestureRecognizer* gestures,
               QQuickItem* parent)
        : QQuickItem(parent), _messenger(messenger), _settings(settings), _gestures(gestures),
          _channelName(QStringLiteral("com.vellumar.zenvoro/apple_map_") + QString::number(id))
    {
        // Without this flag the scene graph does not ask the item for a node, and updatePaintNode
        // would not run.
        setFlag(ItemHasContents);
        setAcceptedMouseButtons(Qt::LeftButton);
        setObjectName(QStringLiteral("simMapView"));
        _scene.dark = SimMapStyle::instance().dark();
        // Passing `this` as context ends the connection together with the view.
        connect(&SimMapStyle::instance(), &SimMapStyle::changed, this, [this] {
            _scene.dark = SimMapStyle::instance().dark();
            update();
        });
        const MethodChannel channel(_messenger, _channelName);
        // The handler holds a guarded pointer, so a call that comes after the view is gone is
        // answered as not implemented instead of reaching a dead object.
        QPointer<SimMapView> self(this);
        channel.setMethodCallHandler([self](const MethodCall& call) -> Task<MethodResult> {
            if (!self)
                return Task<MethodResult>::fromValue(MethodResult::notImplemented());
            return self->handle(call);
        });
    }

    ~SimMapView() override
    {
        MethodChannel(_messenger, _channelName).setMethodCallHandler(nullptr);
        // A running animation is stopped here, so its timer does not go on ticking for a view that
        // no longer exists.
        if (_animTimer)
            Clock::instance().cancel(_animTimer);
    }

    // Sets the first state directly: unlike moveCameraTo it sends no camera events. Missing keys
    // read as empty maps and arrays, which puts the camera at 0, 0 with zoom 18.
    void applyCreationParams(const QCborMap& params)
    {
        const QCborMap cam = params.value(QStringLiteral("initialCameraPosition")).toMap();
        _scene.camera = cameraFrom(cam);
        applyOptions(params.value(QStringLiteral("options")).toMap());
        for (const QCborValue& a : params.value(QStringLiteral("annotationsToAdd")).toArray())
            putAnnotation(a.toMap());
        for (const QCborValue& l : params.value(QStringLiteral("polylinesToAdd")).toArray())
            putPolyline(l.toMap());
        update();
    }

    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // The picture is sized in device pixels while the painter works in points: a 390 by 800
        // view at ratio 2 gets 780 by 1600 pixels.
        const QSize pixels = (size() * dpr).toSize();
        // A hidden map (its page is not the shown one) keeps no picture of
        // itself: a screenful of pixels, drawn again when it is shown.
        if (pixels.isEmpty() || !window() || !isVisible()) {
            // When null is returned the item itself has to free its old node.
            delete old;
            return nullptr;
        }
        return pictureNode(*this, old, pixels, dpr, boundingRect(), [this](QPainter& p) { SimMapPainter::paint(p, size(), _scene); });
    }

    QStringList markerIds() const { return _scene.annotations.keys(); }
    const SimCamera& camera() const { return _scene.camera; }
    // A tap where the marker shows: the first spot of its icon, from the
    // centre out, that no marker drawn above it covers.
    bool tapMarker(const QString& id)
    {
        // The contains() test also protects the lookups below: operator[] on a hash that can be
        // changed would insert an empty marker for an unknown id.
        if (!_scene.annotations.contains(id) || !_scene.annotations[id].visible)
            return false;
        const QRectF r = SimMapPainter::iconRect(_scene.camera, size(), _scene.annotations[id]);
        // Tries up to 25 spots, the middle row first. tapAt repeats the same hit test at the spot
        // found, so it reaches the same marker.
        for (const double fy : {0.5, 0.3, 0.7, 0.1, 0.9})
            for (const double fx : {0.5, 0.3, 0.7, 0.1, 0.9}) {
                const QPointF at(r.left() + fx * r.width(), r.top() + fy * r.height());
                const SimAnnotation* top = topmostAt(at);
                if (top && top->id == id) {
                    tapAt(at);
                    return true;
                }
            }
        return false;
    }

    // Drags the map by `by` (screen points) from its centre, as a mouse
    // drag does, in a few steps.
    bool panBy(QPointF by)
    {
        if (!isVisible() || by.isNull())
            return false;
        const QPointF from(width() / 2, height() / 2);
        // The handlers are called directly with events made here, so the pan takes the same path
        // as a real drag without passing through the window.
        auto mouse = [this](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, mapToScene(at), Qt::LeftButton, buttons, Qt::NoModifier);
            if (type == QEvent::MouseButtonPress)
                mousePressEvent(&e);
            else if (type == QEvent::MouseMove)
                mouseMoveEvent(&e);
            else
                mouseReleaseEvent(&e);
        };
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // An offset of (80, 0) moves in eight steps of 10 points, so the app receives several
        // camera#onMove calls between start and idle.
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i)
            mouse(QEvent::MouseMove, from + by * i / kSteps, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
        return true;
    }

    QImage renderImage() const
    {
        // One pixel per point, whatever the window's ratio. At least 1 by 1, because an image of
        // size zero is null and cannot be painted on.
        QImage img(size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        SimMapPainter::paint(p, size(), _scene, false);
        return img;
    }

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override
    {
        // Hidden: the picture goes; shown again: it is drawn anew.
        if (change == ItemVisibleHasChanged)
            update();
        QQuickItem::itemChange(change, data);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        _pressAt = e->position();
        _lastDrag = e->position();
        _dragging = false;
        // Accepting the press makes this item the mouse grabber, so the moves and the release that
        // follow come here.
        e->accept();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Up to 6 points from the press still count as a tap. _lastDrag stays at the press until
        // then, so the first dragged step also covers the distance already travelled and the map
        // catches up with the pointer.
        if (!_dragging && QLineF(_pressAt, e->position()).length() > 6) {
            _dragging = true;
            if (_gestures)
                _gestures->onPanStart();
            cameraWillMove();
        }
        if (_dragging) {
            // The new centre is whatever lay opposite to the pointer's step: in a view 400 wide, a
            // step of 10 to the right makes the coordinate at x = 190 the centre. unproject
            // accounts for the heading, so this also works on a turned map.
            const QPointF before = SimMapPainter::unproject(_scene.camera, size(), QPointF(width() / 2, height() / 2) - (e->position() - _lastDrag));
            _scene.camera.latitude = before.x();
            // unproject can return a longitude past 180 after crossing the date line.
            _scene.camera.longitude = wrap(before.y());
            _lastDrag = e->position();
            cameraMoved();
        }
        e->accept();
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (_dragging) {
            _dragging = false;
            if (_gestures)
                _gestures->onPanEnd();
            cameraIdle();
        } else {
            tapAt(e->position());
        }
        e->accept();
    }

    // The grab was lost in mid-drag, so no release will come. Without cameraIdle here _moving
    // would stay true and the next movement would not report its start. After a normal release
    // _dragging is already false and nothing happens.
    void mouseUngrabEvent() override
    {
        if (_dragging) {
            _dragging = false;
            if (_gestures)
                _gestures->onPanCancel();
            cameraIdle();
        }
    }

    void wheelEvent(QWheelEvent* e) override
    {
        // One wheel notch is 120 units, so it changes the zoom by 0.5. Each event sends a full
        // start, move and idle sequence, and the centre stays where it is.
        const double step = e->angleDelta().y() / 120.0 * 0.5;
        cameraWillMove();
        _scene.camera.zoom = std::clamp(_scene.camera.zoom + step, 1.0, 19.0);
        cameraMoved();
        cameraIdle();
        e->accept();
    }

private:
    // Brings a longitude into -180 (included) to 180 (excluded): 190 gives -170, -190 gives 170
    // and 180 gives -180. fmod keeps the sign of its input, hence the correction for negative
    // results.
    static double wrap(double lon)
    {
        double w = std::fmod(lon + 180.0, 360.0);
        if (w < 0)
            w += 360.0;
        return w - 180.0;
    }

    static SimCamera cameraFrom(const QCborMap& cam)
    {
        SimCamera c;
        const QCborArray t = cam.value(QStringLiteral("target")).toArray();
        c.latitude = num(t.at(0));
        c.longitude = num(t.at(1));
        c.heading = num(cam.value(QStringLiteral("heading")));
        // 1 to 19 is the range held everywhere the zoom is set: here, in wheelEvent and in
        // moveCameraTo.
        c.zoom = std::clamp(num(cam.value(QStringLiteral("zoom")), 18), 1.0, 19.0);
        return c;
    }

    void applyOptions(const QCborMap& o)
    {
        // An update without a map type keeps the current look; a type other than 1 gives the plain
        // map.
        if (o.contains(QStringLiteral("mapType")))
            _scene.satellite = numbers::toInt64(o.value(QStringLiteral("mapType"))) == 1;
    }

    // Serves both adding and changing. The marker is built afresh, so a key left out falls back to
    // its default; only icon, rotation and order can carry over from the old entry.
    void putAnnotation(const QCborMap& m)
    {
        SimAnnotation a;
        a.id = m.value(QStringLiteral("annotationId")).toString();
        const SimAnnotation* old = _scene.annotations.contains(a.id) ? &_scene.annotations[a.id] : nullptr;
        const QCborValue iconWire = m.value(QStringLiteral("icon"));
        // The encoded bytes of the icon value act as its identity, so a marker that merely moves
        // does not have its image decoded again.
        const QByteArray iconKey = iconWire.toCbor();
        // The image is replaced only when the icon differs; the rotation
        // stays in force across same-icon changes.
        if (old && _iconKeys.value(a.id) == iconKey) {
            a.icon = old->icon;
            a.rotation = old->rotation;
        } else {
            // A different icon also starts unrotated, since `a` keeps its default rotation of 0.
            a.icon = iconFrom(iconWire);
            _iconKeys.insert(a.id, iconKey);
        }
        // A changed marker keeps its place in the drawing order. One that was removed and added
        // again counts as new and goes above the earlier ones.
        a.order = old ? old->order : _nextOrder++;
        const QCborArray anchor = m.value(QStringLiteral("anchor")).toArray();
        a.anchorX = num(anchor.at(0), 0.5);
        a.anchorY = num(anchor.at(1), 0.5);
        const QCborArray pos = m.value(QStringLiteral("position")).toArray();
        a.latitude = num(pos.at(0));
        a.longitude = num(pos.at(1));
        a.visible = m.value(QStringLiteral("visible")).toBool(true);
        a.draggable = m.value(QStringLiteral("draggable")).toBool(false);
        _scene.annotations.insert(a.id, a);
    }

    void putPolyline(const QCborMap& m)
    {
        SimPolyline l;
        l.id = m.value(QStringLiteral("polylineId")).toString();
        // The colour is one ARGB number. The cast keeps its low 32 bits, so a negative value also
        // works: -16777216 becomes 0xFF000000, opaque black. A missing colour gives 0, fully
        // transparent.
        l.color = QColor::fromRgba(QRgb(quint32(numbers::toInt64(m.value(QStringLiteral("color"))).value_or(0))));
        l.width = numbers::toInt(num(m.value(QStringLiteral("width")), 1)).value_or(1);
        l.zIndex = numbers::toInt(num(m.value(QStringLiteral("zIndex")), 0)).value_or(0);
        l.visible = m.value(QStringLiteral("visible")).toBool(true);
        for (const QCborValue& p : m.value(QStringLiteral("points")).toArray()) {
            const QCborArray ll = p.toArray();
            l.points.append(QPointF(num(ll.at(0)), num(ll.at(1))));
        }
        // The comparison needs the old entry, so it has to come before the insert below.
        const auto was = _scene.polylines.constFind(l.id);
        if (was == _scene.polylines.constEnd() || was->color != l.color)
            EventsLog::instance().write(QStringLiteral("map_polyline"), {{QStringLiteral("id"), l.id},
                                                                         {QStringLiteral("color"), l.color.name(QColor::HexArgb)}});
        _scene.polylines.insert(l.id, l);
    }

    void applyUpdate(const QCborMap& u, const QString& kind)
    {
        const bool annotations = kind == QLatin1String("annotation");
        // The keys are built from the kind, such as "annotationsToAdd" and
        // "annotationIdsToRemove". Removal comes last, so an id that is both added and removed in
        // one update ends up gone.
        for (const QString& suffix : {QStringLiteral("sToAdd"), QStringLiteral("sToChange")})
            for (const QCborValue& v : u.value(kind + suffix).toArray()) {
                if (annotations)
                    putAnnotation(v.toMap());
                else
                    putPolyline(v.toMap());
            }
        for (const QCborValue& id : u.value(kind + QStringLiteral("IdsToRemove")).toArray()) {
            if (annotations) {
                _scene.annotations.remove(id.toString());
                // _iconKeys is kept in step with the annotations: each id in one has its entry in
                // the other.
                _iconKeys.remove(id.toString());
            } else {
                _scene.polylines.remove(id.toString());
            }
        }
        update();
    }

    // --- camera events ------------------------------------------------------
    void send(const QString& method, const QCborValue& args = QCborValue())
    {
        const MethodChannel channel(_messenger, _channelName);
        detach(channel.invokeMethod(method, args), QStringLiteral("[Host map] ") + method);
    }

    // The camera in the form the app receives it. Only this copy is rounded under map_int_zoom,
    // 17.5 to 18 for example; the scene and camera#actualZoom keep the exact value.
    QCborMap cameraWire() const
    {
        QCborMap m;
        m.insert(QStringLiteral("target"), QCborArray{_scene.camera.latitude, _scene.camera.longitude});
        m.insert(QStringLiteral("heading"), QCborValue(_scene.camera.heading));
        m.insert(QStringLiteral("pitch"), QCborValue(0.0));
        if (_settings.integerZoom)
            m.insert(QStringLiteral("zoom"), QCborValue(qint64(std::llround(_scene.camera.zoom))));
        else
            m.insert(QStringLiteral("zoom"), QCborValue(_scene.camera.zoom));
        return m;
    }

    void cameraWillMove()
    {
        // One start is sent per movement. When a new move replaces a running animation, no idle
        // was sent for the old one, so the app sees one longer movement with a single idle at its
        // end.
        if (_moving)
            return;
        _moving = true;
        // Seen by the tour, which takes its picture once the camera rests.
        setProperty("moving", true);
        send(QStringLiteral("camera#onMoveStarted"));
    }

    // Reports the camera as it now stands in the scene, so callers must set _scene.camera first.
    void cameraMoved()
    {
        QCborMap args;
        args.insert(QStringLiteral("position"), cameraWire());
        send(QStringLiteral("camera#onMove"), args);
        update();
    }

    void cameraIdle()
    {
        _moving = false;
        setProperty("moving", false);
        send(QStringLiteral("camera#onIdle"));
        update();
    }

    // Moves the camera to `to` over `ms` (0: at once), reporting each step.
    void moveCameraTo(SimCamera to, qint64 ms)
    {
        // An older animation must stop first, or two timers would write the camera in turn.
        if (_animTimer) {
            Clock::instance().cancel(_animTimer);
            _animTimer = 0;
        }
        to.zoom = std::clamp(to.zoom, 1.0, 19.0);
        to.longitude = wrap(to.longitude);
        cameraWillMove();
        // An immediate move still sends start, move and idle, so the app sees the same sequence as
        // for an animation.
        if (ms <= 0) {
            _scene.camera = to;
            cameraMoved();
            cameraIdle();
            return;
        }
        const SimCamera from = _scene.camera;
        const qint64 start = Clock::instance().monotonicMs();
        QPointer<SimMapView> self(this);
        // The target and the starting camera are captured by value, so the steps do not depend on
        // what happens to the scene in between.
        _animTimer = Clock::instance().schedule(kFrameMs, kFrameMs, [self, from, to, start, ms] {
            if (!self)
                return;
            // Progress follows the clock and not the number of ticks, so a late tick jumps ahead
            // and the duration holds.
            const double t = std::clamp(double(Clock::instance().monotonicMs() - start) / double(ms), 0.0, 1.0);
            // Eases in and out: a quarter of the time covers about 0.16 of the way, half the time
            // covers half of it.
            const double e = t * t * (3 - 2 * t);
            SimCamera c;
            c.latitude = from.latitude + (to.latitude - from.latitude) * e;
            // Takes the short way round: from 170 to -170 the difference is -340, plus 540 is 200,
            // and less 180 leaves 20 degrees eastwards instead of 340 back.
            double dl = std::fmod(to.longitude - from.longitude + 540.0, 360.0) - 180.0;
            c.longitude = wrap(from.longitude + dl * e);
            c.zoom = from.zoom + (to.zoom - from.zoom) * e;
            // The same for the heading: from 350 to 10 the turn is 20 degrees and passes through
            // 0. Adding 360 before the fmod keeps the result from going negative on a turn to the
            // left across north.
            double dh = std::fmod(to.heading - from.heading + 540.0, 360.0) - 180.0;
            c.heading = std::fmod(from.heading + dh * e + 360.0, 360.0);
            self->_scene.camera = c;
            self->cameraMoved();
            // At t = 1 the easing is 1 as well, so the last step has already reached the target.
            // The timer is cleared before idle is reported, and the next move finds nothing to
            // cancel.
            if (t >= 1.0) {
                Clock::instance().cancel(self->_animTimer);
                self->_animTimer = 0;
                self->cameraIdle();
            }
        });
    }

    // The marker drawn on top at that point, if any.
    const SimAnnotation* topmostAt(QPointF at) const
    {
        const SimAnnotation* top = nullptr;
        for (const SimAnnotation& a : _scene.annotations)
            if (a.visible && !a.icon.isNull() && SimMapPainter::iconRect(_scene.camera, size(), a).contains(at) &&
                (!top || SimMapPainter::drawnBelow(*top, a)))
                top = &a;
        return top;
    }

    // A tap on bare map does nothing. The events file gets the marker's position as well, while
    // the app is sent its id alone.
    void tapAt(QPointF at)
    {
        const SimAnnotation* hit = topmostAt(at);
        if (!hit)
            return;
        EventsLog::instance().write(QStringLiteral("map_tap"), {{QStringLiteral("id"), hit->id},
                                                               {QStringLiteral("latitude"), hit->latitude},
                                                               {QStringLiteral("longitude"), hit->longitude}});
        QCborMap args;
        args.insert(QStringLiteral("annotationId"), hit->id);
        send(QStringLiteral("annotation#onTap"), args);
    }

    double altitude() const
    {
        // Metres per point: the equator's value at zoom 0, halved with each zoom step and shrunk
        // by the cosine of the latitude.
        const double mpp = std::cos(_scene.camera.latitude * kPi / 180.0) * 156543.0339296875 / std::pow(2.0, _scene.camera.zoom);
        // Height from which a camera with a 30 degree vertical field of view sees the whole map
        // height. At the equator, zoom 18 and 800 points high: about 0.597 m per point, 478 m in
        // view, altitude about 891 m. The lower limit of 1 avoids a zero altitude before the item
        // has a size.
        return mpp * std::max(1.0, height()) / (2 * std::tan(15 * kPi / 180.0));
    }

    // The call is taken by value, because this coroutine can go on after the caller has returned;
    // `m` below refers into that copy. Branches that do not answer for themselves fall through to
    // the plain success at the end.
    Task<MethodResult> handle(MethodCall call)
    {
        co_await bindTo(this);
        // The wait comes before the work, so with map_reply_delay the effect of a call is late as
        // well, not just its reply.
        if (_settings.replyDelayMs > 0)
            co_await delay(_settings.replyDelayMs);
        const QString& m = call.method;
        const QCborMap args = call.arguments.toMap();
        if (m == QLatin1String("map#update")) {
            applyOptions(args.value(QStringLiteral("options")).toMap());
            update();
        } else if (m == QLatin1String("annotations#update")) {
            applyUpdate(args, QStringLiteral("annotation"));
        } else if (m == QLatin1String("polylines#update")) {
            applyUpdate(args, QStringLiteral("polyline"));
        } else if (m == QLatin1String("camera#move") || m == QLatin1String("camera#animate")) {
            // A simulated failure returns before anything moves, so the camera stays and no camera
            // events are sent.
            if (m == QLatin1String("camera#animate") && _settings.failAnimate)
                co_return MethodResult::error(QStringLiteral("animate_failed"), QStringLiteral("simulated failure"));
            const QCborArray update = args.value(QStringLiteral("cameraUpdate")).toArray();
            if (update.at(0).toString() != QLatin1String("newCameraPosition"))
                co_return MethodResult::error(QStringLiteral("bad_update"), QStringLiteral("unknown camera update"));
            // The reply does not wait for the animation; camera#onIdle tells the app when the
            // camera has arrived.
            moveCameraTo(cameraFrom(update.at(1).toMap()), m == QLatin1String("camera#animate") ? kAnimateMs : 0);
        } else if (m == QLatin1String("camera#setHeading")) {
            // Tested before the zoom limit, so with map_refuse_heading turns at a low zoom are
            // counted too.
            if (_settings.refuseHeading) {
                // Counted, so that a check can wait for the app's turns.
                EventsLog::instance().write(QStringLiteral("map_heading_refused"), {{QStringLiteral("count"), ++_refusedTurns}});
                co_return MethodResult::success(false);
            }
            // The limit itself still turns: with the default of 3, zoom 3.0 is accepted and 2.9 is
            // answered false, with no event written.
            if (_scene.camera.zoom < _settings.minRotatableZoom)
                co_return MethodResult::success(false);
            SimCamera to = _scene.camera;
            // Adding 360 first brings small negative headings into range: -90 becomes 270, and 360
            // becomes 0.
            to.heading = std::fmod(num(args.value(QStringLiteral("heading"))) + 360.0, 360.0);
            if (args.contains(QStringLiteral("target"))) {
                const QCborArray t = args.value(QStringLiteral("target")).toArray();
                to.latitude = num(t.at(0));
                to.longitude = num(t.at(1));
            }
            // True is answered as soon as the turn is under way; an animated one is still running
            // then.
            moveCameraTo(to, args.value(QStringLiteral("animated")).toBool() ? kAnimatedTurnMs : 0);
            co_return MethodResult::success(true);
        } else if (m == QLatin1String("camera#actualZoom")) {
            QCborMap r;
            r.insert(QStringLiteral("zoom"), QCborValue(_scene.camera.zoom));
            r.insert(QStringLiteral("altitude"), QCborValue(altitude()));
            r.insert(QStringLiteral("lat"), QCborValue(_scene.camera.latitude));
            r.insert(QStringLiteral("lng"), QCborValue(_scene.camera.longitude));
            co_return MethodResult::success(r);
        } else if (m == QLatin1String("qibla#maxRotatableZoom")) {
            QCborMap r;
            // The lowest zoom, from the one asked about upwards, that passes the limit in
            // camera#setHeading: with a limit of 3, 1 gives 3 and 15 stays 15.
            r.insert(QStringLiteral("zoom"), QCborValue(std::max(num(args.value(QStringLiteral("fromZoom")), 1.0), _settings.minRotatableZoom)));
            r.insert(QStringLiteral("headOk"), true);
            r.insert(QStringLiteral("altOk"), true);
            r.insert(QStringLiteral("belowHead"), false);
            r.insert(QStringLiteral("belowAlt"), false);
            co_return MethodResult::success(r);
        } else if (m == QLatin1String("annotation#rotate")) {
            const QCborMap a = args.value(QStringLiteral("annotation")).toMap();
            const QString id = a.value(QStringLiteral("id")).toString();
            // An id the map does not hold is ignored, and the call still succeeds. The angle
            // replaces the previous one; it is not added to it.
            if (_scene.annotations.contains(id))
                _scene.annotations[id].rotation = num(a.value(QStringLiteral("rotation")));
            update();
        } else if (m == QLatin1String("map#takeSnapshot")) {
            QByteArray png;
            // The buffer writes straight into `png`, so the encoded bytes are there once save()
            // has finished.
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            renderImage().save(&buf, "PNG");
            co_return MethodResult::success(QCborValue(png));
        } else {
            co_return MethodResult::notImplemented();
        }
        co_return MethodResult::success();
    }

    BinaryMessenger* _messenger;
    SimMapSettings _settings;
    MapGestureRecognizer* _gestures;
    QString _channelName;
    SimMapScene _scene;
    // Annotation id to the encoded icon value last received, for the comparison in putAnnotation.
    QHash<QString, QByteArray> _iconKeys;
    // Only counts up, so the order number of a removed marker is not given out again.
    int _nextOrder = 0;
    int _refusedTurns = 0;
    // True from camera#onMoveStarted to camera#onIdle; _dragging covers just the part that is a
    // mouse drag past the threshold.
    bool _moving = false;
    bool _dragging = false;
    // _pressAt stays fixed for the whole press to measure the threshold; _lastDrag advances with
    // each dragged step.
    QPointF _pressAt, _lastDrag;
    // 0 means that no animation is running.
    TimerId _animTimer = 0;
};

// Creates the map views for the app and numbers them. All its views share one set of options, read
// when the object is built.
class SimMapViews : public MapViewPlatform {
public:
    SimMapViews(const HostOptions& o, BinaryMessenger* messenger) : _messenger(messenger)
    {
        if (const auto z = o.number(QStringLiteral("map_min_rotatable_zoom")))
            _settings.minRotatableZoom = *z;
        _settings.refuseHeading = o.flag(QStringLiteral("map_refuse_heading"));
        _settings.integerZoom = o.flag(QStringLiteral("map_int_zoom"));
        _settings.failAnimate = o.flag(QStringLiteral("map_fail_animate"));
        _settings.replyDelayMs = o.whole(QStringLiteral("map_reply_delay")).value_or(0);
    }

    int createView(const QString& viewType, const QByteArray& creationParams, QQuickItem* container,
                   MapGestureRecognizer* gestures) override
    {
        // -1 is the answer for a foreign view type or a missing container; real ids start at 1.
        if (viewType != QLatin1String("com.vellumar.zenvoro/apple_map") || !container)
            return -1;
        // The id is also part of the view's channel name, so each view has a channel of its own.
        const int id = _nextId++;
        // The container becomes the parent and owns the view; the table below holds only guarded
        // pointers.
        auto* view = new SimMapView(id, _messenger, _settings, gestures, container);
        auto fit = [view, container] { view->setSize(QSizeF(container->width(), container->height())); };
        // Called once by hand, because the signals below report later changes only. The creation
        // parameters are applied after the view has its size.
        fit();
        QObject::connect(container, &QQuickItem::widthChanged, view, fit);
        QObject::connect(container, &QQuickItem::heightChanged, view, fit);
        // If the parameters cannot be decoded the view is still created, with the default camera
        // and no markers.
        if (auto params = codec::decodeValue(creationParams))
            view->applyCreationParams(params->toMap());
        _views.insert(id, view);
        g_newestView = view;
        // What the native map shows, beside the app's own record of it.
        StateDump::add(QStringLiteral("nativeMap"), [v = QPointer<SimMapView>(view)]() -> QJsonValue {
            if (!v)
                return QJsonValue();
            const SimCamera& c = v->camera();
            return QJsonObject{{QStringLiteral("latitude"), c.latitude}, {QStringLiteral("longitude"), c.longitude},
                               {QStringLiteral("zoom"), c.zoom}, {QStringLiteral("heading"), c.heading}};
        }, view);
        return id;
    }

    // Only forgets the entry; the item itself goes with its container.
    void disposeView(int viewId) override { _views.remove(viewId); }

private:
    BinaryMessenger* _messenger;
    SimMapSettings _settings;
    int _nextId = 1;
    QHash<int, QPointer<SimMapView>> _views;
};

} // namespace

bool simMapTapMarker(const QString& annotationId)
{
    // The cast holds because createView is the one place that sets g_newestView, and it stores a
    // SimMapView. With no view alive the pointer is null and the answer is false.
    auto* view = static_cast<SimMapView*>(g_newestView.data());
    return view && view->tapMarker(annotationId);
}

bool simMapPan(QPointF by)
{
    auto* view = static_cast<SimMapView*>(g_newestView.data());
    return view && view->panBy(by);
}

QStringList simMapMarkerIds()
{
    auto* view = static_cast<SimMapView*>(g_newestView.data());
    // Hidden markers are included, and the ids come in the hash's order, not the drawing order.
    return view ? view->markerIds() : QStringList();
}

namespace {

// The constant exists for its initialiser, which registers the installer as the program starts, so
// no other code has to name this map view.
const bool registered = SimulatedPlatform::registerInstaller("map_view", [](SimulatedPlatform& p, Host& host) {
    host.provide<MapViewPlatform>(p.keep(std::make_unique<SimMapViews>(p.options(), p.messenger())));
});

} // namespace

} // namespace zenvoro::host
