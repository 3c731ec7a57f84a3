// The AR page's part of the tour: the camera view facing away from the qibla
// and facing it, the mat in another theme and placement, the customise panel,
// the compass strip on both sides of north, the camera refusal, the
// unsupported screen and the AR scene simulation with the mat on the floor,
// then in low light, the camera view with a magnet beside the phone, turned
// away and then facing the qibla, and the AR scene facing the qibla (these
// and the camera refusal in the dark look and right to left too).
// Each step is followed by a screenshot (see HostRunner::runTour).
#include "host/host_runner.h"
#include "host/sim_ar_scene.h"
#include "host/sim_camera.h"
#include "host/sim_compass.h"
#include "host/tour_pages.h"
#include "lib/app/snack_bar.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/ui/organisms/ar/ar_full_arkit_view_controller.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

namespace zenvoro::host {

namespace {

void showPage(int index) { detach(AppManager::instance().changeScreen(index), QStringLiteral("[Tour]")); }

QObject* find(HostRunner& r, const QString& name)
{
    QQuickWindow* w = r.window();
    if (!w)
        return nullptr;
    std::function<QObject*(QQuickItem*)> walk = [&](QQuickItem* item) -> QObject* {
        if (!item)
            return nullptr;
        if (QObject* o = item->findChild<QObject*>(name))
            return o;
        for (QQuickItem* c : appChildItems(item))
            if (QObject* o = walk(c))
                return o;
        return nullptr;
    };
    return walk(w->contentItem());
}

void press(HostRunner& r, int key, int times = 1)
{
    QQuickWindow* w = r.window();
    if (!w)
        return;
    for (int i = 0; i < times; ++i) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
    }
}

// Turns the simulated phone (5 degrees a key press) until the camera view's
// heading is `offset` degrees from the qibla.
void turnTo(HostRunner& r, double offset)
{
    for (int round = 0; round < 4; ++round) {
        QObject* view = find(r, QStringLiteral("arCameraViewState"));
        if (!view)
            return;
        const double heading = view->property("heading").toDouble();
        const double target = view->property("qiblaBearing").toDouble() + offset;
        const double diff = std::fmod(target - heading + 540.0, 360.0) - 180.0;
        const int presses = int(std::lround(diff / 5.0));
        if (presses == 0)
            break;
        press(r, presses > 0 ? Qt::Key_Right : Qt::Key_Left, std::abs(presses));
        r.settle();
    }
}

// Turns to an absolute heading.
void headTo(HostRunner& r, double heading)
{
    QObject* view = find(r, QStringLiteral("arCameraViewState"));
    if (!view)
        return;
    turnTo(r, heading - view->property("qiblaBearing").toDouble());
}

void enterArPage(HostRunner& r)
{
    showPage(1);
    r.settle();
    showPage(4);
    r.settle();
    if (QObject* page = find(r, QStringLiteral("arQiblaPageState")))
        QMetaObject::invokeMethod(page, "dismissIntro");
}

// The AR scene with the mat on the floor, the plane found.
void enterArScene(HostRunner& r)
{
    if (SimArScene* scene = SimArScene::of(r.host())) {
        scene->setSupported(true);
        scene->setPlaneDelayMs(800);
    }
    enterArPage(r);
    headTo(r, 120);
    if (QObject* page = find(r, QStringLiteral("arQiblaPageState")))
        QMetaObject::invokeMethod(page, "enterFullAr");
    r.waitUntil([&r]() -> bool {
        SimArScene* scene = SimArScene::of(r.host());
        return !scene || (scene->current() && scene->current()->planeFound());
    });
    if (SimArScene* scene = SimArScene::of(r.host()))
        scene->setSupported(false);
}

bool shown(HostRunner& r, const QString& name)
{
    auto* item = qobject_cast<QQuickItem*>(find(r, name));
    return item && item->isVisible();
}

// The camera view's state property `name` (nothing while no camera view is up).
QVariant cameraView(HostRunner& r, const char* name)
{
    QObject* view = find(r, QStringLiteral("arCameraViewState"));
    return view ? view->property(name) : QVariant();
}

bool onArPage() { return AppManager::instance().currentIndex() == AppManager::Ar; }

bool sceneOnFloor(HostRunner& r)
{
    SimArScene* scene = SimArScene::of(r.host());
    return onArPage() && scene && scene->current() && scene->current()->planeFound();
}

// The AR scene in a dark room: its low-light banner over the picture.
void registerLowLight(int order, const QString& prefix)
{
    HostRunner::registerTourStep(order, prefix + QStringLiteral("ar-scene-low-light"), [](HostRunner& r) {
        SimArScene* scene = SimArScene::of(r.host());
        if (!scene)
            return;
        if (!scene->current() || !scene->current()->planeFound()) {
            backToMainScreen(r);
            enterArScene(r);
        }
        scene->setAmbientLumens(40);
        r.waitUntil([&r] { return shown(r, QStringLiteral("arLowLight")); });
    }, {QStringLiteral("the AR scene's low-light banner"),
        [](HostRunner& r) { return sceneOnFloor(r) && shown(r, QStringLiteral("arLowLight")); }});
}

// Turns the simulated phone until the AR scene's heading is on the qibla.
void turnSceneToQibla(HostRunner& r)
{
    for (int round = 0; round < 4; ++round) {
        auto* view = qobject_cast<ArFullArkitViewController*>(find(r, QStringLiteral("arFullArkitViewState")));
        ArQiblaController* heading = view ? view->headingController() : nullptr;
        if (!heading || !heading->reading())
            return;
        const int presses = int(std::lround(heading->reading()->relDeg / 5.0));
        if (presses == 0)
            break;
        press(r, presses > 0 ? Qt::Key_Right : Qt::Key_Left, std::abs(presses));
        r.settle();
    }
}

// The camera view with a magnet beside the phone: the magnetic notice under
// the compass strip, beside the mode rail. The app learns the quiet field for
// some 12 s after it starts listening before it can tell a magnet from it.
void showMagneticWarning(HostRunner& r)
{
    QObject* page = find(r, QStringLiteral("arQiblaPageState"));
    if (page && page->property("arkitActive").toBool()) {
        QMetaObject::invokeMethod(page, "exitFullAr");
    } else if (!find(r, QStringLiteral("arCameraViewState"))) {
        backToMainScreen(r);
        enterArPage(r);
    } else if (page) {
        QMetaObject::invokeMethod(page, "dismissIntro");
    }
    r.waitUntil([&r] { return shown(r, QStringLiteral("arReady")); });
    turnTo(r, 45);
    // A magnet brought before the app knows the quiet field would be
    // taken for it.
    auto& magnetism = MagnetismController::instance();
    r.waitUntil([&magnetism] { return magnetism.baseline.has_value(); }, 15000);
    holdMagnet(r.host(), true);
    r.waitUntil([&magnetism] { return magnetism.hasInterference; }, 8000);
    // The view reads the interference with each new reading: a slight
    // turn makes one.
    turnTo(r, 40);
    r.waitUntil([&r] { return shown(r, QStringLiteral("arMagneticNotice")); }, 3000);
}

bool magneticNoticeUp(HostRunner& r)
{
    return onArPage() && cameraView(r, "hasInterference").toBool() && shown(r, QStringLiteral("arMagneticNotice"));
}

// The magnetic notice, then the phone turned onto the qibla with the magnet
// still beside it: the notice and the found pill above it together.
void registerMagneticWarning(int order, const QString& prefix)
{
    HostRunner::registerTourStep(order, prefix + QStringLiteral("ar-magnetic-warning"), showMagneticWarning,
                                 {QStringLiteral("the camera view's magnetic notice"),
                                  [](HostRunner& r) { return magneticNoticeUp(r) && !cameraView(r, "aligned").toBool(); }});
    HostRunner::registerTourStep(order, prefix + QStringLiteral("ar-magnetic-warning-facing-qibla"), [](HostRunner& r) {
        if (!magneticNoticeUp(r))
            showMagneticWarning(r);
        turnTo(r, 0);
    }, {QStringLiteral("the camera view facing the qibla with its magnetic notice"),
        [](HostRunner& r) { return magneticNoticeUp(r) && cameraView(r, "aligned").toBool(); }});
}

bool sceneFacingQibla(HostRunner& r)
{
    QObject* view = find(r, QStringLiteral("arFullArkitViewState"));
    return sceneOnFloor(r) && view && view->property("pillKind").toInt() == 1 && !shown(r, QStringLiteral("arLowLight"));
}

// The AR scene turned onto the qibla in a lit room: the found pill beside
// the back button.
void registerSceneFacingQibla(int order, const QString& prefix)
{
    HostRunner::registerTourStep(order, prefix + QStringLiteral("ar-scene-facing-qibla"), [](HostRunner& r) {
        holdMagnet(r.host(), false);
        SimArScene* scene = SimArScene::of(r.host());
        if (!scene)
            return;
        scene->setAmbientLumens(600); // the simulation's lit room
        if (!scene->current() || !scene->current()->planeFound()) {
            backToMainScreen(r);
            enterArScene(r);
        }
        turnSceneToQibla(r);
        r.waitUntil([&r] { return sceneFacingQibla(r); });
    }, {QStringLiteral("the AR scene facing the qibla in a lit room"), sceneFacingQibla});
}

// The camera refused for good on the way into the AR page: the compass page
// with the snack bar that stays until dismissed. The camera is given back
// once the refusal shows (the snack bar stays): the steps after it find the
// camera again.
void registerCameraRefused(int order, const QString& prefix)
{
    HostRunner::registerTourStep(order, prefix + QStringLiteral("ar-camera-refused"), [](HostRunner& r) {
        backToMainScreen(r);
        SimCamera* camera = SimCamera::of(r.host());
        if (camera)
            camera->setPermission(CameraPermissionStatus::permanentlyDenied);
        showPage(1);
        r.settle();
        showPage(4);
        r.waitUntil([] { return SnackBar::instance().staying() && AppManager::instance().currentIndex() == AppManager::Compass; });
        if (camera)
            camera->setPermission(CameraPermissionStatus::granted);
    }, {QStringLiteral("the compass page under the camera refusal's snack bar"), [](HostRunner&) {
        return SnackBar::instance().staying() && AppManager::instance().currentIndex() == AppManager::Compass;
    }});
}

const bool registered = [] {
    // 160 "ar" (the shell's tour) shows the AR page with its first-visit intro.
    HostRunner::registerTourStep(161, QStringLiteral("ar-facing-away"), [](HostRunner& r) {
        if (QObject* page = find(r, QStringLiteral("arQiblaPageState")))
            QMetaObject::invokeMethod(page, "dismissIntro");
        r.settle();
        turnTo(r, 60);
    }, {QStringLiteral("the camera view facing away from the qibla"), [](HostRunner& r) {
        return onArPage() && cameraView(r, "hasReading").toBool() && !cameraView(r, "aligned").toBool();
    }});
    HostRunner::registerTourStep(162, QStringLiteral("ar-facing-qibla"), [](HostRunner& r) { turnTo(r, 0); },
                                 {QStringLiteral("the camera view facing the qibla"),
                                  [](HostRunner& r) { return onArPage() && cameraView(r, "aligned").toBool(); }});
    HostRunner::registerTourStep(163, QStringLiteral("ar-mat-crimson-grounded"), [](HostRunner& r) {
        if (QObject* view = find(r, QStringLiteral("arCameraViewState"))) {
            QMetaObject::invokeMethod(view, "chooseTheme", Q_ARG(QString, QStringLiteral("crimson")), Q_ARG(int, 1));
            QMetaObject::invokeMethod(view, "selectMode", Q_ARG(int, 0));
        }
        turnTo(r, 10);
    }, {QStringLiteral("the crimson mat on the ground"), [](HostRunner& r) {
        return onArPage() && cameraView(r, "paletteId").toString() == QLatin1String("crimson") && cameraView(r, "mode").toInt() == 0;
    }});
    HostRunner::registerTourStep(164, QStringLiteral("ar-customize-panel"), [](HostRunner& r) {
        if (QObject* view = find(r, QStringLiteral("arCameraViewState"))) {
            QMetaObject::invokeMethod(view, "chooseTheme", Q_ARG(QString, QStringLiteral("indigo")), Q_ARG(int, 2));
            QMetaObject::invokeMethod(view, "togglePanel");
        }
    }, {QStringLiteral("the customise panel open"), [](HostRunner& r) { return onArPage() && cameraView(r, "panelOpen").toBool(); }});
    HostRunner::registerTourStep(165, QStringLiteral("ar-strip-west-of-north"), [](HostRunner& r) {
        if (QObject* view = find(r, QStringLiteral("arCameraViewState")))
            QMetaObject::invokeMethod(view, "closePanel");
        headTo(r, 350);
    }, {QStringLiteral("the camera view heading west of north"), [](HostRunner& r) {
        const double heading = cameraView(r, "heading").toDouble();
        return onArPage() && !cameraView(r, "panelOpen").toBool() && heading > 330 && heading < 360;
    }});
    HostRunner::registerTourStep(166, QStringLiteral("ar-strip-east-of-north"), [](HostRunner& r) { headTo(r, 15); },
                                 {QStringLiteral("the camera view heading east of north"), [](HostRunner& r) {
                                      const double heading = cameraView(r, "heading").toDouble();
                                      return onArPage() && heading > 0 && heading < 30;
                                  }});
    registerCameraRefused(167, QString());
    HostRunner::registerTourStep(168, QStringLiteral("ar-unsupported"), [](HostRunner& r) {
        if (SimCamera* camera = SimCamera::of(r.host()))
            camera->setPermission(CameraPermissionStatus::granted);
        SnackBar::instance().dismiss();
        press(r, Qt::Key_K); // the device loses its compass
        showPage(4);
        r.settle();
    }, {QStringLiteral("the AR page's unsupported screen"), [](HostRunner& r) {
        QObject* page = find(r, QStringLiteral("arQiblaPageState"));
        return onArPage() && page && page->property("stage").toInt() == 2;
    }});
    HostRunner::registerTourStep(169, QStringLiteral("ar-scene-mat-on-floor"), [](HostRunner& r) {
        press(r, Qt::Key_K); // the compass is back
        enterArScene(r);
    }, {QStringLiteral("the AR scene with the mat on the floor"), sceneOnFloor});
    registerLowLight(170, QString());
    registerMagneticWarning(171, QString());
    registerSceneFacingQibla(172, QString());
    registerLowLight(194, QStringLiteral("dark-"));
    registerMagneticWarning(195, QStringLiteral("dark-"));
    registerSceneFacingQibla(196, QStringLiteral("dark-"));
    registerCameraRefused(197, QStringLiteral("dark-"));
    registerLowLight(216, QStringLiteral("rtl-"));
    registerMagneticWarning(217, QStringLiteral("rtl-"));
    registerSceneFacingQibla(218, QStringLiteral("rtl-"));
    registerCameraRefused(219, QStringLiteral("rtl-"));
    return true;
}();

} // namespace

} // namespace zenvoro::host
