#include "host/host_runner.h"
#include "host/events_log.h"
#include "lib/app/state_dump.h"
#include "lib/managers/app_manager.h"
#include "lib/main.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/private_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickItem>
#include <QStandardPaths>
#include <map>

namespace zenvoro::host {

namespace {
std::map<std::pair<int, QString>, HostRunner::TourStep>& tourSteps()
{
    static std::map<std::pair<int, QString>, HostRunner::TourStep> m;
    return m;
}

void loadFonts()
{
    const QString dir = QStringLiteral(ZENVORO_SOURCE_DIR "/.cache/fonts");
    bool any = false;
    for (const QString& f : QDir(dir).entryList({QStringLiteral("*.ttf")}))
        any |= QFontDatabase::addApplicationFont(dir + QLatin1Char('/') + f) >= 0;
    QFont font(any ? QStringLiteral("Montserrat") : QStringLiteral("DejaVu Sans"));
    QGuiApplication::setFont(font);
}
} // namespace

HostRunner::HostRunner(HostOptions options, QObject* parent) : QObject(parent), _options(std::move(options))
{
    BinaryMessenger::pair(_appMessenger, _hostMessenger);
}

HostRunner::~HostRunner()
{
    finish();
    // The app goes first: nothing may reach a simulation that is already gone.
    Host::setCurrent(nullptr);
    _window.reset();
    _engine.reset();
    _platform.reset();
}

bool HostRunner::registerTourStep(int order, const QString& name, TourStep step)
{
    tourSteps()[{order, name}] = std::move(step);
    return true;
}

bool HostRunner::start()
{
    loadFonts();
    if (_options.dataDir.isEmpty())
        _options.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!privatefiles::ensurePrivateDir(_options.dataDir)) {
        log::console(QStringLiteral("zenvoro: cannot create data dir %1").arg(_options.dataDir));
        return false;
    }
    if (!_options.eventsFile.isEmpty() && !EventsLog::instance().open(_options.eventsFile)) {
        log::console(QStringLiteral("zenvoro: cannot write events file %1").arg(_options.eventsFile));
        return false;
    }

    _engine = std::make_unique<QQmlEngine>();
    _window = std::make_unique<QQuickWindow>();
    _window->setTitle(QStringLiteral("Zenvoro"));
    _window->resize(414, 896);
    _window->setColor(QColor(0x65, 0xCC, 0x96));

    _host.window = _window.get();
    _host.engine = _engine.get();
    _host.messenger = &_appMessenger;
    _host.dataDir = _options.dataDir;
    _host.arguments = QGuiApplication::arguments();

    _platform = std::make_unique<SimulatedPlatform>(_options, &_hostMessenger);
    _platform->install(_host);

    _window->show();
    detach(zenvoro::main(_host), QStringLiteral("main"));

    Clock& clock = Clock::instance();
    if (!_options.screenshotFile.isEmpty())
        clock.singleShot(this, _options.screenshotAfterMs, [this] {
            if (saveScreenshot(_options.screenshotFile))
                std::fprintf(stdout, "screenshot: %s\n", qPrintable(_options.screenshotFile));
        });
    if (!_options.tourDir.isEmpty())
        clock.singleShot(this, 2500, [this] { runTour(); });
    if (_options.exitAfterMs)
        clock.singleShot(this, *_options.exitAfterMs, [] { QGuiApplication::quit(); });
    return true;
}

bool HostRunner::saveScreenshot(const QString& path)
{
    if (!_window)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage img = _window->grabWindow();
    return !img.isNull() && img.save(path);
}

void HostRunner::runTour()
{
    QDir().mkpath(_options.tourDir);
    int n = 0;
    auto shoot = [this, &n](const QString& name) {
        const QString path = QStringLiteral("%1/%2-%3.png").arg(_options.tourDir).arg(++n, 2, 10, QLatin1Char('0')).arg(name);
        if (saveScreenshot(path))
            std::fprintf(stdout, "screenshot: %s\n", qPrintable(path));
    };
    // The tour walks the main screen: a first run reaches it through the
    // onboarding pages first (their pictures are taken on the way).
    QElapsedTimer waited;
    waited.start();
    while (!AppManager::instance().isHomeMounted() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    shoot(QStringLiteral("start"));
    for (auto& [key, step] : tourSteps()) {
        step(*this);
        // let bindings, animations and images settle before the picture
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 700)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        shoot(key.second);
    }
    if (!_options.exitAfterMs)
        QGuiApplication::quit();
}

void HostRunner::finish()
{
    if (_finished)
        return;
    _finished = true;
    if (!_options.dumpStateFile.isEmpty()) {
        QFile f(_options.dumpStateFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            privatefiles::restrictFile(_options.dumpStateFile);
            f.write(QJsonDocument(StateDump::dump()).toJson(QJsonDocument::Indented));
        }
    }
}

} // namespace zenvoro::host
