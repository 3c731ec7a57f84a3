#pragma once
// The watch app: one window whose content is the root view. Builds the
// platform layer (simulated device, haptics, session to the host), the root
// view's logic and its QML, and handles screenshots and timed exit.
#include "watch/content_view.h"
#include "watch/platform/simulated_haptics.h"
#include "watch/platform/simulated_watch_device.h"
#include "watch/platform/watch_options.h"
#include "watch/platform/watch_session.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <memory>

namespace zenvoro::watch {

class Zenvoro_Watch_AppApp : public QObject {
    Q_OBJECT
public:
    static constexpr int kWindowWidth = 208;
    static constexpr int kWindowHeight = 248;

    explicit Zenvoro_Watch_AppApp(WatchOptions options, QObject* parent = nullptr);
    ~Zenvoro_Watch_AppApp() override;

    bool start();
    bool saveScreenshot(const QString& path);

    SimulatedWatchDevice& device() { return _device; }
    ContentView* contentView() { return _contentView.get(); }
    // nullptr with --no-session.
    WatchSession* session() { return _session.get(); }
    QQuickWindow* window() { return _window.get(); }

private:
    WatchOptions _options;
    SimulatedWatchDevice _device;
    SimulatedHaptics _haptics;
    std::unique_ptr<WatchSession> _session;
    std::unique_ptr<ContentView> _contentView;
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    Qt::ApplicationState _lastState = Qt::ApplicationActive;
};

} // namespace zenvoro::watch
