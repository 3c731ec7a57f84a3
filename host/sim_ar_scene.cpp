/*
 * Simulates an AR scene: a synthetic camera picture, one floor plane found after a delay, and a
 * textured mat projected onto the floor. SimArScene creates the controllers, follows the compass
 * for the heading and lists the live controllers, the newest of which takes the key presses. A
 * controller records the commands it is given and keeps the nodes and texture that paint() needs;
 * its frame timer emits frameChanged to mark each new frame. On destruction it must report back to
 * its scene, which holds plain pointers and ends the compass subscription after the last one.
 */
#include "host/sim_ar_scene.h"
#include "host/events_log.h"
#include "host/sim_camera.h"
#include "host/simulated_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/png_bytes.h"
#include "runtime/log.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QTransform>
#include <cmath>

namespace zenvoro::host {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The camera is always tilted down by this angle; only the heading turns it.
constexpr double kPitchDeg = 35;
constexpr double kHalfFovDeg = 31;
// Seen from the camera the plane's origin lies atan(1.3 / 1.2), about 47 degrees, below the
// horizon, so with the 35 degree tilt it appears some 12 degrees below the middle of the picture.
constexpr double kPlaneAheadM = 1.2;
constexpr double kPlaneBelowM = 1.3;
constexpr qint64 kFrameMs = 33;

// Angles are in radians. A turn of -pi/2 takes (0, 1, 0) to (0, 0, -1), which lays an upright mat
// flat with its top pointing away from the viewer.
QVector3D rotateX(const QVector3D& v, double a)
{
    return QVector3D(v.x(), float(v.y() * std::cos(a) - v.z() * std::sin(a)), float(v.y() * std::sin(a) + v.z() * std::cos(a)));
}

// A positive angle turns counter-clockwise seen from above, against the compass: pi/2 takes (0, 0,
// -1) to (-1, 0, 0), while heading 90 looks along (1, 0, 0).
QVector3D rotateY(const QVector3D& v, double b)
{
    return QVector3D(float(v.x() * std::cos(b) + v.z() * std::sin(b)), v.y(), float(-v.x() * std::sin(b) + v.z() * std::cos(b)));
}

QJsonArray vec(const QVector3D& v) { return QJsonArray{v.x(), v.y(), v.z()}; }

// Logs the length of the base64 text instead of the picture itself, which keeps the line short.
// Texture and color are left out when not set.
QJsonObject materialJson(const ArMaterial& m)
{
    QJsonObject o{{QStringLiteral("doubleSided"), m.doubleSided},
                  {QStringLiteral("lighting"), m.lightingModel},
                  {QStringLiteral("shininess"), m.shininess},
                  {QStringLiteral("transparency"), m.transparency},
                  {QStringLiteral("blend"), m.blendMode}};
    if (!m.diffuseBase64Png.isEmpty())
        o.insert(QStringLiteral("textureBase64Bytes"), m.diffuseBase64Png.size());
    if (m.diffuseColor)
        o.insert(QStringLiteral("color"), m.diffuseColor->name(QColor::HexArgb));
    return o;
}

QString trackingName(ArTrackingState s)
{
    switch (s) {
    case ArTrackingState::normal: return QStringLiteral("normal");
    case ArTrackingState::limited: return QStringLiteral("limited");
    case ArTrackingState::notAvailable: return QStringLiteral("not_available");
    }
    return QStringLiteral("normal");
}

} // namespace

// A pinhole camera at the origin, with y up and heading 0 looking along -z. f, r and u are its
// forward, right and up directions, each of unit length and at right angles to the others.
std::optional<QPointF> projectScenePoint(const QVector3D& world, double headingDeg, const QSizeF& size)
{
    const double h = headingDeg * kPi / 180.0;
    const double p = kPitchDeg * kPi / 180.0;
    const QVector3D f(float(std::sin(h) * std::cos(p)), float(-std::sin(p)), float(-std::cos(h) * std::cos(p)));
    const QVector3D r(float(std::cos(h)), 0, float(std::sin(h)));
    const QVector3D u(float(std::sin(h) * std::sin(p)), float(std::cos(p)), float(-std::cos(h) * std::sin(p)));
    const double depth = QVector3D::dotProduct(world, f);
    // Points behind the camera would come out mirrored, and a depth near zero would throw the
    // result far off the screen.
    if (depth < 0.05)
        return std::nullopt;
    // The width alone sets the focal length for both axes, so shapes keep their proportions. A
    // width of 400 gives 200 / tan(31°), about 333 pixels.
    const double focal = (size.width() / 2) / std::tan(kHalfFovDeg * kPi / 180.0);
    return QPointF(size.width() / 2 + focal * QVector3D::dotProduct(world, r) / depth,
                   size.height() / 2 - focal * QVector3D::dotProduct(world, u) / depth);
}

