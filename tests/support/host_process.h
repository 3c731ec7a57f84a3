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
#include <QTest>

#include "runtime/testing/qt_warnings.h"

namespace zenvoro::testing {

// The host binary sits at the top of the build tree, above the test binaries.
QString builtBinary(const QString& name = QStringLiteral("zenvoro"));

QList<QJsonObject> readEventsFile(const QString& path);

struct HostRun {
    int exitCode = -1;
    bool crashed = false;
    QList<QJsonObject> events;
    QJsonObject state;
    QByteArray output;
    // The warnings of Qt and of the views that no allowance covers.
    QStringList warnings;

    QList<QJsonObject> ofType(const QString& type, const QString& name = {}) const;
    // With --set items=NAME,...: where the shown item of that name lay on the
    // window at the end (empty: not shown), and the window's width.
    QRectF item(const QString& name) const;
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
// its warnings are kept, not checked (runHost checks them).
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

inline HostRun runHost(const QString& binary, const QString& workDir, const QStringList& extraArgs, int timeoutMs = 60000,
                       const QStringList& extraEnv = {}, bool serveEventLoop = false)
{
    HostRun run = runHostUnchecked(binary, workDir, extraArgs, timeoutMs, extraEnv, serveEventLoop);
    failOnWarnings(run.warnings, __FILE__, __LINE__);
    return run;
}

} // namespace zenvoro::testing
