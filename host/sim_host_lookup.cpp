// Simulated host-name lookup for the map's reachability probe.
//   --set dns=ok|fail|hang    resolves, fails at once, or never answers
#include "host/simulated_platform.h"
#include "lib/platform/host_lookup_platform.h"

namespace zenvoro::host {

namespace {

class SimHostLookup : public HostLookupPlatform {
public:
    explicit SimHostLookup(const HostOptions& o) : _mode(o.value(QStringLiteral("dns"))) {}

    Task<bool> lookupHost(const QString&, qint64 timeoutMs) override
    {
        if (_mode == QLatin1String("fail"))
            return Task<bool>::fromValue(false);
        if (_mode == QLatin1String("hang"))
            return _hang(timeoutMs);
        return Task<bool>::fromValue(true);
    }

private:
    static Task<bool> _hang(qint64 timeoutMs)
    {
        co_await delay(timeoutMs);
        co_return false;
    }
    QString _mode;
};

const bool registered = SimulatedPlatform::registerInstaller("host_lookup", [](SimulatedPlatform& p, Host& host) {
    host.provide<HostLookupPlatform>(p.keep(std::make_unique<SimHostLookup>(p.options())));
});

} // namespace

} // namespace zenvoro::host
