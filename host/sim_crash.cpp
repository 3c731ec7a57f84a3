// Simulated crash reporting: each recorded error is a line of the events file,
// {"type":"crash","error":...,"stack_trace":...,"framework_error":...,
//  "fatal":...,"logs":[...]}, carrying the log lines added since the last one.
//
// A run that dies (std::terminate, abort, a fatal signal) leaves a marker in
// its data dir; the next run with that data dir answers
// didCrashOnPreviousExecution true, once.
//
// Options: --set crash_reporting=fail   recording fails (unreachable service)
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/platform/analytics_platform.h"
#include "runtime/log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace zenvoro::host {

namespace {

// Writes recorded errors to the events file and lets one run learn that the run before it died.
// The constructor first looks for the marker left in the data dir, then deletes it and arms the
// signal handlers, which create it again only if this run gets a fatal signal. The handlers share
// the marker path and the saved signal actions through globals, because a signal handler has no
// object to work with. Log lines gather in memory until an error is recorded.
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// A fixed buffer, so the handler needs no allocation; an empty path means no marker is written.
char g_markerPath[4096] = {0};
// Holds the replaced actions, at the same index as their signal in kFatalSignals.
struct sigaction g_previous[sizeof(kFatalSignals) / sizeof(int)];
bool g_handlersInstalled = false;

// Async-signal-safe: only open/write/close, then the previous action runs.
void onFatalSignal(int sig)
{
    if (g_markerPath[0]) {
        const int fd = ::open(g_markerPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            const char text[] = "crashed\n";
            [[maybe_unused]] const ssize_t n = ::write(fd, text, sizeof(text) - 1);
            ::close(fd);
        }
    }
    // Puts back the action that was there before ours, so the raise below reaches it. The signal
    // is blocked while this handler runs, so it is delivered once the handler returns.
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (kFatalSignals[i] == sig) {
            ::sigaction(sig, &g_previous[i], nullptr);
            break;
        }
    ::raise(sig);
}

void armMarker(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // The terminating zero must fit too: 4095 bytes is the longest path taken. With a longer one
    // nothing is armed here.
    if (bytes.size() >= qsizetype(sizeof(g_markerPath)))
        return;
    std::memcpy(g_markerPath, bytes.constData(), size_t(bytes.size()) + 1);
    // A second call changes only the path. Installing again would save onFatalSignal as its own
    // previous action, and a crash would then raise the signal into it over and over.
    if (g_handlersInstalled)
        return;
    g_handlersInstalled = true;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        struct sigaction sa {};
        sa.sa_handler = &onFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(kFatalSignals[i], &sa, &g_previous[i]);
    }
}

class SimCrashReporting : public CrashReportingPlatform {
public:
    SimCrashReporting(const HostOptions& options, const QString& dataDir)
        : _fail(options.value(QStringLiteral("crash_reporting")) == QLatin1String("fail"))
    {
        const QString marker = QDir(dataDir.isEmpty() ? QDir::tempPath() : dataDir).filePath(QStringLiteral(".crash_marker"));
        // Read once and remembered, then the file goes; left in place, it would make later runs
        // report a crash too. Only its existence counts, not its content.
        _previousCrashed = QFile::exists(marker);
        if (_previousCrashed)
            QFile::remove(marker);
        armMarker(marker);
    }

    Task<void> setCollectionEnabled(bool on) override
    {
        // Gates recordError() alone; log lines are still collected while collection is off.
        _enabled = on;
        return Task<void>::done();
    }

    Task<bool> didCrashOnPreviousExecution() override { return Task<bool>::fromValue(_previousCrashed); }

    Task<void> log(const QString& line) override
    {
        if (_fail)
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("crash reporting unreachable")));
        _logs.append(line);
        // Keeps the newest 64 lines: the 65th pushes out the oldest.
        while (_logs.size() > 64)
            _logs.removeFirst();
        return Task<void>::done();
    }

    Task<void> recordError(const QString& error, const QString& stackTrace, bool frameworkError, bool fatal) override
    {
        if (_fail)
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("crash reporting unreachable")));
        // Dropping the error still counts as success, and the log lines stay for the next error
        // that is recorded.
        if (!_enabled)
            return Task<void>::done();
        EventsLog::instance().write(QStringLiteral("crash"), {{QStringLiteral("error"), error},
                                                              {QStringLiteral("stack_trace"), stackTrace},
                                                              {QStringLiteral("framework_error"), frameworkError},
                                                              {QStringLiteral("fatal"), fatal},
                                                              {QStringLiteral("logs"), QJsonArray::fromStringList(_logs)}});
        _logs.clear();
        return Task<void>::done();
    }

private:
    bool _fail;
    bool _enabled = true;
    bool _previousCrashed = false;
    QStringList _logs;
};

const bool registered = SimulatedPlatform::registerInstaller("crash", [](SimulatedPlatform& p, Host& host) {
    host.provide<CrashReportingPlatform>(p.keep(std::make_unique<SimCrashReporting>(p.options(), host.dataDir)));
});

} // namespace

} // namespace zenvoro::host
