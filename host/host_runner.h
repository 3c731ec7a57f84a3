#pragma once
// Wires the host together: window, QML engine, channels, simulations, the app
// library's entry point, screenshots, tours, state dump and exit.
#include "host/host_options.h"
#include "host/simulated_platform.h"
#include "lib/platform/host.h"
#include "runtime/channel.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <memory>

namespace zenvoro::host {

class HostRunner : public QObject {
    Q_OBJECT
public:
    explicit HostRunner(HostOptions options, QObject* parent = nullptr);
    ~HostRunner() override;

    bool start();
    void finish();
    bool saveScreenshot(const QString& path);

    Host& host() { return _host; }
    QQuickWindow* window() { return _window.get(); }
    SimulatedPlatform* platform() { return _platform.get(); }
    BinaryMessenger& hostMessenger() { return _hostMessenger; }

    // Tours: extra steps that simulations or the shell add (see tour.cpp).
    using TourStep = std::function<void(HostRunner&)>;
    static bool registerTourStep(int order, const QString& name, TourStep step);

private:
    void runTour();
    // --screenshot-on and --exit-on: acts on lines of the events file.
    void _watchEvents();
    HostOptions _options;
    Host _host;
    BinaryMessenger _appMessenger;
    BinaryMessenger _hostMessenger;
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<SimulatedPlatform> _platform;
    bool _finished = false;
};

} // namespace zenvoro::host
