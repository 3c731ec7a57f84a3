/*
 * Paints a synthetic camera picture in memory and serves it through the app's camera interface, so
 * callers can list lenses, ask for permission, open a camera and stream raw frames without
 * hardware. Opening checks the permission, failure setting and lens, then builds a controller
 * whose timer asks its owner for the current scene parameters, paints the preview, and copies it
 * into a padded byte buffer when a frame handler is set. The owner keeps plain pointers to its
 * open controllers, and a controller removes itself when destroyed. The compass is followed only
 * while a controller is open. An installer at the end chooses between this camera and the
 * machine's own.
 */
#include "host/sim_camera.h"
#include "lib/utils/istiwa_sun_calculator.h"
#include "host/events_log.h"
#include "host/qt_camera.h"
#include "host/simulated_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/sensor_extension.h"
#include "runtime/log.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace zenvoro::host {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Horizontal field of view of the synthetic lens, degrees.
constexpr double kFovDeg = 62;

// The result becomes part of the camera's listed name and the "lens" field of the events file, so
// changing a word here changes both outputs.
QString lensName(CameraLensDirection d)
{
    switch (d) {
    case CameraLensDirection::back: return QStringLiteral("back");
    case CameraLensDirection::front: return QStringLiteral("front");
    case CameraLensDirection::external: return QStringLiteral("external");
    }
    return QStringLiteral("back");
}

// These are raw frame sizes; the preview is painted at twice each side, so the high preset means
// painting 1440 by 1920 pixels on every tick.
QSize frameSizeFor(CameraResolutionPreset preset)
{
    // Upright (portrait) sizes, as the preview shows them.
    switch (preset) {
    case CameraResolutionPreset::low: return {240, 320};
    case CameraResolutionPreset::medium: return {360, 480};
    case CameraResolutionPreset::high: return {720, 960};
    }
    return {360, 480};
}

// Screen x of a world azimuth seen from `heading`, or nothing when it is
// outside the picture (with a margin of `marginDeg`).
std::optional<double> azimuthX(double azimuth, double heading, double width, double marginDeg = 20)
{
    // The picture position is linear in the angle, not a true lens projection. On a 720 pixel wide
    // picture, a thing 10 degrees to the right lands at 360 + 10 * 720 / 62, about 476. The edges
    // lie at 31 degrees either way, and the margin keeps a wide object drawn while its centre is
    // already outside.
    const double d = signedAngleDifference(heading, azimuth);
    if (std::abs(d) > kFovDeg / 2 + marginDeg)
        return std::nullopt;
    return width / 2 + d * width / kFovDeg;
}

// Dims or brightens by a plain factor; the clamp keeps each colour channel in the 0 to 1 range
// that fromRgbF accepts, and alpha is left as it was.
QColor scaled(const QColor& c, double f)
{
    return QColor::fromRgbF(std::clamp(c.redF() * f, 0.0, 1.0), std::clamp(c.greenF() * f, 0.0, 1.0),
                            std::clamp(c.blueF() * f, 0.0, 1.0), c.alphaF());
}

