#pragma once
// Resolving a host name, for the map's reachability probe. The desktop host
// simulates the answer (host/sim_host_lookup.cpp).
#include "runtime/task.h"

#include <QString>

namespace zenvoro {

class HostLookupPlatform {
public:
    virtual ~HostLookupPlatform() = default;
    // true when the name resolved within timeoutMs; never throws.
    virtual Task<bool> lookupHost(const QString& name, qint64 timeoutMs) = 0;
};

} // namespace zenvoro
