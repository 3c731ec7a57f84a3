/*
 * Keeps a table of named factories that simulations fill during static initialisation, and runs
 * them against a Host in two stages, before the app and after its first frame.
 */
#include "host/simulated_platform.h"
#include <map>
#include <string>
#include <utility>

namespace zenvoro::host {

namespace {
struct Registered {
    SimulatedPlatform::Installer installer;
    SimulatedPlatform::Stage stage;
};

std::map<std::string, Registered>& installers()
{
    // Built on first use, so registration works whatever order the files' static initialisers run
    // in.
    static std::map<std::string, Registered> m;
    return m;
}
} // namespace

SimulatedPlatform::SimulatedPlatform(const HostOptions& options, BinaryMessenger* hostMessenger, QObject* parent)
    : QObject(parent), _options(options), _messenger(hostMessenger)
{
}

SimulatedPlatform::~SimulatedPlatform() = default;

bool SimulatedPlatform::registerInstaller(const char* name, Installer installer, Stage stage)
{
    // Registering a name again replaces the earlier entry.
    installers()[name] = {std::move(installer), stage};
    return true;
}

void SimulatedPlatform::install(Host& host)
{
    // The map is sorted by name, which is why "0_device_time" runs before the others.
    for (auto& [name, registered] : installers())
        if (registered.stage == Stage::beforeApp)
            registered.installer(*this, host);
}

void SimulatedPlatform::installAfterFirstFrame(Host& host)
{
    for (auto& [name, registered] : installers())
        if (registered.stage == Stage::afterFirstFrame)
            registered.installer(*this, host);
}

bool SimulatedPlatform::installOne(const char* name, Host& host)
{
    const auto it = installers().find(name);
    if (it == installers().end())
        return false;
    // Ignores the stage, so a late simulation is installed at once too.
    it->second.installer(*this, host);
    return true;
}

} // namespace zenvoro::host
