/*
 * Carries out the two choices of the notification permission page and guards them with one busy
 * flag. Both taps report their answer, turn busy on and hand over to the steps object; the allow
 * path is a coroutine that awaits the permission request first. Success leaves busy set until the
 * timer clears it, while an exception clears it at once so that the user can tap again.
 */
#include "lib/ui/pages/notification_permission_controller.h"
#include "lib/managers/push_optin_manager.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

namespace {
std::shared_ptr<NotificationPageSteps>& defaultSteps()
{
    static std::shared_ptr<NotificationPageSteps> s;
    return s;
}
} // namespace

void NotificationPermissionController::setDefaultSteps(std::shared_ptr<NotificationPageSteps> steps)
{
    defaultSteps() = std::move(steps);
}

// Copies the default steps at construction, so a later setDefaultSteps() reaches only controllers
// built after it; setSteps() changes an existing one.
NotificationPermissionController::NotificationPermissionController(QObject* parent)
    : QObject(parent), _steps(defaultSteps())
{
    PushOptinManager::instance().trackPromptShown();
}

NotificationPermissionController::~NotificationPermissionController() { _busyTimer.cancel(); }

void NotificationPermissionController::allowTapped()
{
    if (_busy)
        return;
    PushOptinManager::instance().trackPromptResult(true);
    _startBusy();
    detach(_allow(), QStringLiteral("[NotificationPage] allow"));
}

Task<void> NotificationPermissionController::_allow()
{
    co_await bindTo(this);
    try {
        if (_steps)
            co_await _steps->requestPermissionDirect();
        if (_steps)
            _steps->continueAfterNotificationPermission(_page ? _page : this);
    } catch (...) {
        log::d(QStringLiteral("[NotificationPage] allow failed: ") + describeException(std::current_exception()));
        _endBusy();
    }
}

void NotificationPermissionController::notNowTapped()
{
    if (_busy)
        return;
    PushOptinManager::instance().trackPromptResult(false);
    _startBusy();
    try {
        if (_steps)
            _steps->continueAfterNotificationPermission(_page ? _page : this);
    } catch (...) {
        log::d(QStringLiteral("[NotificationPage] not now failed: ") + describeException(std::current_exception()));
        _endBusy();
    }
}

void NotificationPermissionController::_startBusy()
{
    _busy = true;
    emit changed();
    // The callback holds a QPointer, which turns null once the controller is destroyed, and reads
    // _busy again so that a wait already ended emits nothing.
    QPointer<NotificationPermissionController> self(this);
    _busyTimer.start(kBusyMs, [self] {
        if (self && self->_busy) {
            self->_busy = false;
            emit self->changed();
        }
    });
}

void NotificationPermissionController::_endBusy()
{
    _busyTimer.cancel();
    if (_busy) {
        _busy = false;
        emit changed();
    }
}

} // namespace zenvoro
