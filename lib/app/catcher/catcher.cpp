/*
 * Collects failures from std::terminate, detached tasks, the start function, event handlers and
 * QML warnings, and turns them into reports for the configured handlers. The paths meet in
 * reportError, which drops repeats and filtered errors, then starts the handlers and waits for
 * each with a time limit. One global catcher, set by install(), serves the static entry points and
 * the hooks; until it exists, handleUncaught can only log to the console.
 */
#include "lib/app/catcher/catcher.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QQmlEngine>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <cstdlib>

namespace zenvoro {

namespace {
Catcher* g_catcher = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
bool g_terminateInstalled = false;
bool g_inTerminate = false;

// std::terminate: report what we can (handlers that answer at once, such as
// the console and a crash reporter that records synchronously, complete
// before the process ends), then let the previous handler end the process.
[[noreturn]] void onTerminate()
{
    // The flag stops recursion: if reporting itself ends in std::terminate, the second entry skips
    // straight to the previous handler.
    if (!g_inTerminate && g_catcher) {
        g_inTerminate = true;
        try {
            std::exception_ptr e = std::current_exception();
            if (!e)
                e = std::make_exception_ptr(std::runtime_error("std::terminate called"));
            (void)g_catcher->reportException(e, QStringLiteral("uncaught: std::terminate"));
        } catch (...) {
        }
    }
    if (g_previousTerminate)
        g_previousTerminate();
    // Reached when there is no previous handler or it returned; a terminate handler must not
    // return.
    std::abort();
}

// The word boundary and the colon are both required: "TypeError: x is null" matches, while
// "MyTypeError: x" and "TypeError in x" do not.
const QRegularExpression& jsErrorPattern()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(TypeError|ReferenceError|RangeError|SyntaxError|URIError|EvalError|Error):"));
    return re;
}
} // namespace

Catcher::Catcher(CatcherOptions options, bool releaseBuild) : _options(std::move(options)), _releaseBuild(releaseBuild)
{
}

Catcher::~Catcher() = default;

Catcher& Catcher::install(CatcherOptions debugOptions, CatcherOptions releaseOptions, StartFunction start,
                          bool releaseBuild, QQmlEngine* engine)
{
    // The global owns the catcher, so a repeated install destroys the old one, and references
    // returned earlier become invalid.
    delete g_catcher;
    g_catcher = new Catcher(releaseBuild ? std::move(releaseOptions) : std::move(debugOptions), releaseBuild);
    // Hooked once only. A second set_terminate would return onTerminate itself as the previous
    // handler, and onTerminate would then call itself instead of ending the process.
    if (!g_terminateInstalled) {
        g_previousTerminate = std::set_terminate(&onTerminate);
        g_terminateInstalled = true;
    }
    Catcher& c = *g_catcher;
    // Fire-and-forget tasks that fail become non-fatal reports with the
    // trace of where they were started. The catcher's own tasks stay out,
    // so a failing report never reports itself.
    setDetachedFailureSink([](const QString& tag, std::exception_ptr error, const QString& trace) {
        // Reads the global instead of capturing c, so after a reinstall the sink reports to the
        // current catcher.
        if (!g_catcher || tag.startsWith(QLatin1String("[Catcher]")))
            return;
        QString stack = QStringLiteral("fire-and-forget task ") + tag;
        if (!trace.isEmpty())
            stack += QStringLiteral("\nstarted at:\n") + trace;
        detach(g_catcher->reportException(error, stack), QStringLiteral("[Catcher]"));
    });
    // Connected before start() so that QML warnings raised while the app starts are reported too.
    c.watchEngine(engine);
    if (start) {
        // A throwing start function is reported and install() still returns normally, so the
        // caller doesn't see the exception.
        try {
            start();
        } catch (...) {
            detach(c.reportException(std::current_exception(), QStringLiteral("start function")),
                   QStringLiteral("[Catcher]"));
        }
    }
    c._collecting = c._collectParameters();
    detach(c._collecting, QStringLiteral("[Catcher] parameters"));
    return c;
}

