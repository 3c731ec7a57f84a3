#include "runtime/task.h"

#include <QCoreApplication>

namespace zenvoro {

namespace detail {
bool postToEventLoop(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    return true;
}
} // namespace detail

QString describeException(std::exception_ptr e)
{
    if (!e)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (const QString& s) {
        return s;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace zenvoro
