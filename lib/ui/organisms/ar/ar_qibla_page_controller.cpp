#include "lib/ui/organisms/ar/ar_qibla_page_controller.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "runtime/state_dump.h"
#include "lib/generated/translations.h"
#include "lib/platform/camera_platform.h"
#include "lib/platform/compass_platform.h"
#include "lib/platform/host.h"
#include "lib/platform/ar_scene_platform.h"
#include "lib/platform/location_platform.h"
#include "lib/ui/organisms/ar/ar_full_arkit_view_controller.h"
#include "lib/ui/organisms/ar/ar_pseudo_view_controller.h"
#include "lib/ui/organisms/ar/ar_seccade_painter.h"
#include "lib/ui/organisms/ar/ar_services.h"
#include "lib/utils/cache_helper.h"
#include "lib/utils/vibration_service.h"
#include "runtime/log.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QPicture>
#include <QThreadPool>
#include <utility>

namespace zenvoro {

namespace {
bool g_warmedUp = false;

// The warm-up's thread: not the global pool's one, which serves the raster
// fills the page's thread waits for. Like the global pool it is waited for
// when the application ends, before the painting it does loses its fonts.
QThreadPool* g_warmUpPool = nullptr;
QThreadPool& warmUpPool()
{
    if (!g_warmUpPool) {
        g_warmUpPool = new QThreadPool;
        g_warmUpPool->setMaxThreadCount(1);
        qAddPostRoutine([] {
            g_warmUpPool->waitForDone();
            delete std::exchange(g_warmUpPool, nullptr);
        });
    }
    return *g_warmUpPool;
}
} // namespace

Task<ArTier> ArCapabilityService::detect()
{
    try {
        if (auto* scene = platform<ArScenePlatform>())
            if (scene->isSupported())
                co_return ArTier::fullAr;
        co_return ArTier::pseudoAr;
    } catch (const std::exception& e) {
        log::d(QStringLiteral("[AR] capability detection failed: %1").arg(QString::fromUtf8(e.what())));
        co_return ArTier::compass2d;
    }
}

ArQiblaPageController::ArQiblaPageController(QObject* parent) : QObject(parent) {}

bool ArQiblaPageController::istiwaMode() const
{
    return RemoteConfigHelper::instance().getBool(QStringLiteral("istiwa_mode_enabled"));
}

ArQiblaPageController::~ArQiblaPageController()
{
    // The views below may still report their end while QML tears them down.
    if (_analytics)
        _analytics->deleteLater();
}

void ArQiblaPageController::setRouteName(const QString& name)
{
    if (name == _routeName)
        return;
    _routeName = name;
    emit changed();
}

bool ArQiblaPageController::pushedAsRoute() const { return _routeName == QLatin1String("/ar_qibla"); }

bool ArQiblaPageController::webViewsAvailable()
{
    // What setting up the web engine before the application object does.
    return QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
}

QString ArQiblaPageController::introCardHtml()
{
    static const QString html = [] {
        QFile f(QStringLiteral(":/assets/asset/ar_upright_card.html"));
        if (!f.open(QIODevice::ReadOnly)) {
            log::d(QStringLiteral("[AR] intro page missing; its animation area stays empty"));
            return QString();
        }
        return QString::fromUtf8(f.readAll());
    }();
    return html;
}

void ArQiblaPageController::introCardPlaying()
{
    if (std::exchange(_introCardPlaying, true))
        return;
    log::console(QStringLiteral("[AR] intro animation playing"));
}

bool ArQiblaPageController::warmedUp() { return g_warmedUp; }
void ArQiblaPageController::resetWarmUpForTests() { g_warmedUp = false; }

void ArQiblaPageController::warmUp()
{
    if (g_warmedUp)
        return;
    g_warmedUp = true;
    VibrationService::instance().tick();
    // Paint every placement and motif once off screen, so the first visible
    // frame does not pay for the first use of the painter's paths. Twelve
    // full mats take longer than several frames, and nothing waits for them:
    // they are painted on a thread of their own, never on the one that draws
    // the page.
    warmUpPool().start([] {
        try {
            QPicture picture;
            {
                QPainter p(&picture);
                const QSizeF size(400, 800);
                for (SeccadeMode mode : {SeccadeMode::grounded, SeccadeMode::docked})
                    for (SeccadeMotifStyle motif : {SeccadeMotifStyle::sade, SeccadeMotifStyle::girih, SeccadeMotifStyle::arabesk})
                        for (double rel : {0.0, 90.0}) {
                            ArSeccadePainter painter(rel, rel == 0, mode, SeccadePalettes::emerald(), motif, 0.5, 0.5);
                            painter.paint(p, size);
                        }
            }
            QImage image(400, 800, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            picture.play(&p);
        } catch (const std::exception& e) {
            // The log belongs to the thread of the application.
            const QString what = QString::fromUtf8(e.what());
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [what] { log::d(QStringLiteral("[AR] warm-up failed: %1").arg(what)); });
        }
    });
}

void ArQiblaPageController::start()
{
    warmUp();
    if (_entered)
        return;
    _entered = true;
    _streamId = ArAnalytics::newStreamId();
    StateDump::add(QStringLiteral("arPage"), [this]() -> QJsonValue {
        return QJsonObject{{QStringLiteral("stage"), int(_stage)},
                           {QStringLiteral("tier"), arTierName(_tier)},
                           {QStringLiteral("showIntro"), _showIntro},
                           {QStringLiteral("introCardPlaying"), _introCardPlaying},
                           {QStringLiteral("arkitActive"), _arkitActive},
                           {QStringLiteral("route"), _routeName}};
    }, this);
    detach(_detect(), QStringLiteral("[AR] detect"));
}

Task<void> ArQiblaPageController::_detect()
{
    co_await bindTo(this);
    // From the event loop, not inside the page switch that built this page:
    // a refusal switches the page again.
    co_await delay(0);
    // 1. The tier.
    ArTier tier = ArTier::compass2d;
    auto* compass = platform<CompassPlatform>();
    if (compass && compass->hasCompass()) {
        Task<ArTier> detection = ArCapabilityService::detect();
        tier = co_await detection;
    }
    // 3. The visit's analytics session.
    if (_streamId.isEmpty())
        _streamId = ArAnalytics::newStreamId();
    _analytics = new ArAnalytics(_streamId, tier);
    ArAnalytics::logEntryTapped(tier, _streamId);
    _analytics->capability();
    // 4. No compass: the unsupported screen.
    if (tier == ArTier::compass2d) {
        _analytics->fallback(QStringLiteral("unsupported"));
        _tier = tier;
        _stage = Stage::unsupported;
        emit changed();
        co_return;
    }
    _tier = tier;
    emit changed();
    // 5. Both permissions already granted?
    bool granted = false;
    auto* camera = platform<CameraPlatform>();
    auto* location = platform<LocationPlatform>();
    if (camera && location) {
        Task<CameraPermissionStatus> cameraStatus = camera->checkPermission();
        const CameraPermissionStatus c = co_await cameraStatus;
        Task<LocationPermission> locationStatus = location->checkPermission();
        const LocationPermission l = co_await locationStatus;
        // "Always" includes while in use.
        granted = isCameraPermissionGranted(c) && isLocationPermissionGranted(l);
    }
    if (granted) {
        _requesting = true;
        _goToAr();
    } else {
        Task<void> asking = _start();
        co_await asking;
    }
}

Task<void> ArQiblaPageController::_start()
{
    co_await bindTo(this);
    if (_requesting)
        co_return;
    _requesting = true;
    bool cameraGranted = false;
    bool locationGranted = false;
    bool permanent = false;
    if (auto* camera = platform<CameraPlatform>()) {
        Task<CameraPermissionStatus> asking = camera->requestPermission();
        const CameraPermissionStatus c = co_await asking;
        cameraGranted = isCameraPermissionGranted(c);
        permanent = c == CameraPermissionStatus::permanentlyDenied;
    }
    if (auto* location = platform<LocationPlatform>()) {
        Task<LocationPermission> asking = location->requestPermission();
        const LocationPermission l = co_await asking;
        locationGranted = isLocationPermissionGranted(l);
        permanent = permanent || l == LocationPermission::deniedForever;
    }
    if (_analytics)
        _analytics->permissionResult(cameraGranted, locationGranted);
    if (cameraGranted && locationGranted) {
        _goToAr();
        co_return;
    }
    _requesting = false;
    if (_analytics)
        _analytics->fallback(QStringLiteral("permission_denied"));
    if (ArShell* shell = ArServices::current().shell)
        shell->showSnackBar(cameraGranted ? zenvoro::tr(QStringLiteral("LocationPermissionPromptText")) : zenvoro::tr(QStringLiteral("arCameraNeeded")),
                            permanent);
    backToCompass();
}

void ArQiblaPageController::_goToAr()
{
    _showIntro = !CacheHelper::instance().hasSeenArUprightIntro();
    _stage = Stage::ar;
    emit changed();
}

void ArQiblaPageController::dismissIntro()
{
    CacheHelper::instance().setArUprightIntroShown();
    if (!_showIntro)
        return;
    _showIntro = false;
    emit changed();
}

void ArQiblaPageController::setStageView(QObject* view)
{
    if (view == _stageView)
        return;
    _stageView = view;
    emit stageViewChanged();
}

void ArQiblaPageController::_releaseStageView()
{
    // The stage builds the next view before it destroys the one shown, and a
    // phone's back camera serves one of them at a time: the view shown ends
    // now, its camera or AR session released, before the next one starts.
    if (auto* camera = qobject_cast<ArPseudoViewController*>(_stageView))
        camera->dispose();
    else if (auto* scene = qobject_cast<ArFullArkitViewController*>(_stageView))
        scene->dispose();
}

void ArQiblaPageController::enterFullAr()
{
    if (_tier != ArTier::fullAr || _arkitActive)
        return;
    _releaseStageView();
    if (_analytics)
        _analytics->endOpenViews();
    _arkitActive = true;
    emit changed();
}

void ArQiblaPageController::exitFullAr()
{
    if (!_arkitActive)
        return;
    _releaseStageView();
    if (_analytics)
        _analytics->endOpenViews();
    _arkitActive = false;
    emit changed();
}

void ArQiblaPageController::backToCompass()
{
    ArShell* shell = ArServices::current().shell;
    if (!shell)
        return;
    // A pushed AR page goes away itself; switching the main screen underneath
    // it would leave it on top.
    if (pushedAsRoute() && shell->popRoute(_routeName))
        return;
    shell->showCompassPage();
}

} // namespace zenvoro