Catcher* Catcher::instance() { return g_catcher; }

void Catcher::uninstallForTests()
{
    // The sink goes first so that no task failure is routed here during teardown. Restoring the
    // terminate handler and clearing the flags lets a later install() hook in afresh.
    setDetachedFailureSink(nullptr);
    delete g_catcher;
    g_catcher = nullptr;
    if (g_terminateInstalled) {
        std::set_terminate(g_previousTerminate);
        g_previousTerminate = nullptr;
        g_terminateInstalled = false;
    }
    g_inTerminate = false;
}

void Catcher::handleUncaught(std::exception_ptr error) noexcept
{
    // The function is noexcept, so an exception escaping from the reporting itself would end the
    // process; the outer catch swallows it.
    try {
        if (g_catcher)
            detach(g_catcher->reportException(error, QStringLiteral("uncaught in an event handler")),
                   QStringLiteral("[Catcher]"));
        else
            log::console(QStringLiteral("[Catcher] uncaught error before installation: ") + describeException(error));
    } catch (...) {
    }
}

void Catcher::watchEngine(QQmlEngine* engine)
{
    if (!engine)
        return;
    // Passing this as the context object makes Qt drop the connection when the catcher is
    // destroyed, so the lambda never runs on a dead one.
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
        for (const QQmlError& e : errors)
            detach(reportQmlError(e), QStringLiteral("[Catcher]"));
    });
}

Task<void> Catcher::_collectParameters()
{
    co_await bindTo(this);
    // These values need no platform call and are stored first. A report copies the maps as they
    // stand, so one made before the awaits below finish carries only what has arrived.
    _applicationParameters.insert(QStringLiteral("environment"),
                                  _releaseBuild ? QStringLiteral("release") : QStringLiteral("debug"));
    _applicationParameters.insert(QStringLiteral("appName"), QStringLiteral("Zenvoro"));
    _deviceParameters.insert(QStringLiteral("platform"), QSysInfo::productType());
    auto* info = platform<DeviceInfoPlatform>();
    if (!info)
        co_return;
    // Both queries share one try block: if packageInfo() fails, deviceInfo() isn't asked, and the
    // values stored so far remain.
    try {
        const PackageInfo pkg = co_await info->packageInfo();
        _applicationParameters.insert(QStringLiteral("version"), pkg.version);
        _applicationParameters.insert(QStringLiteral("buildNumber"), pkg.buildNumber);
        const DeviceInfo dev = co_await info->deviceInfo();
        _deviceParameters.insert(QStringLiteral("model"), dev.machine);
        _deviceParameters.insert(QStringLiteral("systemVersion"), dev.systemVersion);
        _deviceParameters.insert(QStringLiteral("isPhysicalDevice"),
                                 dev.isPhysicalDevice ? QStringLiteral("true") : QStringLiteral("false"));
    } catch (...) {
        log::d(QStringLiteral("[Catcher] device parameters unavailable: ") + describeException(std::current_exception()));
    }
}

FrameworkErrorDetails Catcher::qmlErrorDetails(const QQmlError& error)
{
    FrameworkErrorDetails d;
    d.exception = error.description();
    d.library = QStringLiteral("Qt Quick");
    QString where = error.url().isEmpty() ? QStringLiteral("<unknown>") : error.url().toString();
    if (error.line() > 0)
        where += QStringLiteral(":%1").arg(error.line());
    if (error.column() > 0)
        where += QStringLiteral(":%1").arg(error.column());
    d.stackTrace = where;
    // Warnings with a critical or fatal type, or with a JavaScript error name in the text, get the
    // context "building"; the rest get "while running".
    const bool thrownByViewCode = error.messageType() == QtCriticalMsg || error.messageType() == QtFatalMsg ||
                                  jsErrorPattern().match(error.description()).hasMatch();
    d.context = (thrownByViewCode ? QStringLiteral("building ") : QStringLiteral("while running ")) + where;
    return d;
}