// The room: walls all round with things at fixed azimuths, a wooden floor
// whose boards run towards fixed azimuths, so the picture turns with the
// phone. `light` dims everything (low light).
void paintRoom(QPainter& p, double w, double h, double heading, double light)
{
    const double horizon = h * 0.52;
    // Wall: a warm plaster whose shade changes slowly round the room, so
    // every direction looks a little different.
    {
        QLinearGradient g(0, 0, 0, horizon);
        // The cosine makes the tint run smoothly from 1 at heading 0 to 0 at heading 180 and back,
        // so there is no jump in the wall colour where 359 degrees meets 0.
        const double tint = 0.5 + 0.5 * std::cos(heading * kPi / 180.0);
        QColor top = QColor::fromRgbF(0.88 - 0.06 * tint, 0.84 - 0.02 * tint, 0.76 + 0.04 * tint);
        g.setColorAt(0, scaled(top, light * 0.92));
        g.setColorAt(1, scaled(top, light));
        p.fillRect(QRectF(0, 0, w, horizon), g);
    }
    // Floor: oak boards towards fixed azimuths, converging on the horizon.
    {
        QLinearGradient g(0, horizon, 0, h);
        g.setColorAt(0, scaled(QColor(140, 98, 62), light * 0.8));
        g.setColorAt(1, scaled(QColor(176, 126, 80), light));
        p.fillRect(QRectF(0, horizon, w, h - horizon), g);
        p.setPen(QPen(scaled(QColor(96, 64, 38), light), std::max(1.0, w / 360.0)));
        const QPointF vanish(w / 2, horizon);
        for (int az = 0; az < 360; az += 6) {
            // A board seam on the floor: where it meets the bottom edge
            // depends on its azimuth relative to the heading.
            const double d = signedAngleDifference(heading, az);
            // The tangent grows without bound towards 90 degrees and changes sign beyond it, which
            // would draw seams from behind the camera on the wrong side. The cut at 85 degrees
            // prevents both.
            if (std::abs(d) > 85)
                continue;
            // A seam straight ahead runs down the middle, and one at 45 degrees meets the bottom
            // edge 0.9 of the height to the side, as tan(45) is 1. Most of a wide seam is simply
            // clipped.
            const double xBottom = w / 2 + std::tan(d * kPi / 180.0) * h * 0.9;
            p.drawLine(vanish, QPointF(xBottom, h));
        }
        // Skirting board.
        p.fillRect(QRectF(0, horizon - h * 0.02, w, h * 0.02), scaled(QColor(236, 230, 218), light));
        p.fillRect(QRectF(0, horizon, w, std::max(1.0, h / 400)), scaled(QColor(90, 70, 50), light));
    }

    // Matches the scale used by azimuthX, so an object's width in units is its width in degrees.
    // At 720 pixels wide a unit is about 11.6 pixels.
    const double unit = w / kFovDeg; // pixels per degree
    // Without this, the seam pen set above would outline every shape that follows.
    p.setPen(Qt::NoPen);
    // A window at azimuth 40 with daylight.
    if (auto x = azimuthX(40, heading, w, 30)) {
        // The window is 28 degrees wide with a 1 degree frame, so it reaches 15 degrees from its
        // centre. The margin of 30 passed to azimuthX exceeds that, and it does not pop in or out
        // at the picture's edge.
        const QRectF r(*x - 14 * unit, horizon * 0.22, 28 * unit, horizon * 0.6);
        QLinearGradient sky(r.topLeft(), r.bottomLeft());
        sky.setColorAt(0, scaled(QColor(120, 170, 230), light));
        sky.setColorAt(1, scaled(QColor(200, 225, 245), light));
        // Painted from back to front: the frame as a larger rectangle, the sky over it, then the
        // two crossing bars.
        p.setBrush(scaled(QColor(245, 245, 240), light));
        p.drawRect(r.adjusted(-unit, -unit, unit, unit));
        p.setBrush(sky);
        p.drawRect(r);
        p.setBrush(scaled(QColor(245, 245, 240), light));
        p.drawRect(QRectF(r.center().x() - unit * 0.4, r.top(), unit * 0.8, r.height()));
        p.drawRect(QRectF(r.left(), r.center().y() - unit * 0.4, r.width(), unit * 0.8));
    }
    // A door at azimuth 130.
    if (auto x = azimuthX(130, heading, w, 30)) {
        // The top offset and the height add up to the horizon, so the door stands exactly on the
        // line between wall and floor.
        const QRectF r(*x - 9 * unit, horizon * 0.18, 18 * unit, horizon * 0.82);
        p.setBrush(scaled(QColor(120, 80, 50), light));
        p.drawRect(r);
        p.setBrush(scaled(QColor(140, 96, 60), light));
        p.drawRect(r.adjusted(unit * 2, unit * 2, -unit * 2, -r.height() * 0.55));
        p.drawRect(r.adjusted(unit * 2, r.height() * 0.5, -unit * 2, -unit * 2));
        p.setBrush(scaled(QColor(220, 190, 90), light));
        p.drawEllipse(QPointF(r.right() - unit * 2.5, r.center().y()), unit * 0.9, unit * 0.9);
    }
    // A bookshelf at azimuth 215.
    if (auto x = azimuthX(215, heading, w, 30)) {
        const QRectF r(*x - 16 * unit, horizon * 0.3, 32 * unit, horizon * 0.7);
        p.setBrush(scaled(QColor(92, 62, 40), light));
        p.drawRect(r);
        const QColor books[] = {QColor(160, 40, 40), QColor(40, 90, 150), QColor(200, 160, 60), QColor(50, 120, 80),
                                QColor(110, 60, 130)};
        for (int shelf = 0; shelf < 4; ++shelf) {
            // Each shelf takes a quarter of the height. The extra unit here cancels the one
            // subtracted in the book's y position, so a row of books ends at r.top() + (shelf + 1)
            // * r.height() / 4 whatever their heights.
            const double top = r.top() + unit + shelf * r.height() / 4;
            double bx = r.left() + unit;
            // Starting from the shelf number shifts the sequence of colours and sizes, so that the
            // rows do not look alike.
            int i = shelf;
            while (bx < r.right() - 2 * unit) {
                // The term i * 7 % 5 gives 0, 2, 4, 1, 3 for successive books, so widths go 1.2,
                // 1.8, 2.4, 1.5, 2.1 units and repeat. No random numbers are used, which keeps the
                // picture the same for the same heading.
                const double bw = unit * (1.2 + (i * 7 % 5) * 0.3);
                const double bh = r.height() / 4 - unit * (1.6 + (i % 3) * 0.5);
                p.setBrush(scaled(books[i % 5], light));
                p.drawRect(QRectF(bx, top + (r.height() / 4 - unit - bh), bw, bh));
                bx += bw + unit * 0.2;
                ++i;
            }
        }
    }
    // A framed picture at azimuth 290 and a plant at 335.
    if (auto x = azimuthX(290, heading, w, 30)) {
        const QRectF r(*x - 11 * unit, horizon * 0.3, 22 * unit, horizon * 0.36);
        p.setBrush(scaled(QColor(60, 50, 40), light));
        p.drawRect(r);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, scaled(QColor(70, 140, 110), light));
        g.setColorAt(1, scaled(QColor(230, 200, 120), light));
        p.setBrush(g);
        p.drawRect(r.adjusted(unit, unit, -unit, -unit));
    }
    if (auto x = azimuthX(335, heading, w, 30)) {
        p.setBrush(scaled(QColor(170, 90, 60), light));
        const QRectF pot(*x - 4 * unit, horizon - horizon * 0.18, 8 * unit, horizon * 0.2);
        p.drawRect(pot);
        p.setBrush(scaled(QColor(60, 130, 70), light));
        for (int i = 0; i < 7; ++i) {
            // Seven leaves fan out from 60 degrees left to 60 degrees right of upright, in steps
            // of 20.
            const double a = (-60 + i * 20) * kPi / 180.0;
            p.drawEllipse(QPointF(pot.center().x() + std::sin(a) * 6 * unit, pot.top() - std::cos(a) * 6 * unit),
                          3 * unit, 1.6 * unit + (i % 2) * unit);
        }
    }
}

