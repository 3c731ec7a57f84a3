#pragma once
// The desktop host's stand-ins for the phone's platform services. Each
// simulation lives in its own sim_*.cpp; install() creates them all and hands
// them to the Host.
#include "host/host_options.h"
#include "lib/platform/host.h"
#include "runtime/channel.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace zenvoro::host {

class SimulatedPlatform : public QObject {
    Q_OBJECT
public:
    SimulatedPlatform(const HostOptions& options, BinaryMessenger* hostMessenger, QObject* parent = nullptr);
    ~SimulatedPlatform() override;

    // Installs the simulations the app may ask for from its first step on.
    void install(Host& host);
    // Installs the ones left for after the app's first frame. The host calls
    // it once, before the app's services start.
    void installAfterFirstFrame(Host& host);
    // Installs one simulation by the name it registered under (a test that
    // composes a part of the host); false when none has that name.
    bool installOne(const char* name, Host& host);
    const HostOptions& options() const { return _options; }
    BinaryMessenger* messenger() const { return _messenger; }

    // Simulations register a factory here (see sim_*.cpp). One that the app
    // does not reach before its services start (a channel it calls only from
    // them on, no platform interface of its first steps) may wait until
    // after the first frame, so that the boot placeholder is not held back.
    using Installer = std::function<void(SimulatedPlatform&, Host&)>;
    enum class Stage { beforeApp, afterFirstFrame };
    static bool registerInstaller(const char* name, Installer installer, Stage stage = Stage::beforeApp);

    // Keeps an object alive as long as the platform.
    template <typename T> T* keep(std::unique_ptr<T> p)
    {
        T* raw = p.get();
        _owned.push_back(std::shared_ptr<void>(std::move(p)));
        return raw;
    }

private:
    HostOptions _options;
    BinaryMessenger* _messenger;
    std::vector<std::shared_ptr<void>> _owned;
};

// Live controls for tours, changing a simulation while the app runs.
// The consent platform becomes one of a region where consent is required,
// asked and answered at the first start: the privacy options are offered,
// and their form waits for an answer (in the window or simAnswerConsentForm).
void simRequireConsent(Host& host);
// Answers the consent form shown now: "accept", "reject" or "purposes:DIGITS".
void simAnswerConsentForm(Host& host, const QString& answer);
// The store holds that version from the next version check on.
void simSetStoreVersion(Host& host, const QString& version);

} // namespace zenvoro::host
