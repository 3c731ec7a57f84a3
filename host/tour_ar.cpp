// The AR page's part of the tour: the camera view facing away from the qibla
// and facing it, the mat in another theme and placement, the customise panel,
// the compass strip on both sides of north, the camera refusal, the
// unsupported screen and the AR scene simulation with the mat on the floor,
// then in low light (in the dark look and right to left too).
// Each step is followed by a screenshot (see HostRunner::runTour).
#include "host/host_runner.h"
#include "host/sim_ar_scene.h"
#include "host/sim_camera.h"
#include "host/tour_pages.h"
#include "lib/app/snack_bar.h"
#include "lib/managers/app_manager.h"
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
        r.waitUntil([&r] {
            auto* banner = qobject_cast<QQuickItem*>(find(r, QStringLiteral("arLowLight")));
            return banner && banner->isVisible();
        });
    });
}

const bool registered = [] {
    // 160 "ar" (the shell's tour) shows the AR page with its first-visit intro.
    HostRunner::registerTourStep(161, QStringLiteral("ar-facing-away"), [](HostRunner& r) {
        if (QObject* page = find(r, QStringLiteral("arQiblaPageState")))
            QMetaObject::invokeMethod(page, "dismissIntro");
        r.settle();
        turnTo(r, 60);
    });
    HostRunner::registerTourStep(162, QStringLiteral("ar-facing-qibla"), [](HostRunner& r) { turnTo(r, 0); });
    HostRunner::registerTourStep(163, QStringLiteral("ar-mat-crimson-grounded"), [](HostRunner& r) {
        if (QObject* view = find(r, QStringLiteral("arCameraViewState"))) {
            QMetaObject::invokeMethod(view, "chooseTheme", Q_ARG(QString, QStringLiteral("crimson")), Q_ARG(int, 1));
            QMetaObject::invokeMethod(view, "selectMode", Q_ARG(int, 0));
        }
        turnTo(r, 10);
    });
    HostRunner::registerTourStep(164, QStringLiteral("ar-customize-panel"), [](HostRunner& r) {
        if (QObject* view = find(r, QStringLiteral("arCameraViewState"))) {
            QMetaObject::invokeMethod(view, "chooseTheme", Q_ARG(QString, QStringLiteral("indigo")), Q_ARG(int, 2));
            QMetaObject::invokeMethod(view, "togglePanel");
        }
    });
    HostRunner::registerTourStep(165, QStringLiteral("ar-strip-west-of-north"), [](HostRunner& r) {
        if (QObject* view = find(r, QStringLiteral("arCameraViewState")))
            QMetaObject::invokeMethod(view, "closePanel");
        headTo(r, 350);
    });
    HostRunner::registerTourStep(166, QStringLiteral("ar-strip-east-of-north"), [](HostRunner& r) { headTo(r, 15); });
    HostRunner::registerTourStep(167, QStringLiteral("ar-camera-refused"), [](HostRunner& r) {
        if (SimCamera* camera = SimCamera::of(r.host()))
            camera->setPermission(CameraPermissionStatus::permanentlyDenied);
        showPage(1);
        r.settle();
        showPage(4);
        r.settle();
    });
    HostRunner::registerTourStep(168, QStringLiteral("ar-unsupported"), [](HostRunner& r) {
        if (SimCamera* camera = SimCamera::of(r.host()))
            camera->setPermission(CameraPermissionStatus::granted);
        SnackBar::instance().dismiss();
        press(r, Qt::Key_K); // the device loses its compass
        showPage(4);
        r.settle();
    });
    HostRunner::registerTourStep(169, QStringLiteral("ar-scene-mat-on-floor"), [](HostRunner& r) {
        press(r, Qt::Key_K); // the compass is back
        enterArScene(r);
    });
    registerLowLight(170, QString());
    registerLowLight(194, QStringLiteral("dark-"));
    registerLowLight(216, QStringLiteral("rtl-"));
    return true;
}();

} // namespace

} // namespace zenvoro::host