// The floor seen from above in sunlight, with an upright stick at the
// picture's centre and its shadow. Tile seams turn with the heading.
void paintFloor(QPainter& p, double w, double h, double heading, double shadowAzimuth)
{
    p.fillRect(QRectF(0, 0, w, h), QColor(214, 204, 184));
    // Gentle light fall-off towards the corners.
    {
        QRadialGradient g(QPointF(w / 2, h / 2), std::hypot(w, h) / 2);
        g.setColorAt(0, QColor(255, 250, 240, 30));
        g.setColorAt(1, QColor(0, 0, 0, 26));
        p.fillRect(QRectF(0, 0, w, h), g);
    }
    // Both the foot and the shadow's direction come from this one angle; computing them from
    // different angles would move the shadow off the centre of the picture.
    const double screenDeg = shadowScreenAngle(shadowAzimuth, heading);
    const QPointF foot = stickFootOnPicture(QSizeF(w, h), screenDeg);
    // Stone tiles, 0.3 of the width, turned by minus the heading about the foot.
    p.save();
    p.translate(foot);
    // QPainter turns clockwise for positive angles, so the minus sign makes the floor turn against
    // the phone. The shadow's screen angle also falls by the heading, so tiles and shadow turn
    // together.
    p.rotate(-heading);
    p.setPen(QPen(QColor(188, 178, 158), std::max(1.0, w / 300.0)));
    const double tile = w * 0.3;
    // The foot lies 0.15 of the height from the centre, so a full diagonal in each direction from
    // it covers the picture at any rotation.
    const double reach = std::hypot(w, h);
    for (double t = -reach; t <= reach; t += tile) {
        p.drawLine(QPointF(t, -reach), QPointF(t, reach));
        p.drawLine(QPointF(-reach, t), QPointF(reach, t));
    }
    // The shadow and stick below use unrotated picture coordinates, so the turned system must be
    // undone first.
    p.restore();

    // The shadow: a soft dark band from the foot towards the shadow's azimuth.
    const double a = screenDeg * kPi / 180.0;
    // Angle 0 points up and y grows downwards, hence the minus on the cosine: 0 gives (0, -1) and
    // 90 gives (1, 0).
    const QPointF dir(std::sin(a), -std::cos(a));
    const QPointF tip = foot + dir * (h * kShadowLength);
    const double width = w * kShadowWidth;
    // A soft penumbra round the core, narrowing slightly towards the tip.
    p.setPen(QPen(QColor(96, 90, 80, 90), width * 1.35, Qt::SolidLine, Qt::RoundCap));
    // The wide translucent band goes down first so that the darker core covers its middle and
    // leaves only a soft rim.
    p.drawLine(foot, tip);
    QPainterPath core;
    // This is the shadow's direction turned by a right angle. Stepping along it either way gives
    // the core's two edges, which narrow from half the width at the foot to 0.38 of it at the tip.
    const QPointF side(-dir.y(), dir.x());
    core.moveTo(foot + side * (width / 2));
    core.lineTo(tip + side * (width * 0.38));
    core.lineTo(tip - side * (width * 0.38));
    core.lineTo(foot - side * (width / 2));
    core.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(88, 82, 72));
    p.drawPath(core);
    // The radius equals the core's half width at the tip, so the disc rounds the end without a
    // step.
    p.drawEllipse(tip, width * 0.38, width * 0.38);

    // The stick, seen nearly from above: a short pale wooden rod leaning
    // towards the top of the picture, with a round cap.
    const QPointF top = foot + QPointF(0, -h * 0.06);
    // Drawn last so that it covers the shadow's start. Its lean is fixed to the top of the picture
    // and does not depend on the heading or the shadow.
    p.setPen(QPen(QColor(196, 160, 110), w * 0.028, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(foot, top);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(222, 190, 140));
    p.drawEllipse(top, w * 0.02, w * 0.02);
}

} // namespace