// --- controller ---------------------------------------------------------------------

SimArSceneController::SimArSceneController(SimArScene* owner, double headingAtStart) : _owner(owner)
{
    _plane.identifier = QStringLiteral("plane-1");
    _plane.isPlane = true;
    // A provisional place, replaced in reportPlane() when there is an owner.
    _placePlane(headingAtStart);
    EventsLog::instance().write(QStringLiteral("ar_scene"), {{QStringLiteral("state"), QStringLiteral("created")}});
    if (owner)
        _planeTimer.start(owner->planeDelayMs(), [this] { reportPlane(); });
    _frameTimer.startPeriodic(kFrameMs, [this] { emit frameChanged(); });
}

SimArSceneController::~SimArSceneController()
{
    EventsLog::instance().write(QStringLiteral("ar_scene"), {{QStringLiteral("state"), QStringLiteral("disposed")}});
    // Removes the plain pointer from the live list, or current() would go on returning a destroyed
    // controller.
    if (_owner)
        _owner->_closed(this);
}

void SimArSceneController::addCoachingOverlayForHorizontalPlane()
{
    // Lasts until reportPlane() clears it. Asking for it after the plane was found draws nothing,
    // as paint() tests both flags.
    _coaching = true;
    ArSceneCommand c;
    c.kind = QStringLiteral("coaching");
    _commands.push_back(c);
}

Task<std::optional<ArLightEstimate>> SimArSceneController::lightEstimate()
{
    if (!_owner || !_owner->ambientLumens())
        return Task<std::optional<ArLightEstimate>>::fromValue(std::nullopt);
    ArLightEstimate e;
    e.ambientIntensity = *_owner->ambientLumens();
    return Task<std::optional<ArLightEstimate>>::fromValue(std::optional(e));
}

void SimArSceneController::addNode(const ArNode& node, const QString& parentName)
{
    ArSceneCommand c;
    c.kind = QStringLiteral("addNode");
    c.node = node;
    c.parent = parentName;
    _commands.push_back(c);
    QJsonObject line{{QStringLiteral("name"), node.name},
                     {QStringLiteral("parent"), parentName},
                     {QStringLiteral("position"), vec(node.position)},
                     {QStringLiteral("euler"), vec(node.eulerAngles)}};
    if (node.geometry) {
        QJsonArray materials;
        for (const ArMaterial& m : node.geometry->materials)
            materials.append(materialJson(m));
        line.insert(QStringLiteral("plane"), QJsonArray{node.geometry->width, node.geometry->height});
        line.insert(QStringLiteral("materials"), materials);
    }
    EventsLog::instance().write(QStringLiteral("ar_node"), line);
    // Only the latest node without a parent and the latest node with one are kept for painting,
    // whatever the parent's name is.
    if (parentName.isEmpty())
        _root = node;
    else
        _rug = node;
    if (node.geometry)
        _setTexture(node.geometry->materials);
}

// The node's name goes into the command and the log line only; the single texture changes
// whichever node is named.
void SimArSceneController::updateMaterials(const QString& nodeName, const QList<ArMaterial>& materials)
{
    ArSceneCommand c;
    c.kind = QStringLiteral("updateMaterials");
    c.target = nodeName;
    c.materials = materials;
    _commands.push_back(c);
    QJsonArray list;
    for (const ArMaterial& m : materials)
        list.append(materialJson(m));
    EventsLog::instance().write(QStringLiteral("ar_materials"), {{QStringLiteral("node"), nodeName}, {QStringLiteral("materials"), list}});
    // A material update before the rug exists is kept for it (the platform
    // applies it when the node arrives).
    _setTexture(materials);
}

void SimArSceneController::_setTexture(const QList<ArMaterial>& materials)
{
    // An empty list keeps the current texture; otherwise only the first material counts.
    if (materials.isEmpty())
        return;
    const ArMaterial& m = materials.front();
    if (!m.diffuseBase64Png.isEmpty()) {
        _texture = readPng(QByteArray::fromBase64(m.diffuseBase64Png.toLatin1()));
    } else {
        // A plain color becomes a small image so that paint() can stretch it over the mat like a
        // picture.
        _texture = QImage(8, 8, QImage::Format_RGB32);
        _texture.fill(m.diffuseColor.value_or(Qt::gray));
    }
}

