#include "lib/managers/map_style_bridge.h"
#include "lib/platform/host.h"
#include "runtime/channel.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
QString lookName(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

// Sends one call; answers whether the host took it, never throws.
Task<bool> send(const QString& method, bool dark)
{
    Host* host = Host::current();
    if (!host || !host->messenger)
        co_return false;
    try {
        MethodChannel channel(host->messenger, QString::fromLatin1(MapStyleBridge::channelName));
        const MethodResult r = co_await channel.invokeMethod(method, QCborValue(lookName(dark)));
        co_return r.isSuccess();
    } catch (...) {
        co_return false;
    }
}
} // namespace

Task<void> MapStyleBridge::forceMapStyle(bool dark)
{
    const bool ok = co_await send(QStringLiteral("forceMapStyle"), dark);
    if (!ok)
        log::d(QStringLiteral("[MapStyleBridge] forceMapStyle ") + lookName(dark) + QStringLiteral(" not taken by the host"));
}

Task<void> MapStyleBridge::setNativeTheme(bool dark)
{
    co_await send(QStringLiteral("setNativeTheme"), dark);
}

} // namespace zenvoro