// The match is exact and case-sensitive. An empty or unknown name gives nothing, which lets the
// caller keep its present scene.
std::optional<SyntheticScene> syntheticSceneFromName(const QString& name)
{
    if (name == QLatin1String("room"))
        return SyntheticScene::room;
    if (name == QLatin1String("floor"))
        return SyntheticScene::floor;
    if (name == QLatin1String("uniform"))
        return SyntheticScene::uniform;
    if (name == QLatin1String("low_light"))
        return SyntheticScene::lowLight;
    return std::nullopt;
}

// The inverse of syntheticSceneFromName; the two must use the same words for a name to survive a
// round trip.
QString syntheticSceneName(SyntheticScene scene)
{
    switch (scene) {
    case SyntheticScene::room: return QStringLiteral("room");
    case SyntheticScene::floor: return QStringLiteral("floor");
    case SyntheticScene::uniform: return QStringLiteral("uniform");
    case SyntheticScene::lowLight: return QStringLiteral("low_light");
    }
    return QStringLiteral("room");
}

// Steps back from the centre by half the shadow's length. On a 720 by 960 picture with the shadow
// at 90 degrees, the foot is at (216, 480) and the tip, 288 pixels on, at (504, 480), so the
// middle is at the centre.
QPointF stickFootOnPicture(const QSizeF& size, double shadowScreenDeg)
{
    const double a = shadowScreenDeg * kPi / 180.0;
    const QPointF dir(std::sin(a), -std::cos(a));
    return QPointF(size.width() / 2, size.height() / 2) - dir * (size.height() * kShadowLength / 2);
}

// The modulo keeps the result from going negative: a shadow at 20 degrees seen from heading 50
// gives -30, returned as 330.
double shadowScreenAngle(double shadowAzimuthDeg, double headingDeg)
{
    return positiveModulo(shadowAzimuthDeg - headingDeg, 360);
}

