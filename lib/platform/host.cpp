#include "lib/platform/host.h"

namespace zenvoro {
namespace {
Host* g_host = nullptr;
}
QQmlEngine* Host::ensureEngine()
{
    if (!engine && engineFactory)
        engine = engineFactory();
    return engine;
}
Host* Host::current() { return g_host; }
void Host::setCurrent(Host* host) { g_host = host; }
} // namespace zenvoro
