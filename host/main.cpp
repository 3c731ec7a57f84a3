// The desktop host: stands in for the phone's native host. It opens a
// phone-shaped window, simulates the platform services and starts the app
// library.
#include "host/events_log.h"
#include "host/host_options.h"
#include "host/host_runner.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    auto options = zenvoro::host::HostOptions::parse(args);
    if (!options.error.isEmpty()) {
        const bool help = options.error == QLatin1String("help");
        if (!help)
            std::fprintf(stderr, "zenvoro: %s\n", qPrintable(options.error));
        std::fprintf(help ? stdout : stderr, "%s", qPrintable(zenvoro::host::HostOptions::usage()));
        return help ? 0 : 2;
    }
    if (options.offscreen || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))) {
        options.offscreen = true;
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (options.offscreen && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Zenvoro"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zenvoro"));

    zenvoro::host::HostRunner runner(options);
    if (!runner.start())
        return 1;
    const int rc = app.exec();
    runner.finish();
    return rc;
}