void paintSyntheticScene(QImage& target, const SceneParams& params)
{
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = target.width();
    const double h = target.height();
    switch (params.scene) {
    case SyntheticScene::room: paintRoom(p, w, h, params.headingDeg, 1.0); break;
    // Low light is the same room at 12 percent brightness, so its geometry matches the lit scene
    // at the same heading.
    case SyntheticScene::lowLight: paintRoom(p, w, h, params.headingDeg, 0.12); break;
    case SyntheticScene::floor: paintFloor(p, w, h, params.headingDeg, params.shadowAzimuthDeg); break;
    case SyntheticScene::uniform: p.fillRect(QRectF(0, 0, w, h), QColor(128, 128, 128)); break;
    }
}

// --- SimCamera ---------------------------------------------------------------

SimCamera::SimCamera(const HostOptions& o, Host* host) : _host(host)
{
    _startedAt = Clock::instance().monotonicMs();
    if (auto s = syntheticSceneFromName(o.value(QStringLiteral("camera_scene"))))
        _params.scene = *s;
    _shadowFollowsSun = o.value(QStringLiteral("camera_shadow_deg")) == QLatin1String("sun");
    // The word "sun" is kept apart from numbers: the angle is then worked out afresh for each
    // picture. A number is wrapped into one turn, so -90 becomes 270, and with neither the default
    // angle stays.
    if (!_shadowFollowsSun)
        if (const auto shadow = o.number(QStringLiteral("camera_shadow_deg")))
            _params.shadowAzimuthDeg = positiveModulo(*shadow, 360);
    // Both coordinates are needed; one alone is ignored and the defaults stay as a pair.
    if (o.latitude && o.longitude) {
        _latitude = *o.latitude;
        _longitude = *o.longitude;
    }
    // Other values, including an empty one, leave both lenses in place. "none" empties the list,
    // while "fail" still lists the lenses but makes opening throw.
    const QString camera = o.value(QStringLiteral("camera"));
    if (camera == QLatin1String("back"))
        _lenses = {CameraLensDirection::back};
    else if (camera == QLatin1String("front"))
        _lenses = {CameraLensDirection::front};
    else if (camera == QLatin1String("none"))
        _lenses = {};
    else if (camera == QLatin1String("fail"))
        _failOpen = true;
    // "ask" is stored as no value, meaning not yet decided. An empty or unknown word counts as
    // granted.
    const QString perm = o.value(QStringLiteral("camera_permission"));
    if (perm == QLatin1String("denied"))
        _permission = CameraPermissionStatus::denied;
    else if (perm == QLatin1String("denied_forever"))
        _permission = CameraPermissionStatus::permanentlyDenied;
    else if (perm == QLatin1String("restricted"))
        _permission = CameraPermissionStatus::restricted;
    else if (perm == QLatin1String("ask"))
        _permission = std::nullopt;
    else
        _permission = CameraPermissionStatus::granted;
    const QString prompt = o.value(QStringLiteral("camera_prompt"));
    if (prompt == QLatin1String("deny"))
        _promptAnswer = CameraPermissionStatus::denied;
    else if (prompt == QLatin1String("deny_forever"))
        _promptAnswer = CameraPermissionStatus::permanentlyDenied;
    _stridePad = int(o.whole(QStringLiteral("camera_stride_pad")).value_or(_stridePad));
}

SimCamera::~SimCamera()
{
    // Controllers belong to their callers and may outlive this object, so their handlers are
    // dropped here. stopImageStream does not change _open, which keeps this loop valid; afterwards
    // their ticks find the owner pointer null and do nothing.
    for (SimCameraController* c : _open)
        c->stopImageStream();
}

// The cast gives null when the host's camera platform is of another type, so callers must check
// the result.
SimCamera* SimCamera::of(Host& host) { return dynamic_cast<SimCamera*>(host.get<CameraPlatform>()); }

Task<QList<CameraDescription>> SimCamera::availableCameras()
{
    QList<CameraDescription> list;
    int i = 0;
    // The index makes the names unique; the default lenses become "synthetic-back-0" and
    // "synthetic-front-1".
    for (CameraLensDirection d : _lenses)
        list.append(CameraDescription{QStringLiteral("synthetic-%1-%2").arg(lensName(d)).arg(i++), d});
    return Task<QList<CameraDescription>>::fromValue(list);
}

