#pragma once
// Every warning of Qt and of the views fails a check (a host run, a view
// test), with or without a file path, unless one of the few allowances below
// covers it: lines that a library prints on this machine whatever the app
// does.
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zenvoro::testing {

// The allowance that covers a warning's message (its name, for messages), or
// an empty string when none does.
QString warningAllowance(const QString& message);
// The messages of an events file's `qt_warning` lines that no allowance covers.
QStringList unexpectedWarnings(const QList<QJsonObject>& events);
// One line per warning for a failure message.
QString describeWarnings(const QStringList& warnings);

// While it lives, every warning of this process that no allowance covers is
// kept and fails the test function that runs at that moment (through
// QTest's own logging, so the line is printed too). `failTests` false only
// keeps them: for a check of the check.
class WarningWatch {
public:
    explicit WarningWatch(bool failTests = true);
    ~WarningWatch();
    WarningWatch(const WarningWatch&) = delete;
    WarningWatch& operator=(const WarningWatch&) = delete;

    QStringList unexpected() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void record(const QString& message);

    bool _failTests;
    WarningWatch* _outer = nullptr;
    mutable QMutex _mutex;
    QStringList _unexpected;
};

} // namespace zenvoro::testing
