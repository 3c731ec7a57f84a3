/*
 * Looks up functions in modules beside the app library. The directory is found once, by asking the
 * dynamic linker which file holds resolve itself; one QLibrary per module name is then kept in a
 * static map for later calls.
 */
#include "lib/core/app_modules.h"
#include "runtime/log.h"

#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#include <map>
#include <memory>

namespace zenvoro::appmodules {

namespace {
QString appLibraryDir()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&resolve), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}
} // namespace

void* resolve(const QString& name, const char* symbol)
{
    static const QString dir = appLibraryDir();
    static std::map<QString, std::unique_ptr<QLibrary>> modules;
    auto& module = modules[name];
    if (!module)
        module = std::make_unique<QLibrary>(dir + QStringLiteral("/lib") + name + QStringLiteral(".so"));
    // QLibrary loads the module here if it is not loaded yet.
    void* fn = reinterpret_cast<void*>(module->resolve(symbol));
    if (!fn)
        log::d(QStringLiteral("[Modules] %1 not loaded: %2").arg(name, module->errorString()));
    return fn;
}

} // namespace zenvoro::appmodules
