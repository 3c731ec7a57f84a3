/*
 * Passes an exception that escapes event delivery to Catcher and reports the event as not handled.
 */
#include "host/host_application.h"
#include "lib/app/catcher/catcher.h"

namespace zenvoro::host {

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        Catcher::handleUncaught(std::current_exception());
        return false;
    }
}

} // namespace zenvoro::host
