/*
 * Builds a small simulated host with just the analytics and compass channel parts installed, and
 * keeps the watch relay found on it.
 */
#include "host/watch_name_path.h"
#include "lib/managers/compass_manager.h"

namespace zenvoro::host {

WatchNamePath::WatchNamePath(const QString& dataDir, const QString& socketName)
{
    BinaryMessenger::pair(_appMessenger, _hostMessenger);
    HostOptions options;
    options.dataDir = dataDir;
    options.extra << QStringLiteral("watch_socket=") + socketName;
    _platform = std::make_unique<SimulatedPlatform>(options, &_hostMessenger);
    _host.messenger = &_appMessenger;
    _host.dataDir = dataDir;
    Host::setCurrent(&_host);
    installCompassChannelStartupHandler(&_appMessenger);
    _platform->installOne("analytics", _host);
    _platform->installOne("compass_channel", _host);
    _relay = _host.get<WatchRelay>();
}

WatchNamePath::~WatchNamePath()
{
    // The platform was given a pointer to the host messenger, so it goes while that still exists.
    _platform.reset();
    // A host made current since then stays current.
    if (Host::current() == &_host)
        Host::setCurrent(nullptr);
}

} // namespace zenvoro::host
