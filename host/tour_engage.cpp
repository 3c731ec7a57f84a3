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
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace zenvoro::host {

namespace {

void settleUntil(int maxMs, const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < maxMs && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

const bool registered = [] {
    HostRunner::registerTourStep(98, QStringLiteral("map-event-modal"), [](HostRunner& r) {
        auto& events = InAppEventManager::instance();
        if (!events.displayable())
            return;
        settleUntil(2000, [&events] { return events.modalOpen(); });
        if (!events.modalOpen())
            events.openFromButton();
        // Until the picture has arrived from the loopback service (or failed).
        settleUntil(4000, [&r] {
            QObject* picture = r.window() ? r.window()->contentItem()->findChild<QObject*>(QStringLiteral("inAppEventPicture")) : nullptr;
            const int status = picture ? picture->property("status").toInt() : 0;
            return status == 1 || status == 3; // Ready, Error
        });
    });
    HostRunner::registerTourStep(99, QStringLiteral("map-event-button"), [](HostRunner&) {
        auto& events = InAppEventManager::instance();
        if (QObject* modal = events.modal())
            QMetaObject::invokeMethod(modal, "closeTapped");
        settleUntil(3000, [&events] { return !events.modalOpen(); });
    });
    // The settings page with the banner card above its rows (an interstitial
    // that the page switch showed is closed first).
    HostRunner::registerTourStep(149, QStringLiteral("settings-banner-card"), [](HostRunner& r) {
        detach(AppManager::instance().changeScreen(3), QStringLiteral("[Tour]"));
        settleUntil(1500, [] { return AppManager::instance().currentIndex() == 3 && InterstitialAds::isInterstitialShowing(); });
        if (InterstitialAds::isInterstitialShowing() && r.window()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(r.window(), &press);
        }
        settleUntil(4000, [&r] {
            QObject* picture = r.window() ? r.window()->contentItem()->findChild<QObject*>(QStringLiteral("bannerPicture")) : nullptr;
            const int status = picture ? picture->property("status").toInt() : 3;
            return !InterstitialAds::isInterstitialShowing() && (status == 1 || status == 3);
        });
    });
    return true;
}();

} // namespace

} // namespace zenvoro::host
