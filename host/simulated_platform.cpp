#include "host/simulated_platform.h"
#include <map>
#include <string>

namespace zenvoro::host {

namespace {
std::map<std::string, SimulatedPlatform::Installer>& installers()
{
    static std::map<std::string, SimulatedPlatform::Installer> m;
    return m;
}
} // namespace

SimulatedPlatform::SimulatedPlatform(const HostOptions& options, BinaryMessenger* hostMessenger, QObject* parent)
    : QObject(parent), _options(options), _messenger(hostMessenger)
{
}

SimulatedPlatform::~SimulatedPlatform() = default;

bool SimulatedPlatform::registerInstaller(const char* name, Installer installer)
{
    installers()[name] = std::move(installer);
    return true;
}

void SimulatedPlatform::install(Host& host)
{
    for (auto& [name, installer] : installers())
        installer(*this, host);
}

} // namespace zenvoro::host
