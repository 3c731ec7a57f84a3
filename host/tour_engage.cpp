// The in-app event in the tour, before anything else on the map: the modal
// that the app offers when it opens on the map (opened from the event button
// when it did not), with its remote picture; then the map with the event
// button once the modal is closed; and the banner card on the settings page.
#include "host/host_runner.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/managers/interstitial_ads.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace zenvoro::host {

namespace {


const bool registered = [] {
    HostRunner::registerTourStep(98, QStringLiteral("map-event-modal"), [](HostRunner& r) {
        auto& events = InAppEventManager::instance();
        if (!events.displayable())
            return;
        r.waitUntil([&events] { return events.modalOpen(); }, 2000);
        if (!events.modalOpen())
            events.openFromButton();
        // Until the picture has arrived from the loopback service (or failed).
        r.waitUntil([&r] {
            QObject* picture = r.window() ? r.window()->contentItem()->findChild<QObject*>(QStringLiteral("inAppEventPicture")) : nullptr;
            const int status = picture ? picture->property("status").toInt() : 0;
            return status == 1 || status == 3; // Ready, Error
        }, 4000);
    });
    HostRunner::registerTourStep(99, QStringLiteral("map-event-button"), [](HostRunner& r) {
        auto& events = InAppEventManager::instance();
        if (QObject* modal = events.modal())
            QMetaObject::invokeMethod(modal, "closeTapped");
        r.waitUntil([&events] { return !events.modalOpen(); }, 3000);
    });
    // The settings page with the banner card above its rows (an interstitial
    // that the page switch showed is closed first).
    HostRunner::registerTourStep(149, QStringLiteral("settings-banner-card"), [](HostRunner& r) {
        detach(AppManager::instance().changeScreen(3), QStringLiteral("[Tour]"));
        r.waitUntil([] { return AppManager::instance().currentIndex() == 3 && InterstitialAds::isInterstitialShowing(); }, 1500);
        if (InterstitialAds::isInterstitialShowing() && r.window()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(r.window(), &press);
        }
        r.waitUntil([&r] {
            QObject* picture = r.window() ? r.window()->contentItem()->findChild<QObject*>(QStringLiteral("bannerPicture")) : nullptr;
            const int status = picture ? picture->property("status").toInt() : 3;
            return !InterstitialAds::isInterstitialShowing() && (status == 1 || status == 3);
        }, 4000);
    });
    return true;
}();

} // namespace

} // namespace zenvoro::host
