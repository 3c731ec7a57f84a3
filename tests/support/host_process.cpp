/*
 * Starts a built program as a child process, waits for it within a bound, and gathers what it left
 * behind into a HostRun: exit status, merged output, events file and state dump. runHostUnchecked
 * does the launching and the gathering, and reads the files only after the process has ended or
 * been killed. The HostRun methods then answer from that gathered data alone and never touch the
 * process. Missing files or JSON keys give empty results instead of errors, so a check has to tell
 * "absent" from "zero" itself.
 */
#include "tests/support/host_process.h"

#include "host/events_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <limits>

namespace zenvoro::testing {

// Looks in the directory of the running test binary and then in up to three of its parents. From
// build/tests/support it tries that directory, build/tests, build and the directory above build,
// and the first match wins. An empty string means not found, which is what ZENVORO_REQUIRE_HOST
// tests for.
QString builtBinary(const QString& name)
{
    QDir d(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 4; ++i) {
        const QString candidate = d.filePath(name);
        // isFile() is needed as well, since a directory of that name also counts as executable
        // when it can be entered.
        if (QFileInfo(candidate).isExecutable() && QFileInfo(candidate).isFile())
            return candidate;
        if (!d.cdUp())
            break;
    }
    return {};
}

// Expects one JSON object per line. A file that can't be opened gives an empty list, and blank
// lines are skipped, but a line that doesn't parse still adds an empty object, so the list's size
// counts it.
QList<QJsonObject> readEventsFile(const QString& path)
{
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

// The dump holds the rectangle as [x, y, width, height]. A name missing at any level reads as an
// empty object or array, so the size test alone covers both a missing item and a malformed one.
QRectF HostRun::item(const QString& name) const
{
    const QJsonArray r = state.value(QStringLiteral("items")).toObject().value(name).toObject().value(QStringLiteral("rect")).toArray();
    return r.size() == 4 ? QRectF(r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble()) : QRectF();
}

bool HostRun::truncated(const QString& name) const
{
    return state.value(QStringLiteral("items")).toObject().value(name).toObject().value(QStringLiteral("truncated")).toBool();
}

// The "window" entry is an array whose first element is the width. Without that entry the result
// is 0, as reading past the end of a QJsonArray gives an undefined value.
double HostRun::windowWidth() const
{
    return state.value(QStringLiteral("items")).toObject().value(QStringLiteral("window")).toArray().at(0).toDouble();
}

// An empty `name` matches lines of any name. The result keeps the order of the events file.
QList<QJsonObject> HostRun::ofType(const QString& type, const QString& name) const
{
    QList<QJsonObject> r;
    for (const QJsonObject& e : events)
        if (e.value(QStringLiteral("type")).toString() == type &&
            (name.isEmpty() || e.value(QStringLiteral("name")).toString() == name))
            r << e;
    return r;
}

QByteArray HostRun::failure() const
{
    // The timeout is tested first because a killed process can also report a crash exit, and the
    // kill is the real reason the run ended.
    QByteArray out = timedOut ? QByteArrayLiteral("the run did not end in time and was killed")
                     // A process ended by a signal has that signal as its code.
                     : crashed ? QByteArrayLiteral("the run crashed on signal ") + QByteArray::number(exitCode)
                               : QByteArrayLiteral("the run ended with exit code ") + QByteArray::number(exitCode);
    out += QByteArrayLiteral(" after ") + QByteArray::number(elapsedMs) + QByteArrayLiteral(" ms");
    if (reachedCap())
        out += QByteArrayLiteral(", at its --exit-after cap of ") + QByteArray::number(exitAfterMs) + QByteArrayLiteral(" ms");
    if (output.size() > kFailureOutputBytes) {
        // Whole characters: a cut inside one would print as garbage.
        qsizetype from = output.size() - kFailureOutputBytes;
        // In UTF-8 the bytes after a character's first have the form 10xxxxxx, which is what the
        // mask tests. With 1000 bytes of output the cut falls at 300; if byte 300 is 0xA9, the
        // second half of an é, the text starts at 301.
        while (from < output.size() && (quint8(output[from]) & 0xC0) == 0x80)
            ++from;
        out += QByteArrayLiteral("; the last of its ") + QByteArray::number(output.size()) + QByteArrayLiteral(" bytes of output:\n...") +
               output.mid(from);
    } else {
        out += QByteArrayLiteral("; its output:\n") + output;
    }
    return out;
}

namespace {
// Whether the arguments name the host's watch session socket.
bool namesWatchSocket(const QStringList& args)
{
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--set") && args[i + 1].startsWith(QLatin1String("watch_socket=")))
            return true;
    return false;
}

// The --exit-after cap the arguments give the host (the last one given), or
// -1: none that is a whole number.
qint64 exitAfterCap(const QStringList& args)
{
    qint64 cap = -1;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != QLatin1String("--exit-after"))
            continue;
        bool ok = false;
        const qint64 ms = args[i + 1].toLongLong(&ok);
        // A later unusable value cancels an earlier good one: "--exit-after 5000 --exit-after x"
        // gives -1. `ok` has to be tested because a failed conversion returns 0, which would
        // otherwise pass for a cap of 0 ms.
        cap = ok && ms >= 0 ? ms : -1;
    }
    return cap;
}

} // namespace

