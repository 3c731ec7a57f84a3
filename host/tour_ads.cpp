// Tour steps of the ads: a page switch that shows the loaded transition
// interstitial over the main screen, then the ad closed with its button.
#include "host/host_runner.h"
#include "lib/managers/app_manager.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace zenvoro::host {

namespace {
const bool registered = [] {
    HostRunner::registerTourStep(100, QStringLiteral("transition-interstitial"), [](HostRunner&) {
        detach(AppManager::instance().changeScreen(AppManager::Map), QStringLiteral("[Tour]"));
    });
    HostRunner::registerTourStep(101, QStringLiteral("interstitial-closed"), [](HostRunner& r) {
        if (QQuickWindow* w = r.window()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &press);
        }
    });
    return true;
}();
} // namespace

} // namespace zenvoro::host
