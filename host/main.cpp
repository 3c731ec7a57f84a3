// The desktop host: stands in for the phone's native host. It opens a
// phone-shaped window, simulates the platform services and starts the app
// library.
#include "host/events_log.h"
#include "host/host_application.h"
#include "host/host_options.h"
#include "host/host_runner.h"
#include "lib/core/env/env_config.h"
#include "runtime/private_files.h"
#include "runtime/program_setup.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

namespace {
// What the live page's web engine needs from the window system, set before
// the application object: a graphics context shared with the windows, and
// OpenGL as the scene graph's API unless it draws in software. The engine
// itself (and the libraries it brings) loads only when the live page first
// opens, through its QML plugin; nothing of it is linked here.
void prepareForWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const bool software = qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software") ||
                          qEnvironmentVariable("QMLSCENE_DEVICE") == QLatin1String("softwarecontext");
    if (!software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}
} // namespace

int main(int argc, char** argv)
{
    // Every file the host makes holds the user's data: private from the start.
    zenvoro::privatefiles::restrictNewFiles();
    auto options = zenvoro::host::HostOptions::parse(zenvoro::argumentsOf(argc, argv));
    if (!options.error.isEmpty())
        return zenvoro::reportOptionError("zenvoro", options.error, zenvoro::host::HostOptions::usage());
    options.checkSettings();
    options.offscreen = zenvoro::prepareDisplay(options.offscreen);

    // The deployment's build configuration (credentials, project ids) is read
    // at run time from the untracked config/local.env, or the file named by
    // ZENVORO_ENV_FILE; ZENVORO_* environment variables win over both.
    if (qEnvironmentVariableIsEmpty("ZENVORO_ENV_FILE"))
        zenvoro::EnvConfig::setConfigFile(QStringLiteral(ZENVORO_SOURCE_DIR "/config/local.env"));

    // The simulated phone's font set (host/fonts.conf, the folder made by
    // scripts/bootstrap): the languages' scripts, not every font of the
    // desktop. A FONTCONFIG_FILE of the caller's wins.
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE") && QFileInfo::exists(QStringLiteral(ZENVORO_SOURCE_DIR "/.cache/phone-fonts")))
        qputenv("FONTCONFIG_FILE", ZENVORO_SOURCE_DIR "/host/fonts.conf");

    prepareForWebEngine();
    zenvoro::host::HostApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Zenvoro"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zenvoro"));

    zenvoro::host::HostRunner runner(options);
    // Product builds use the product option sets (crash reporting);
    // --set release_build=1 tries them in a development build.
#ifdef ZENVORO_RELEASE
    runner.host().releaseBuild = true;
#else
    runner.host().releaseBuild = options.flag(QStringLiteral("release_build"));
#endif
    if (!runner.start())
        return 1;
    const int rc = app.exec();
    runner.finish();
    return rc;
}
