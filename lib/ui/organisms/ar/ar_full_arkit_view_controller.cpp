/*
 * Runs the AR scene that lays a prayer mat on a detected floor plane, turned to the qibla. start
 * sets up the heading controller and requests the scene; onSceneCreated then connects anchors,
 * tracking and errors and opens the analytics session. Placement needs both a plane and a location
 * fix, in whichever order they come, so anchors and heading readings both lead to
 * _tryPlaceSeccade. Work after a suspension checks _disposed or _scene again, since dispose may
 * have run meanwhile.
 */
#include "lib/ui/organisms/ar/ar_full_arkit_view_controller.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/location_manager.h"
#include "lib/platform/host.h"
#include "lib/ui/organisms/ar/ar_analytics.h"
#include "lib/ui/organisms/ar/ar_seccade_painter.h"
#include "lib/ui/organisms/ar/ar_services.h"
#include "lib/utils/cache_helper.h"
#include "lib/utils/vibration_service.h"
#include "runtime/log.h"
#include "runtime/state_dump.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <cmath>

namespace zenvoro {

namespace {
constexpr double kPi = 3.14159265358979323846;
const QString kRoot = QStringLiteral("ar_seccade_root");
const QString kRug = QStringLiteral("ar_seccade_rug");
} // namespace

ArFullArkitViewController::ArFullArkitViewController(QObject* parent) : QObject(parent)
{
    _theme = SeccadeTheme::decode(CacheHelper::instance().getSeccadeTheme());
}

ArFullArkitViewController::~ArFullArkitViewController() { dispose(); }

QObject* ArFullArkitViewController::analyticsObject() const { return _analytics.data(); }

void ArFullArkitViewController::setAnalyticsObject(QObject* analytics)
{
    // An object of another type casts to null, which switches analytics off; each use below tests
    // for that.
    auto* a = qobject_cast<ArAnalytics*>(analytics);
    if (a == _analytics)
        return;
    _analytics = a;
    emit inputsChanged();
}

bool ArFullArkitViewController::customizeEnabled() const
{
    return RemoteConfigHelper::instance().getBool(QStringLiteral("ar_seccade_customize"));
}

void ArFullArkitViewController::start()
{
    if (_started || _disposed)
        return;
    _started = true;
    // Without a location manager there are no readings and the mat is never placed, but the scene
    // is still created.
    if (LocationManager* location = ArServices::current().location) {
        _controller = std::make_unique<ArQiblaController>(*location, ArServices::current().qiblaHeld);
        _controller->onAligned = [this] {
            // The vibration comes with each onAligned call, while the analytics object sends its
            // event only the first time.
            VibrationService::instance().vibrate();
            if (_analytics)
                _analytics->aligned(false);
        };
        // This connection is kept apart so that it can be cut once the mat is placed. The next one
        // goes on forwarding readings afterwards.
        _readings = connect(_controller.get(), &ArQiblaController::readingChanged, this, [this] { _tryPlaceSeccade(); });
        connect(_controller.get(), &ArQiblaController::readingChanged, this, &ArFullArkitViewController::readingChanged);
        // Started last, so the callback and both connections are in place before the first
        // reading.
        _controller->start();
    }
    StateDump::add(QStringLiteral("arSceneView"), [this]() -> QJsonValue {
        return QJsonObject{{QStringLiteral("sessionStarted"), _sessionStarted},
                           {QStringLiteral("placed"), _placed},
                           {QStringLiteral("pillKind"), pillKind()},
                           {QStringLiteral("pillText"), pillText()},
                           {QStringLiteral("trackingLost"), _trackingLost},
                           {QStringLiteral("lowLight"), _lowLight}};
    }, this);
    detach(_create(), QStringLiteral("[AR] scene"));
}

Task<void> ArFullArkitViewController::_create()
{
    co_await bindTo(this);
    auto* platformScene = platform<ArScenePlatform>();
    if (!platformScene)
        co_return;
    ArSceneConfig config; // world tracking, horizontal planes, gravity and heading, nothing else shown
    Task<std::unique_ptr<ArSceneController>> creating = platformScene->create(config);
    std::unique_ptr<ArSceneController> scene = co_await creating;
    // Leaving here destroys the new scene through its unique_ptr, so a disposed controller never
    // takes one over.
    if (_disposed)
        co_return;
    onSceneCreated(std::move(scene));
}

void ArFullArkitViewController::onSceneCreated(std::unique_ptr<ArSceneController> scene)
{
    if (_disposed || !scene)
        return;
    _scene = std::move(scene);
    _scene->addCoachingOverlayForHorizontalPlane();
    connect(_scene.get(), &ArSceneController::anchorAdded, this, &ArFullArkitViewController::onAnchor);
    connect(_scene.get(), &ArSceneController::trackingStateChanged, this,
            [this](ArTrackingState s, const QString&) { onTrackingState(s); });
    connect(_scene.get(), &ArSceneController::errorOccurred, this, [this](const QString& message) {
        log::d(QStringLiteral("[AR] scene error: %1").arg(message));
        if (_analytics)
            _analytics->error(QStringLiteral("arkit_error"));
    });
    // dispose sends the view's end only if this is set, so a scene that never arrived reports no
    // session end.
    _sessionStarted = true;
    if (_analytics)
        _analytics->sessionStart(this);
    _lightTimer.startPeriodic(kLightPeriodMs, [this] { onLightTick(); });
    emit sceneChanged();
}

void ArFullArkitViewController::onLightTick()
{
    if (_scene && !_disposed)
        detach(_measureLight(), QStringLiteral("[AR] light"));
}

Task<void> ArFullArkitViewController::_measureLight()
{
    co_await bindTo(this);
    if (!_scene)
        co_return;
    try {
        Task<std::optional<ArLightEstimate>> asking = _scene->lightEstimate();
        const std::optional<ArLightEstimate> estimate = co_await asking;
        // No estimate means no news: the banner keeps its last state.
        if (!estimate || _disposed)
            co_return;
        const bool low = estimate->ambientIntensity < kLowLightLumens;
        if (low != _lowLight) {
            _lowLight = low;
            emit stateChanged();
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception&) {
        // A failed estimate leaves the banner as it was.
    }
}

void ArFullArkitViewController::onTrackingState(ArTrackingState state)
{
    const bool lost = state == ArTrackingState::notAvailable;
    // The event is sent at most once per controller, while _trackingLost below follows each loss
    // and recovery.
    if (lost && !_trackingLostReported) {
        _trackingLostReported = true;
        if (_analytics)
            _analytics->error(QStringLiteral("tracking_lost"));
    }
    if (lost != _trackingLost) {
        _trackingLost = lost;
        emit stateChanged();
    }
}

void ArFullArkitViewController::onAnchor(const ArAnchor& anchor)
{
    // The first plane is kept for good, even if there's no fix yet; later planes are ignored and
    // the heading readings retry the placement.
    if (_placed || !anchor.isPlane || _planeAnchor)
        return;
    _planeAnchor = anchor;
    _tryPlaceSeccade();
}

void ArFullArkitViewController::_tryPlaceSeccade()
{
    LocationManager* location = ArServices::current().location;
    if (_placed || !_planeAnchor || !location || !location->hasFix())
        return;
    // Set before the asynchronous work: nothing arriving meanwhile places a second mat.
    _placed = true;
    // The retries have done their work once placement begins.
    disconnect(_readings);
    emit stateChanged();
    detach(_placeSeccade(*_planeAnchor), QStringLiteral("[AR] place"));
}

Task<void> ArFullArkitViewController::_placeSeccade(ArAnchor anchor)
{
    co_await bindTo(this);
    if (!_scene)
        co_return;
    LocationManager* location = ArServices::current().location;
    const double qibla = location ? location->degreeOfQibla() : 0;
    ArNode root;
    root.name = kRoot;
    // Column 3 of the transform is its translation, so the mat is centred on the anchor's origin.
    root.position = anchor.transform.column(3).toVector3D();
    // Bearings grow clockwise from north, while a positive turn about the upward Y axis is
    // anticlockwise seen from above, hence the minus. A qibla of 90 degrees gives about -1.571,
    // which turns -Z (north) to +X (east).
    root.eulerAngles = QVector3D(0, float(-qibla * kPi / 180.0), 0);
    // Added before the rug, which names this node as its parent.
    _scene->addNode(root);
    // The texture is painted off the current frame.
    co_await delay(0);
    // Read after the pause, so a theme chosen meanwhile is already used. The copy keeps texture
    // and fallback colour from one theme.
    const SeccadeTheme theme = _theme;
    const QString texture = seccadeTextureBase64(theme);
    if (_disposed || !_scene)
        co_return;
    ArNode rug;
    rug.name = kRug;
    rug.position = QVector3D(0, float(kRugLiftM), 0);
    // A plane stands upright in X and Y. The quarter turn lays it face up with its top edge
    // towards -Z, the direction that the root turns to the qibla.
    rug.eulerAngles = QVector3D(float(-kPi / 2), 0, 0);
    rug.geometry = ArPlaneGeometry{kRugWidthM, kRugLengthM, 1, 1, {matMaterial(theme, texture)}};
    _scene->addNode(rug, kRoot);
}

Task<void> ArFullArkitViewController::_applyTheme()
{
    co_await bindTo(this);
    // Before placement there is nothing to repaint; _placeSeccade reads the current theme itself.
    if (!_placed || !_scene)
        co_return;
    co_await delay(0);
    const SeccadeTheme theme = _theme;
    const QString texture = seccadeTextureBase64(theme);
    if (_disposed || !_scene)
        co_return;
    _scene->updateMaterials(kRug, {matMaterial(theme, texture)});
}

QString ArFullArkitViewController::seccadeTextureBase64(const SeccadeTheme& theme)
{
    // Each failure here ends in an empty string, which matMaterial answers with the palette's
    // plain base colour.
    try {
        QImage image(kTextureWidth, kTextureHeight, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return {};
        image.fill(theme.palette().base);
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&image);
            ArSeccadePainter(0, false, SeccadeMode::grounded, theme.palette(), theme.motif, 0.6, 0)
                .paintFlat(p, QSizeF(kTextureWidth, kTextureHeight));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return {};
        return QString::fromLatin1(png.toBase64());
    } catch (const std::exception&) {
        return {};
    }
}

ArMaterial ArFullArkitViewController::matMaterial(const SeccadeTheme& theme, const QString& textureBase64)
{
    ArMaterial m;
    if (textureBase64.isEmpty())
        m.diffuseColor = theme.palette().base;
    else
        m.diffuseBase64Png = textureBase64;
    return m; // double-sided, Blinn, shininess 1, opaque, culls back faces, alpha blending
}

int ArFullArkitViewController::pillKind() const
{
    // With no controller or no reading yet, r is empty and the kind is worked out from false,
    // false and 0.
    const auto& r = _controller ? _controller->reading() : std::optional<ArReading>();
    return int(arPillKind(r.has_value(), r && r->aligned, r ? r->relDeg : 0));
}

QString ArFullArkitViewController::pillText() const
{
    const auto& r = _controller ? _controller->reading() : std::optional<ArReading>();
    return arPillText(ArPillKind(pillKind()), r ? r->relDeg : 0);
}

void ArFullArkitViewController::openCustomize()
{
    if (_customizeOpen)
        return;
    _customizeOpen = true;
    if (_analytics)
        _analytics->customizeOpen();
    emit stateChanged();
}

void ArFullArkitViewController::chooseTheme(const QString& paletteId, int motif)
{
    // A motif outside 0 to 2, such as 5, becomes sade, so the cast never yields an undefined
    // style. The palette identifier is taken as given.
    _theme = SeccadeTheme{paletteId, motif >= 0 && motif <= 2 ? SeccadeMotifStyle(motif) : SeccadeMotifStyle::sade};
    // Saved at once, whether or not a mat is placed, so the next controller starts with this
    // choice.
    CacheHelper::instance().setSeccadeTheme(_theme.encode());
    if (_analytics)
        _analytics->themeSelect(_theme.paletteId, seccadeMotifName(_theme.motif));
    emit stateChanged();
    detach(_applyTheme(), QStringLiteral("[AR] theme"));
}

void ArFullArkitViewController::dispose()
{
    // The destructor calls this too, so a second call must do nothing; otherwise the view's end
    // would be reported twice.
    if (_disposed)
        return;
    // Set before anything is released, because the light tick and the resumed coroutines test it.
    _disposed = true;
    if (_sessionStarted && _analytics)
        _analytics->viewEnd(this);
    // The timer stops before the scene it measures is released.
    _lightTimer.cancel();
    disconnect(_readings);
    _scene.reset();
    if (_controller)
        _controller->dispose();
}

} // namespace zenvoro
