// Start-up marks for measurements (`--set startup_marks=1`): events lines
//   {"type":"startup_mark","name":"main_start"|"first_frame"|"home_frame","mono_ns":...}
// with CLOCK_MONOTONIC times, which a benchmark compares with the moment it
// started the process. "home_frame" is the first frame drawn once the main
// screen is mounted.
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/managers/app_manager.h"

#include <QQuickWindow>
#include <memory>

namespace zenvoro::host {

namespace {

void mark(const char* name, qint64 ns)
{
    EventsLog::instance().write(QStringLiteral("startup_mark"), {{QStringLiteral("name"), QString::fromLatin1(name)},
                                                                  {QStringLiteral("mono_ns"), double(ns)}});
}

const bool registered = SimulatedPlatform::registerInstaller("startup_marks", [](SimulatedPlatform& platform, Host& host) {
    if (!platform.options().flag(QStringLiteral("startup_marks")))
        return;
    // The app starts right after the simulations are installed.
    mark("main_start", EventsLog::monotonicNs());
    if (!host.window)
        return;
    auto state = std::make_shared<int>(0); // 0 nothing yet, 1 first frame seen, 2 home seen
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(host.window, &QQuickWindow::frameSwapped, &platform, [state, connection] {
        const qint64 now = EventsLog::monotonicNs();
        if (*state == 0) {
            *state = 1;
            mark("first_frame", now);
        }
        if (*state == 1 && AppManager::homeMounted()) {
            *state = 2;
            mark("home_frame", now);
            QObject::disconnect(*connection);
        }
    }, Qt::DirectConnection);
});

} // namespace
} // namespace zenvoro::host