Task<std::unique_ptr<CameraController>> SimCamera::open(const CameraDescription& cameraRef, CameraResolutionPreset preset)
{
    const CameraDescription camera = cameraRef; // the caller's copy may not outlive a suspension
    // This object may be destroyed during the delay, so it must be tested through this guarded
    // pointer before any member is used again.
    QPointer<SimCamera> self(this);
    if (_openDelayMs > 0)
        co_await delay(_openDelayMs);
    if (!self)
        throw CameraError(CameraErrorCode::unavailable, QStringLiteral("The camera is gone."));
    // Checked after the delay, so a permission changed while waiting counts. An undecided
    // permission also fails here, since opening does not prompt; requestPermission has to be
    // called first. Denial is reported ahead of a start failure or a missing lens.
    if (_permission != CameraPermissionStatus::granted)
        throw CameraError(CameraErrorCode::accessDenied, QStringLiteral("Camera access was denied."));
    if (_failOpen)
        throw CameraError(CameraErrorCode::failed, QStringLiteral("The camera could not be started."));
    bool known = false;
    for (CameraLensDirection d : _lenses)
        known = known || d == camera.lensDirection;
    if (!known)
        throw CameraError(CameraErrorCode::unavailable, QStringLiteral("The camera is not available."));
    // Counts successful opens only, as every failure has thrown by now.
    ++_opens;
    // Comes before the controller is built because its constructor already paints a picture using
    // the current heading.
    _followCompass();
    auto controller = std::make_unique<SimCameraController>(this, camera, frameSizeFor(preset));
    // Only a plain pointer is kept; the caller owns the controller, whose destructor takes this
    // entry out again through _closed.
    _open.push_back(controller.get());
    EventsLog::instance().write(QStringLiteral("camera_open"), {{QStringLiteral("lens"), lensName(camera.lensDirection)}});
    co_return std::unique_ptr<CameraController>(std::move(controller));
}

// An undecided permission is reported as denied, and asking here neither prompts nor settles it.
Task<CameraPermissionStatus> SimCamera::checkPermission()
{
    return Task<CameraPermissionStatus>::fromValue(_permission.value_or(CameraPermissionStatus::denied));
}

Task<CameraPermissionStatus> SimCamera::requestPermission()
{
    // The simulated prompt appears only while nothing is decided. Its answer is stored, so later
    // calls return it without another prompt until setPermission clears it.
    if (!_permission) {
        ++_prompts;
        _permission = _promptAnswer;
        EventsLog::instance().write(QStringLiteral("camera_permission_prompt"),
                                    {{QStringLiteral("answer"), cameraPermissionName(*_permission)}});
    }
    return Task<CameraPermissionStatus>::fromValue(*_permission);
}

void SimCamera::_followCompass()
{
    // Called on each open, so an active subscription is left alone to avoid listening twice.
    // Without a host there is no compass, and the heading is the fixed one or 0.
    if (_compass.isActive() || !_host)
        return;
    if (auto* compass = _host->get<CompassPlatform>())
        _compass = compass->compassEvents().listen([this](const CompassEvent& e) {
            // The camera-mode heading wins when the event has one. An event with neither value
            // leaves the last heading in place.
            if (e.headingForCameraMode)
                _compassHeading = *e.headingForCameraMode;
            else if (e.heading)
                _compassHeading = *e.heading;
        });
}

void SimCamera::_closed(SimCameraController* c)
{
    _open.erase(std::remove(_open.begin(), _open.end(), c), _open.end());
    // The subscription ends with the last controller, and the next open starts it again. The last
    // heading is kept, so a reopened camera has one before a new event arrives.
    if (_open.empty())
        _compass.cancel();
    EventsLog::instance().write(QStringLiteral("camera_release"), {});
}

SceneParams SimCamera::_currentParams() const
{
    SceneParams p = _params;
    // A heading given through setHeading overrides the compass from then on; with neither, the
    // camera faces north.
    p.headingDeg = _fixedHeading.value_or(_compassHeading.value_or(0));
    p.timeMs = Clock::instance().monotonicMs() - _startedAt;
    if (_shadowFollowsSun) {
        // A shadow points away from the sun.
        const SunPosition sun = IstiwaSunCalculator::sunPosition(Clock::instance().now(), _latitude, _longitude);
        // A sun at azimuth 230 gives 410, wrapped to a shadow at 50.
        p.shadowAzimuthDeg = positiveModulo(sun.azimuthDeg + 180.0, 360);
    }
    return p;
}

