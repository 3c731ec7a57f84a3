#include "runtime/task.h"

namespace zenvoro {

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
