#pragma once
// Runs the built desktop host (or watch) as a person or a tour would, and
// reads back its events file and state dump.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "runtime/testing/qt_warnings.h"

namespace zenvoro::testing {

// The host binary sits at the top of the build tree, above the test binaries.
QString builtBinary(const QString& name = QStringLiteral("zenvoro"));

QList<QJsonObject> readEventsFile(const QString& path);

// A watch session socket name that no other host run of any suite uses.
QString ownWatchSocket();

struct HostRun {
    int exitCode = -1;
    bool crashed = false;
    bool timedOut = false; // still running when the test stopped waiting: killed
    // How long the run took, from its start to its end, in ms.
    qint64 elapsedMs = 0;
    // The --exit-after cap its arguments gave (-1: none), and whether the run
    // lasted that long: it ended at the cap, not on what it waited for.
    qint64 exitAfterMs = -1;
    bool reachedCap() const { return exitAfterMs >= 0 && !timedOut && elapsedMs >= exitAfterMs; }
    QList<QJsonObject> events;
    QJsonObject state;
    QByteArray output;
    // The warnings of Qt and of the views that no allowance covers.
    QStringList warnings;
    // The --exit-on conditions that no events line met: the run ended at
    // its --exit-after cap instead of on what it waited for.
    QStringList missedExits;

    // It ended by itself, with exit code 0.
    bool ok() const { return !crashed && exitCode == 0; }
    // For a check's message: how the run ended and the end of its output
    // (where a failure shows), short enough that the message is not cut.
    QByteArray failure() const;
    // The most of the output failure() shows.
    static constexpr qsizetype kFailureOutputBytes = 700;
    // How much longer than its --exit-after cap a run is waited for: the
    // host's start-up and its end on a loaded machine.
    static constexpr int kPastCapMs = 30000;

    QList<QJsonObject> ofType(const QString& type, const QString& name = {}) const;
    // With --set items=NAME,...: where the shown item of that name lay on the
    // window at the end (empty: not shown), and the window's width.
    QRectF item(const QString& name) const;
    // With --set items=NAME,...: whether the shown text of that name is cut.
    bool truncated(const QString& name) const;
    double windowWidth() const;
};

// The rows of a check made in each right-to-left language (column "language").
inline void rightToLeftLanguageRows()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("ar") << QStringLiteral("ar");
    QTest::newRow("fa") << QStringLiteral("fa");
}

// Runs `binary` offscreen with a data dir and events file under `workDir`;
// its warnings are kept, not checked (runHost checks them). A run of the host
// serves the watch session on a socket name of its own, unless the arguments
// name one: runs of several suites at once never meet on the default name.
// One that has not ended `timeoutMs` after its start is killed; a run given
// --exit-after is waited for well past that cap (its start-up comes before
// the cap's count begins), so it ends by itself at the cap and shows how it
// ended, instead of being killed at the very moment it would end.
HostRun runHostUnchecked(const QString& binary, const QString& workDir, const QStringList& extraArgs, int timeoutMs = 60000,
                         const QStringList& extraEnv = {}, bool serveEventLoop = false);

// A run fails the test function that made it on any warning of Qt or of the
// views (a binding loop, a failed load, a refused request), with a file path
// or without, that no allowance covers.
inline void failOnWarnings(const QStringList& warnings, const char* file, int line)
{
    if (!warnings.isEmpty() && QTest::currentTestFunction())
        QTest::qFail(qPrintable(QStringLiteral("the host run printed ") + describeWarnings(warnings)), file, line);
}

// A run that was to end on an awaited events line fails the test function
// when that line never came.
inline void failOnMissedExits(const QStringList& missed, const char* file, int line)
{
    if (!missed.isEmpty() && QTest::currentTestFunction())
        QTest::qFail(qPrintable(QStringLiteral("the host run ended at its cap without the awaited line ") + missed.join(QStringLiteral("; "))),
                     file, line);
}

inline HostRun runHost(const QString& binary, const QString& workDir, const QStringList& extraArgs, int timeoutMs = 60000,
                       const QStringList& extraEnv = {}, bool serveEventLoop = false)
{
    HostRun run = runHostUnchecked(binary, workDir, extraArgs, timeoutMs, extraEnv, serveEventLoop);
    failOnWarnings(run.warnings, __FILE__, __LINE__);
    failOnMissedExits(run.missedExits, __FILE__, __LINE__);
    return run;
}

// "--set NAME=VALUE" for each of `values`.
inline QStringList sets(const QStringList& values)
{
    QStringList out;
    for (const QString& v : values)
        out << QStringLiteral("--set") << v;
    return out;
}

// One test case's use of the built host: the binary and a work dir of its
// own (data dir, events file, state dump), gone with the case.
struct HostCase {
    QString binary = builtBinary();
    QTemporaryDir dir;

    QString path() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }
    // A run on this case's data dir (later runs are later starts).
    HostRun run(const QStringList& args, int timeoutMs = 60000, const QStringList& env = {}, bool serveEventLoop = false) const
    {
        return runHost(binary, dir.path(), args, timeoutMs, env, serveEventLoop);
    }
};

} // namespace zenvoro::testing

// The host suites depend on the host program: a missing one is a broken
// build, and fails the test function. ZENVORO_HOST_CASE(name) declares
// `name`, a HostCase, after that check.
#define ZENVORO_REQUIRE_HOST() QVERIFY2(!zenvoro::testing::builtBinary().isEmpty(), "the host program zenvoro is not built")
#define ZENVORO_HOST_CASE(name)                                                                                                  \
    ZENVORO_REQUIRE_HOST();                                                                                                      \
    const zenvoro::testing::HostCase name