// --- SimCameraController -------------------------------------------------------

SimCameraController::SimCameraController(SimCamera* owner, CameraDescription description, QSize frameSize)
    : _owner(owner), _description(std::move(description)), _frameSize(frameSize)
{
    // Painting once at construction means previewImage has a picture as soon as open returns,
    // without waiting 33 ms for the timer.
    _tick();
    _timer.startPeriodic(kFramePeriodMs, [this] { _tick(); });
}

SimCameraController::~SimCameraController()
{
    // The timer and handler are stopped before the owner is told, so no frame can be delivered
    // during teardown. The owner may already be gone, in which case there is no list to leave.
    _timer.cancel();
    _onFrame = nullptr;
    if (_owner)
        _owner->_closed(this);
}

bool SimCameraController::startImageStream(std::function<void(const CameraFrame&)> onFrame)
{
    // An empty handler is refused and leaves a running stream as it was. A valid one replaces the
    // earlier handler and gets its first frame at the next tick, not at once.
    if (!onFrame)
        return false;
    _onFrame = std::move(onFrame);
    return true;
}

void SimCameraController::stopImageStream() { _onFrame = nullptr; }

void SimCameraController::_tick()
{
    if (!_owner)
        return;
    const SceneParams params = _owner->_currentParams();
    // The preview is painted at twice the frame size so that it stays sharp
    // on a phone-sized screen.
    QImage preview(_frameSize * 2, QImage::Format_RGB32);
    paintSyntheticScene(preview, params);
    // Stored before the signal so that a listener reading previewImage gets the new picture.
    _preview = preview;
    emit previewChanged();
    // The raw copy is skipped when nobody is streaming.
    if (!_onFrame)
        return;
    // Four bytes per pixel plus the padding: a 240 pixel wide frame with the default 64 takes 1024
    // bytes per row. Readers must step by bytesPerRow, not by width times four.
    const int stride = _frameSize.width() * 4 + _owner->_stridePadding();
    _raw.assign(size_t(stride) * size_t(_frameSize.height()), 0xEE); // padding holds a marker, never image data
    // This image wraps _raw without copying, so painting on it fills the buffer directly.
    QImage frame(_raw.data(), _frameSize.width(), _frameSize.height(), stride, QImage::Format_ARGB32);
    {
        QPainter p(&frame);
        // Source mode overwrites the marker bytes with the picture's pixels instead of blending
        // with them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), _frameSize), preview.convertToFormat(QImage::Format_ARGB32));
    }
    CameraFrame f;
    f.width = _frameSize.width();
    f.height = _frameSize.height();
    f.bytesPerRow = stride;
    // The frame borrows _raw, which the next streaming tick refills and the controller's
    // destruction frees. A handler that needs the pixels later must copy them.
    f.bytes = _raw.data();
    f.monotonicMs = Clock::instance().monotonicMs();
    _owner->_countFrame();
    auto callback = _onFrame; // the handler may stop the stream
    callback(f);
}

namespace {

// Runs during static initialisation and only registers the lambda; the choice itself is made when
// the installer is called with the host's options.
const bool registered = SimulatedPlatform::registerInstaller("camera", [](SimulatedPlatform& p, Host& host) {
    const QString choice = p.options().value(QStringLiteral("camera"));
    // "real" asks for the machine's camera even offscreen. An empty or "auto" choice does so only
    // with a window and no tour directory, and any other word gives the synthetic camera.
    const bool wantReal = choice == QLatin1String("real") ||
                          ((choice.isEmpty() || choice == QLatin1String("auto")) && !p.options().offscreen &&
                           p.options().tourDir.isEmpty());
    if (wantReal) {
        // Whether the machine has a camera is known only once Qt Multimedia
        // is loaded, which waits for the camera's first use.
        host.provide<CameraPlatform>(p.keep(makeMachineCamera([&p, &host] {
            // The lambda holds p and host by reference, so both must still exist whenever it is
            // called.
            return std::unique_ptr<CameraPlatform>(std::make_unique<SimCamera>(p.options(), &host));
        })));
        return;
    }
    host.provide<CameraPlatform>(p.keep(std::make_unique<SimCamera>(p.options(), &host)));
});

} // namespace

} // namespace zenvoro::host
