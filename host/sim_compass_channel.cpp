// The compass channel's native side on the desktop: the watch relay, serving
// the watch session on the socket named by --set watch_socket=NAME (default
// "zenvoro-watch-session").
#include "host/analytics_queue.h"
#include "host/simulated_platform.h"
#include "host/watch_relay.h"
#include "runtime/log.h"

namespace zenvoro::host {

namespace {
// The app calls its compass channel from its services' start on, never
// before its first frame: the relay (its store read, the probe for another
// host on the socket, the listening socket) waits until after that frame.
const bool registered = SimulatedPlatform::registerInstaller("compass_channel", [](SimulatedPlatform& platform, Host& host) {
    const QString socket = platform.options().value(QStringLiteral("watch_socket"));
    // The app counts what it is handed in the analytics queue: the relay
    // reads it after a crash to tell what reached the app.
    auto relay = std::make_unique<WatchRelay>(platform.messenger(), host.messenger, host.dataDir, socket,
                                              host.get<AnalyticsQueue>());
    if (!relay->start())
        log::console(QStringLiteral("[WatchRelay] the watch session is not available"));
    // For a program that composes this part of the host (host/watch_name_path.h).
    host.provide<WatchRelay>(platform.keep(std::move(relay)));
}, SimulatedPlatform::Stage::afterFirstFrame);
} // namespace

} // namespace zenvoro::host