// The floor ahead of where the phone looks.
void SimArSceneController::_placePlane(double headingDeg)
{
    const double h = headingDeg * kPi / 180.0;
    _plane.transform.setToIdentity();
    _plane.transform.translate(float(std::sin(h) * kPlaneAheadM), float(-kPlaneBelowM), float(-std::cos(h) * kPlaneAheadM));
}

void SimArSceneController::reportPlane()
{
    if (_planeFound)
        return;
    // Set before the signal, so a second call, even one from a connected slot, does not report the
    // plane again.
    _planeFound = true;
    // Found where the phone looks now: the scene is made before the first
    // heading has come.
    if (_owner)
        _placePlane(_owner->heading());
    _coaching = false;
    EventsLog::instance().write(QStringLiteral("ar_scene"), {{QStringLiteral("state"), QStringLiteral("plane")}});
    emit anchorAdded(_plane);
}

void SimArSceneController::setTracking(ArTrackingState state)
{
    _tracking = state;
    EventsLog::instance().write(QStringLiteral("ar_scene"), {{QStringLiteral("tracking"), trackingName(state)}});
    // Emitted even if the state is unchanged. While tracking is not available paint() leaves out
    // the mat but still draws the room.
    emit trackingStateChanged(state, state == ArTrackingState::notAvailable ? QStringLiteral("none") : QString());
}

void SimArSceneController::raiseError(const QString& message)
{
    EventsLog::instance().write(QStringLiteral("ar_scene"), {{QStringLiteral("error"), message}});
    emit errorOccurred(message);
}

