#pragma once
// The one place where every error that nothing else caught ends: exceptions
// that escape a Qt event handler (the host's application object hands them
// over through handleUncaught), std::terminate, QML errors and warnings of a
// watched engine, and errors the app reports itself (a view that cannot be
// built). Each becomes a Report; duplicates within the option set's window and
// reports the filter rejects are dropped; the rest go, silently, to every
// handler of the option set, started in order and each bounded by the
// handler time-out.
#include "lib/app/catcher/catcher_options.h"
#include "runtime/task.h"

#include <QHash>
#include <QObject>
#include <QQmlError>
#include <exception>
#include <functional>

class QQmlEngine;

namespace zenvoro {

class Catcher : public QObject {
    Q_OBJECT
public:
    using StartFunction = std::function<void()>;

    // Picks the option set of the build, routes uncaught errors to the
    // catcher, runs the start function (the app's first frame), then collects
    // the device and application parameters for later reports. A second call
    // replaces the first catcher.
    // With an engine, its QML errors are routed to the catcher before the
    // start function runs.
    static Catcher& install(CatcherOptions debugOptions, CatcherOptions releaseOptions, StartFunction start,
                            bool releaseBuild, QQmlEngine* engine = nullptr);
    // The installed catcher, or nullptr.
    static Catcher* instance();
    // Tests: removes the catcher and restores the previous terminate handler.
    static void uninstallForTests();

    // For the host's application object: an exception escaped an event
    // handler (a timer callback, a queued call, an input event). Never throws.
    static void handleUncaught(std::exception_ptr error) noexcept;

    // Reports QML errors and warnings of this engine.
    void watchEngine(QQmlEngine* engine);

    // The task ends when every handler has answered or was abandoned.
    Task<void> reportError(const QString& error, const QString& stackTrace = {},
                           std::optional<FrameworkErrorDetails> details = {});
    Task<void> reportException(std::exception_ptr error, const QString& stackTrace = {});
    Task<void> reportQmlError(const QQmlError& error);

    // A QML error thrown by view code (a JavaScript error in a binding or
    // handler) is an error while building the view; other QML warnings are
    // framework diagnostics without that context.
    static FrameworkErrorDetails qmlErrorDetails(const QQmlError& error);

    const CatcherOptions& options() const { return _options; }
    bool isReleaseBuild() const { return _releaseBuild; }
    const QMap<QString, QString>& deviceParameters() const { return _deviceParameters; }
    const QMap<QString, QString>& applicationParameters() const { return _applicationParameters; }
    // Finishes when the parameters have been collected (tests).
    Task<void> parametersCollected() const { return _collecting; }

private:
    Catcher(CatcherOptions options, bool releaseBuild);
    ~Catcher() override;

    Task<void> _collectParameters();
    static Task<bool> _runHandler(std::shared_ptr<ReportHandler> handler, std::shared_ptr<const Report> report);

    CatcherOptions _options;
    bool _releaseBuild;
    QMap<QString, QString> _deviceParameters;
    QMap<QString, QString> _applicationParameters;
    // Error text -> monotonic time it was last handed to the handlers.
    QHash<QString, qint64> _lastHandledAt;
    Task<void> _collecting = Task<void>::done();
};

} // namespace zenvoro
