// The watch app: computes the qibla from the watch's own position and heading
// and shows it on one of nine dials, in a small watch-shaped window.
#include "watch/platform/watch_options.h"
#include "watch/zenvoro_watch_app_app.h"

#include "runtime/private_files.h"
#include "runtime/program_setup.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char** argv)
{
    zenvoro::privatefiles::restrictNewFiles();
    auto options = zenvoro::watch::WatchOptions::parse(zenvoro::argumentsOf(argc, argv));
    if (!options.error.isEmpty())
        return zenvoro::reportOptionError("zenvoro-watch", options.error, zenvoro::watch::WatchOptions::usage());
    options.offscreen = zenvoro::prepareDisplay(options.offscreen);

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZenvoroWatch"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zenvoro"));
    if (options.dataDir.isEmpty())
        options.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    zenvoro::watch::Zenvoro_Watch_AppApp watchApp(options);
    if (!watchApp.start())
        return 1;
    return app.exec();
}