QString ownWatchSocket()
{
    // This process's id and a count: short, since the socket's path has a
    // small limit.
    static std::atomic<int> count{0};
    // The process id separates suites running at the same time, and the counter separates runs
    // within one suite: process 4321 gets zt-4321-1, then zt-4321-2. The counter is atomic so that
    // runs started from several threads still differ.
    return QStringLiteral("zt-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

// Runs `binary` offscreen with a data dir and events file under `workDir`.
HostRun runHostUnchecked(const QString& binary, const QString& workDir, const QStringList& extraArgs, int timeoutMs,
                         const QStringList& extraEnv, bool serveEventLoop)
{
    HostRun run;
    // Read before the wait is fixed, since the cap can lengthen it: with a timeout of 60000, a cap
    // of 50000 raises the wait to 80000, while a cap of 10000 would need only 40000 and leaves it
    // at 60000. The upper limit in the test keeps the sum within an int.
    run.exitAfterMs = exitAfterCap(extraArgs);
    // A cap the host reaches is waited for past it; one beyond any wait (the
    // end of time) leaves the test's own bound.
    if (run.exitAfterMs >= 0 && run.exitAfterMs <= std::numeric_limits<int>::max() - HostRun::kPastCapMs)
        timeoutMs = std::max(timeoutMs, int(run.exitAfterMs) + HostRun::kPastCapMs);
    const QString events = workDir + QStringLiteral("/events.jsonl");
    const QString state = workDir + QStringLiteral("/state.json");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Applied last, so a caller can override the two Qt settings above. Each entry is split at its
    // first '=' only: "A=b=c" sets A to "b=c".
    for (const QString& kv : extraEnv)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    // Puts standard error into the same stream as standard output; without it the readAll() below
    // would miss whatever the program printed as errors.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("--offscreen"), QStringLiteral("--data-dir"), workDir + QStringLiteral("/data"),
                     QStringLiteral("--events"), events, QStringLiteral("--dump-state"), state};
    // Only the host itself gets a socket name. Another binary, told apart by its file name, is
    // started without the setting.
    if (QFileInfo(binary).fileName() == QLatin1String("zenvoro") && !namesWatchSocket(extraArgs))
        args << QStringLiteral("--set") << QStringLiteral("watch_socket=") + ownWatchSocket();
    args << extraArgs;
    QElapsedTimer clock;
    clock.start();
    p.start(binary, args);
    if (serveEventLoop) {
        // Keeps this process's event loop running (a loopback server the host
        // talks to) while the host runs.
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // A process that has already stopped will not emit finished again, so entering the loop
        // then would sit out the whole timeout.
        if (p.state() != QProcess::NotRunning)
            loop.exec();
    }
    // waitForFinished() also returns false when the process has already ended, as it may have
    // inside the event loop above. The state test keeps such a run from being marked as timed out.
    if (!p.waitForFinished(timeoutMs) && p.state() != QProcess::NotRunning) {
        run.timedOut = true;
        p.kill();
        // kill() only asks for the end. Waiting here makes the exit status and the remaining
        // output final before they are read.
        p.waitForFinished();
    }
    run.elapsedMs = clock.elapsed();
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.exitCode = p.exitCode();
    run.output = p.readAll();
    run.events = readEventsFile(events);
    QFile f(state);
    if (f.open(QIODevice::ReadOnly))
        run.state = QJsonDocument::fromJson(f.readAll()).object();
    run.warnings = unexpectedWarnings(run.events);
    // Checks each --exit-on condition against all the gathered events, whichever way the run
    // ended, so a crashed or killed run lists its unmet conditions too.
    for (qsizetype i = 0; i + 1 < extraArgs.size(); ++i) {
        if (extraArgs[i] != QLatin1String("--exit-on"))
            continue;
        const QString& condition = extraArgs[i + 1];
        if (std::none_of(run.events.cbegin(), run.events.cend(),
                         [&condition](const QJsonObject& line) { return host::EventsLog::matches(line, condition); }))
            run.missedExits << condition;
    }
    return run;
}

} // namespace zenvoro::testing
