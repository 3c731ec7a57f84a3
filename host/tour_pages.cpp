// The pages the tour shows in light, dark and right to left beside the main
// screen's: the sun-shadow guide, and the event modal counting down to the
// event (the light look's is the map's first step, with the engage fixture).
#include "host/tour_pages.h"
#include "host/host_runner.h"
#include "host/sim_ar_scene.h"
#include "lib/app/snack_bar.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/routing/navigation_route.h"
#include "lib/routing/navigation_service.h"
#include "runtime/task.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace zenvoro::host {

namespace {

QObject* named(HostRunner& r, const QString& name)
{
    return r.window() ? findNamedObject(r.window()->contentItem(), name) : nullptr;
}

bool shown(HostRunner& r, const QString& name)
{
    auto* item = qobject_cast<QQuickItem*>(named(r, name));
    return item && item->isVisible();
}

void registerPages(int order, const QString& prefix, bool withEvent)
{
    HostRunner::registerTourStep(order, prefix + QStringLiteral("istiwa-guide"), [](HostRunner& r) {
        backToMainScreen(r);
        detach(NavigationService::instance().navigateToPage(QString::fromLatin1(NavigationRoute::istiwaGuide)), QStringLiteral("[Tour]"));
        r.waitUntil([&r] { return shown(r, QStringLiteral("istiwaGuideView")); }, 3000);
    }, {QStringLiteral("the sun-shadow guide"), [](HostRunner& r) { return shown(r, QStringLiteral("istiwaGuideView")); }});
    if (!withEvent)
        return;
    // Opened from the event button on the map, with its remote picture.
    HostRunner::registerTourStep(order + 1, prefix + QStringLiteral("event-countdown"), [](HostRunner& r) {
        backToMainScreen(r);
        detach(AppManager::instance().changeScreen(AppManager::Map), QStringLiteral("[Tour]"));
        r.settle();
        auto& events = InAppEventManager::instance();
        if (!events.displayable())
            return;
        events.openFromButton();
        r.waitUntil([&events] { return events.modalOpen(); }, 3000);
        r.waitUntil([&r] {
            QObject* picture = named(r, QStringLiteral("inAppEventPicture"));
            const int status = picture ? picture->property("status").toInt() : 0;
            return status == 1 || status == 3; // Ready, Error
        }, 4000);
    });
}

const bool registered = [] {
    registerPages(155, QString(), false);
    registerPages(192, QStringLiteral("dark-"), true);
    registerPages(214, QStringLiteral("rtl-"), true);
    return true;
}();

} // namespace

void backToMainScreen(HostRunner& r)
{
    NavigationService::instance().popUntil(QString::fromLatin1(NavigationRoute::home));
    // A snack bar that stays (the camera refusal's) is tapped away.
    SnackBar::instance().dismiss();
    auto& events = InAppEventManager::instance();
    if (QObject* modal = events.modalOpen() ? events.modal() : nullptr) {
        QMetaObject::invokeMethod(modal, "closeTapped");
        r.waitUntil([&events] { return !events.modalOpen(); }, 3000);
    }
    if (QObject* page = named(r, QStringLiteral("arQiblaPageState")))
        QMetaObject::invokeMethod(page, "exitFullAr");
    if (SimArScene* scene = SimArScene::of(r.host()))
        scene->setAmbientLumens(600);
}

} // namespace zenvoro::host