void SimArSceneController::paint(QPainter& p, const QSizeF& size)
{
    const double heading = _owner ? _owner->heading() : 0;
    // The camera picture: the synthetic room, dimmed in low light.
    QImage room(size.toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    SceneParams params;
    params.scene = _owner && _owner->ambientLumens() && *_owner->ambientLumens() < 80 ? SyntheticScene::lowLight : SyntheticScene::room;
    params.headingDeg = heading;
    paintSyntheticScene(room, params);
    p.drawImage(QPointF(0, 0), room);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // The mat on the floor, where its nodes put it.
    if (_root && _rug && !_texture.isNull() && _tracking != ArTrackingState::notAvailable) {
        const QPointF local[4] = {{-0.35, 0.55}, {0.35, 0.55}, {0.35, -0.55}, {-0.35, -0.55}}; // texture TL, TR, BR, BL
        QPolygonF screen;
        bool visible = true;
        for (const QPointF& l : local) {
            // The corners are for a mat 0.7 wide, so a width of 1.4 moves x from 0.35 to 0.7. The
            // length stays 1.1 whatever the geometry's height.
            QVector3D v(float(l.x() * _rug->geometry.value_or(ArPlaneGeometry{}).width / 0.7), float(l.y()), 0);
            // The mat is tilted and moved inside its root first, then the root's turn and position
            // apply. In the other order the root's turn would not carry the mat's offset with it.
            v = rotateX(v, _rug->eulerAngles.x()) + _rug->position;
            v = rotateY(v, _root->eulerAngles.y()) + _root->position;
            const auto pt = projectScenePoint(v, heading, size);
            // One corner without a projection drops the whole mat, since the mapping below needs
            // all four.
            if (!pt) {
                visible = false;
                break;
            }
            screen << *pt;
        }
        QTransform t;
        // Four corners in the order of `local` (a polygon made from a
        // rectangle is closed with a fifth point, which quadToQuad refuses).
        const double tw = _texture.width();
        const double th = _texture.height();
        const QPolygonF source({QPointF(0, 0), QPointF(tw, 0), QPointF(tw, th), QPointF(0, th)});
        if (visible && QTransform::quadToQuad(source, screen, t)) {
            p.save();
            // Combining with the current transform keeps any scaling or offset the painter already
            // has.
            p.setTransform(t, true);
            p.drawImage(QPointF(0, 0), _texture);
            p.restore();
        }
    }

    // The coaching overlay: a phone sweeping over a floor outline.
    if (_coaching && !_planeFound) {
        const double w = size.width();
        const double h = size.height();
        p.fillRect(QRectF(0, 0, w, h), QColor(0, 0, 0, 90));
        // One sweep takes two seconds: at 500 ms the sine is 1 and the phone is 15% of the width
        // right of the middle, at 1500 ms as far left.
        const qint64 t = Clock::instance().monotonicMs() % 2000;
        const double sweep = std::sin(t / 2000.0 * 2 * kPi);
        QPainterPath floor;
        floor.moveTo(w * 0.25, h * 0.62);
        floor.lineTo(w * 0.75, h * 0.62);
        floor.lineTo(w * 0.9, h * 0.74);
        floor.lineTo(w * 0.1, h * 0.74);
        floor.closeSubpath();
        p.setPen(QPen(QColor(255, 255, 255, 200), 3, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawPath(floor);
        const QRectF phone(w * 0.5 - 22 + sweep * w * 0.15, h * 0.44, 44, 80);
        p.setPen(QPen(Qt::white, 3));
        p.drawRoundedRect(phone, 8, 8);
    }
}

// --- platform -----------------------------------------------------------------------

SimArScene::SimArScene(const HostOptions& o, Host* host) : _host(host)
{
    _supported = o.value(QStringLiteral("ar_scene")) == QLatin1String("on");
    _planeDelayMs = o.whole(QStringLiteral("ar_plane_ms")).value_or(_planeDelayMs);
    if (const auto lumens = o.number(QStringLiteral("ar_lumens")))
        _lumens = *lumens;
}

SimArScene::~SimArScene() = default;

// Null when the host's AR platform is not this simulated one.
SimArScene* SimArScene::of(Host& host) { return dynamic_cast<SimArScene*>(host.get<ArScenePlatform>()); }

// A fixed heading wins over the compass, and 0 stands in until either is known.
double SimArScene::heading() const { return _fixedHeading.value_or(_compassHeading.value_or(0)); }

SimArSceneController* SimArScene::current() const { return _live.empty() ? nullptr : _live.back(); }

Task<std::unique_ptr<ArSceneController>> SimArScene::create(const ArSceneConfig&)
{
    // One subscription serves all controllers. It starts with the first and, once _closed() has
    // cancelled it, again with the next.
    if (!_compass.isActive() && _host)
        if (auto* compass = _host->get<CompassPlatform>())
            _compass = compass->compassEvents().listen([this](const CompassEvent& e) {
                if (e.headingForCameraMode)
                    _compassHeading = *e.headingForCameraMode;
                else if (e.heading)
                    _compassHeading = *e.heading;
            });
    auto controller = std::make_unique<SimArSceneController>(this, heading());
    // The caller owns the controller; this pointer stays valid because the destructor takes it out
    // through _closed().
    _live.push_back(controller.get());
    return Task<std::unique_ptr<ArSceneController>>::fromValue(std::unique_ptr<ArSceneController>(std::move(controller)));
}

void SimArScene::_closed(SimArSceneController* c)
{
    _live.erase(std::remove(_live.begin(), _live.end(), c), _live.end());
    if (_live.empty())
        _compass.cancel();
}

bool SimArScene::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        SimArSceneController* scene = current();
        const int key = static_cast<QKeyEvent*>(event)->key();
        // G and E need a live controller and otherwise pass through unhandled. L works without
        // one, as the light level belongs to the platform.
        if (scene && key == Qt::Key_G) {
            scene->setTracking(scene->tracking() == ArTrackingState::notAvailable ? ArTrackingState::normal
                                                                                  : ArTrackingState::notAvailable);
            return true;
        }
        if (scene && key == Qt::Key_E) {
            scene->raiseError(QStringLiteral("simulated scene error"));
            return true;
        }
        if (key == Qt::Key_L) {
            // An unset level counts as bright, so the first press gives 40, below the limit of 80
            // at which paint() picks the dark room, and the next gives 600.
            _lumens = _lumens && *_lumens < 80 ? 600.0 : 40.0;
            log::console(QStringLiteral("[Host] AR light %1 lm").arg(*_lumens));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {
const bool registered = SimulatedPlatform::registerInstaller("ar_scene", [](SimulatedPlatform& p, Host& host) {
    auto* sim = p.keep(std::make_unique<SimArScene>(p.options(), &host));
    host.provide<ArScenePlatform>(sim);
    if (host.window)
        host.window->installEventFilter(sim);
});
} // namespace

} // namespace zenvoro::host
