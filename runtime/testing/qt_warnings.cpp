#include "runtime/testing/qt_warnings.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <utility>

namespace zenvoro::testing {

namespace {
struct Allowance {
    const char* name;
    const char* pattern; // the whole message, trimmed
};

// Each names the library that prints it and why it says nothing about our code.
const Allowance kAllowances[] = {
    // Qt WebEngine 6.4 declares some of its own classes (QWebEngineLoadingInfo,
    // QWebEngineCertificateError ...) as QML types in a way the QML engine
    // of the same release complains about, when its plugin is loaded for the
    // live page: its registration, not our use.
    {"Qt WebEngine 6.4's own type registration",
     R"(QWebEngine[A-Za-z]+ is neither a QObject, nor default- and copy-constructible(, nor uncreatable)?\. You should not use it as a QML type\.)"},
    // Qt WebEngine's Chromium finds no GPU backend offscreen and without a
    // GPU (as asked: --disable-gpu) and draws in software.
    {"Qt WebEngine without a GPU", R"(No suitable graphics backend found)"},
    // Qt's font database, asked for Devanagari (11) or Bengali (12) text in
    // the app's font Montserrat, which has neither script (the language list
    // names Hindi and Bengali in their own letters), says so before it takes
    // the phone's Noto font for the script, which draws them. Avoiding it
    // would mean another first family than the app's for those texts.
    {"Montserrat without Devanagari and Bengali", R"(OpenType support missing for "Montserrat", script 1[12])"},
};

thread_local bool t_handling = false;
// The innermost watch gets the warnings; the outermost one installed the
// handler and keeps the one before it, which still prints every line.
WarningWatch* g_current = nullptr;
QtMessageHandler g_previous = nullptr;
QMutex g_currentMutex;
} // namespace

QString warningAllowance(const QString& message)
{
    static const QList<std::pair<QString, QRegularExpression>> allowances = [] {
        QList<std::pair<QString, QRegularExpression>> out;
        for (const Allowance& a : kAllowances)
            out.append({QString::fromLatin1(a.name),
                        QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(a.pattern)))});
        return out;
    }();
    const QString trimmed = message.trimmed();
    for (const auto& [name, pattern] : allowances)
        if (pattern.match(trimmed).hasMatch())
            return name;
    return {};
}

QStringList unexpectedWarnings(const QList<QJsonObject>& events)
{
    QStringList out;
    for (const QJsonObject& e : events) {
        if (e.value(QStringLiteral("type")).toString() != QLatin1String("qt_warning"))
            continue;
        const QString message = e.value(QStringLiteral("message")).toString();
        if (warningAllowance(message).isEmpty())
            out << message;
    }
    return out;
}

QString describeWarnings(const QStringList& warnings)
{
    return QStringLiteral("%1 warning(s):\n  ").arg(warnings.size()) + warnings.join(QStringLiteral("\n  "));
}

WarningWatch::WarningWatch(bool failTests) : _failTests(failTests)
{
    QMutexLocker lock(&g_currentMutex);
    _outer = g_current;
    g_current = this;
    if (!_outer)
        g_previous = qInstallMessageHandler(&WarningWatch::handle);
}

WarningWatch::~WarningWatch()
{
    QMutexLocker lock(&g_currentMutex);
    if (!_outer)
        qInstallMessageHandler(g_previous);
    g_current = _outer;
}

QStringList WarningWatch::unexpected() const
{
    QMutexLocker lock(&_mutex);
    return _unexpected;
}

void WarningWatch::record(const QString& message)
{
    {
        QMutexLocker lock(&_mutex);
        _unexpected << message;
    }
    // A failure is written by the test's own thread, inside a test function.
    const bool onTestThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (_failTests && onTestThread && QTest::currentTestFunction())
        QTest::qFail(qPrintable(QStringLiteral("Qt warning: ") + message), __FILE__, __LINE__);
}

void WarningWatch::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    WarningWatch* watch = nullptr;
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&g_currentMutex);
        watch = g_current;
        previous = g_previous;
    }
    if (previous)
        previous(type, context, message);
    // The failure's own log line comes through here again.
    if (!watch || t_handling || (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg))
        return;
    if (!warningAllowance(message).isEmpty())
        return;
    t_handling = true;
    watch->record(message);
    t_handling = false;
}

} // namespace zenvoro::testing
