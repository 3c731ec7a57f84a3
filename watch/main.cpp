// The watch app: computes the qibla from the watch's own position and heading
// and shows it on one of nine dials, in a small watch-shaped window.
#include "watch/platform/watch_options.h"
#include "watch/zenvoro_watch_app_app.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    auto options = zenvoro::watch::WatchOptions::parse(args);
    if (!options.error.isEmpty()) {
        const bool help = options.error == QLatin1String("help");
        if (!help)
            std::fprintf(stderr, "zenvoro-watch: %s\n", qPrintable(options.error));
        std::fprintf(help ? stdout : stderr, "%s", qPrintable(zenvoro::watch::WatchOptions::usage()));
        return help ? 0 : 2;
    }
    if (options.offscreen || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))) {
        options.offscreen = true;
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (options.offscreen && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");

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