Task<void> Catcher::reportQmlError(const QQmlError& error)
{
    FrameworkErrorDetails d = qmlErrorDetails(error);
    // Text and stack are copied out before d is moved into the call, because the move may leave
    // its strings empty.
    const QString text = d.exception;
    const QString stack = d.stackTrace;
    return reportError(text, stack, std::move(d));
}

Task<void> Catcher::reportException(std::exception_ptr error, const QString& stackTrace)
{
    return reportError(describeException(error), stackTrace);
}

Task<bool> Catcher::_runHandler(std::shared_ptr<ReportHandler> handler, std::shared_ptr<const Report> report)
{
    // Keeps the handler and the report alive for as long as the handler runs,
    // even after the catcher has stopped waiting for it.
    co_return co_await handler->handle(*report);
}

Task<void> Catcher::reportError(const QString& error, const QString& stackTrace,
                                std::optional<FrameworkErrorDetails> details)
{
    co_await bindTo(this);
    auto report = std::make_shared<Report>();
    report->error = error;
    report->stackTrace = stackTrace;
    report->dateTime = Clock::instance().now();
    report->deviceParameters = _deviceParameters;
    report->applicationParameters = _applicationParameters;
    report->customParameters = _options.customParameters;
    report->errorDetails = std::move(details);
    report->platformType = QSysInfo::productType();

    // The window uses the monotonic clock, so a change of the system time can't stretch or shorten
    // it; dateTime above is only for the report.
    const qint64 now = Clock::instance().monotonicMs();
    const auto last = _lastHandledAt.constFind(error);
    // Errors count as the same by text alone, whatever their stack. Skipping doesn't renew the
    // window: with 3000 ms, an error handled at 0 is skipped at 2000 and reported again at 3000.
    if (last != _lastHandledAt.cend() && now - *last < _options.duplicateWindowMs) {
        log::d(QStringLiteral("[Catcher] same error within %1 ms, skipped").arg(_options.duplicateWindowMs));
        co_return;
    }
    // Runs before the error is remembered, so a filtered error opens no duplicate window.
    if (_options.filterFunction && !_options.filterFunction(*report)) {
        log::d(QStringLiteral("[Catcher] report filtered out"));
        co_return;
    }
    // Forget errors whose window has passed, so the map stays small.
    for (auto it = _lastHandledAt.begin(); it != _lastHandledAt.end();)
        it = now - it.value() >= _options.duplicateWindowMs ? _lastHandledAt.erase(it) : std::next(it);
    _lastHandledAt.insert(error, now);

    // Every handler starts now, in order; they run side by side.
    const std::shared_ptr<const Report> shared = report;
    std::vector<std::pair<QString, Task<bool>>> running;
    running.reserve(_options.handlers.size());
    for (const auto& h : _options.handlers) {
        if (!h)
            continue;
        running.emplace_back(h->name(), timeout(_runHandler(h, shared), _options.handlerTimeoutMs));
    }
    // Awaiting in turn doesn't add up the limits, as the handlers already run: three silent ones
    // at 5000 ms hold this loop for about 5000 ms, not 15000.
    for (auto& [name, task] : running) {
        try {
            // A false result, a timeout and an exception are each logged and the loop goes on, so
            // one bad handler can't block the others. Failures go to the console, not back into
            // reportError, which avoids a loop.
            if (!co_await task)
                log::console(QStringLiteral("[Catcher] %1 failed to report the error").arg(name));
        } catch (const TimeoutError&) {
            log::console(QStringLiteral("[Catcher] %1 did not answer within %2 ms; abandoned")
                             .arg(name)
                             .arg(_options.handlerTimeoutMs));
        } catch (...) {
            log::console(QStringLiteral("[Catcher] %1 failed: %2").arg(name, describeException(std::current_exception())));
        }
    }
}

} // namespace zenvoro
