#include "lib/managers/map_style_bridge.h"
#include "lib/platform/host.h"
#include "runtime/channel.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
QString lookName(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

// Sends one call; answers whether the host took it. Never throws: the
// channel reads a missing peer as "not implemented".
Task<bool> send(QString method, bool dark)
{
    Host* host = Host::current();
    if (!host || !host->messenger)
        co_return false;
    const MethodChannel channel(host->messenger, QString::fromLatin1(MapStyleBridge::channelName));
    const QCborValue argument(lookName(dark));
    Task<MethodResult> call = channel.invokeMethod(method, argument);
    const MethodResult result = co_await call;
    co_return result.isSuccess();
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
