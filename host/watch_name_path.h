#pragma once
// The part of the host a watch name passes through, installed as the host
// installs it but without the app's screens: the simulated analytics
// service, which counts each event in its queue in the data dir, the relay
// (listening on the session socket), and the app library's own handler of
// the compass channel (each name it is handed goes to analytics). For
// programs that drive the relay hard: its kill test and its benchmark.
#include "host/simulated_platform.h"
#include "host/watch_relay.h"
#include "lib/platform/host.h"
#include "runtime/channel.h"

#include <memory>

namespace zenvoro::host {

class WatchNamePath {
public:
    WatchNamePath(const QString& dataDir, const QString& socketName);
    ~WatchNamePath();

    WatchRelay& relay() { return *_relay; }
    bool listening() const { return _relay->server().isListening(); }
    // The library's end of the compass channel (its pull of stored names).
    BinaryMessenger* appMessenger() { return &_appMessenger; }

private:
    BinaryMessenger _appMessenger;
    BinaryMessenger _hostMessenger;
    Host _host;
    std::unique_ptr<SimulatedPlatform> _platform;
    WatchRelay* _relay = nullptr;
};

} // namespace zenvoro::host
