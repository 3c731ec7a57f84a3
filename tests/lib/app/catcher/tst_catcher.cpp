/*
 * Feeds errors into the process-wide `Catcher` and checks which handlers hear of them, when, and
 * what they leave behind. Each test builds a fixture first and installs a catcher after it,
 * because the fixture supplies the clock, the recording crash service and the store that the
 * reports end up in. Errors come in four ways: a direct `reportError`, a failed detached task, a
 * QML engine warning, and an exception nobody caught. Time moves only when a test advances the
 * fixture's clock, so the duplicate window and the handler timeout are checked to the millisecond.
 * The last test runs in a forked child, since its error ends the process.
 */
#include "lib/app/catcher/app_catcher_options.h"
#include "lib/app/catcher/catcher.h"
#include "lib/app/catcher/crashlytics_handler.h"
#include "lib/app/catcher/rating_crash_signal_handler.h"
#include "lib/managers/rating_manager.h"
#include "runtime/testing/test_support.h"
#include "tests/support/startup_fixture.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// A handler that notes each report; answers true, false, or never.
class NoteHandler : public ReportHandler {
public:
    // Never hands out a task that stays pending, which is how a test reaches the catcher's
    // timeout; No is an answer in time that says the report was not delivered.
    enum class Answer { Yes, No, Never };
    // `order` is not owned and may be null. Handlers that share one list show the order in which
    // they were started, so the list has to outlive them.
    NoteHandler(QString name, QStringList* order = nullptr, Answer answer = Answer::Yes)
        : _name(std::move(name)), _order(order), _answer(answer)
    {
    }
    QString name() const override { return _name; }
    Task<bool> handle(const Report& report) override
    {
        // The notes are taken before the answer is chosen, so a handler that says no or never
        // answers still shows that it was called.
        reports << report.error;
        traces << report.stackTrace;
        if (_order)
            *_order << _name;
        switch (_answer) {
        case Answer::Yes: return Task<bool>::fromValue(true);
        case Answer::No: return Task<bool>::fromValue(false);
        case Answer::Never: return _never.task();
        }
        // The cases above return for all three values; this line only gives the function a result
        // on the path after the switch.
        return Task<bool>::fromValue(true);
    }
    // A late answer of a handler that was to answer never: the test ends
    // with nothing left waiting.
    void answerLate() { _never.complete(false); }
    QStringList reports;
    QStringList traces;

private:
    QString _name;
    QStringList* _order;
    Answer _answer;
    // Held as a member so that the pending task can still be completed by `answerLate` after
    // `handle` has returned.
    Completer<bool> _never;
};

// Only the handlers are replaced. The duplicate window, the handler timeout and the filter stay
// those of the app's development set, so the tests below measure the app's real limits.
CatcherOptions optionsWith(std::vector<std::shared_ptr<ReportHandler>> handlers)
{
    CatcherOptions o = AppCatcherOptions::catcherDebugOptions();
    o.handlers = std::move(handlers);
    return o;
}

// The catcher over the app's own option sets, with the store open.
struct CatcherFixture : StartupFixture {
    // The release set is the default because it is the one with the crash reporting handler, which
    // fills `crash.crashes`. The store is opened before the install, so it is ready when the first
    // report has a cool-down to record.
    explicit CatcherFixture(bool release = true)
    {
        openStore();
        Catcher::install(AppCatcherOptions::catcherDebugOptions(), AppCatcherOptions::catcherReleaseOptions(), {}, release);
    }
    // Valid only while a catcher is installed: the pointer is dereferenced without a check.
    Catcher& catcher() { return *Catcher::instance(); }
    bool coolDownStored() const { return CacheHelper::instance().read(QStringLiteral("lastCrashAt")).isValid(); }
};

// The context starts with "building ", the prefix that marks an error as one of building a view.
// Tests that expect the cool-down depend on it, so keep it when changing the text.
FrameworkErrorDetails buildError(const QString& text)
{
    return FrameworkErrorDetails{text, QStringLiteral("building CompassPage"), QStringLiteral("app views"),
                                 QStringLiteral("qrc:/ui/pages/CompassPage.qml:12")};
}

} // namespace

class TestCatcher : public QObject {
    Q_OBJECT
private slots:
    // The rows compare whole lists, so the order of the handlers counts as well as their presence.
    // The two sets differ by the crash reporting handler alone.
    void optionSetOfTheBuild_data()
    {
        QTest::addColumn<bool>("release");
        QTest::addColumn<QStringList>("handlers");
        QTest::newRow("product build") << true
                                       << QStringList{"CrashlyticsHandler", "ConsoleHandler", "RatingCrashSignalHandler"};
        QTest::newRow("development build") << false << QStringList{"ConsoleHandler", "RatingCrashSignalHandler"};
    }
    void optionSetOfTheBuild()
    {
        QFETCH(bool, release);
        QFETCH(QStringList, handlers);
        StartupFixture f;
        bool started = false;
        // Both sets are passed in and `release` picks one. The check that follows needs the start
        // function to have run by the time `install` returns.
        Catcher& c = Catcher::install(AppCatcherOptions::catcherDebugOptions(), AppCatcherOptions::catcherReleaseOptions(),
                                      [&] { started = true; }, release);
        QVERIFY(started);
        QStringList names;
        for (const auto& h : c.options().handlers)
            names << h->name();
        QCOMPARE(names, handlers);
        QCOMPARE(c.options().handlerTimeoutMs, 5000);
        QCOMPARE(c.options().duplicateWindowMs, 3000);
        QVERIFY(c.options().reportMode == ReportMode::Silent);
        // Parameters are collected after the start function, for later reports.
        QVERIFY(c.parametersCollected().isDone());
        QCOMPARE(c.applicationParameters().value(QStringLiteral("version")), QStringLiteral("3.4.0"));
        QCOMPARE(c.deviceParameters().value(QStringLiteral("model")), QStringLiteral("iPhone14,5"));
    }

    // The rows come in pairs. The last two name the same classes as the first two but lack the
    // part about being disposed, so a filter that matched on the class name alone would fail them.
    void knownHarmlessErrorsReachNoHandler_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("kept");
        QTest::newRow("web view used after dispose")
            << "Exception: InAppWebViewController was used after being disposed. (while opening the stream)" << false;
        QTest::newRow("camera preview after dispose")
            << "CameraException: buildPreview() was called on a disposed CameraController" << false;
        QTest::newRow("other web view error") << "InAppWebViewController failed to load" << true;
        QTest::newRow("other camera error") << "buildPreview() failed on CameraController" << true;
    }
    void knownHarmlessErrorsReachNoHandler()
    {
        QFETCH(QString, error);
        QFETCH(bool, kept);
        CatcherFixture f;
        LogCapture logs;
        auto t = f.catcher().reportError(error, {}, buildError(error));
        // The handlers of this set answer at once, so the report is finished without the clock
        // moving.
        QVERIFY(t.isDone());
        // `kept` decides all the results together: a dropped error must leave no crash record, no
        // console text and no cool-down, while a kept one must leave all of them.
        QCOMPARE(f.crash.crashes.size(), size_t(kept ? 1 : 0));
        QCOMPARE(logs.contains(QStringLiteral("CATCHER LOG")), kept); // console handler
        QCOMPARE(f.coolDownStored(), kept);
        QCOMPARE(RatingCrashSignalHandler::crashCoolDownOn(), kept);
    }

    void sameErrorWithinTheWindowIsReportedOnce()
    {
        StartupFixture f;
        auto h = std::make_shared<NoteHandler>(QStringLiteral("note"));
        // The same options are given for both builds, so the release flag has no influence on this
        // test.
        Catcher& c = Catcher::install(optionsWith({h}), optionsWith({h}), {}, false);
        (void)c.reportError(QStringLiteral("boom"));
        f.clock.clock.advance(2999);
        (void)c.reportError(QStringLiteral("boom"));
        (void)c.reportError(QStringLiteral("other")); // a different error is not held back
        QCOMPARE(h->reports, (QStringList{"boom", "other"}));
        f.clock.clock.advance(1); // 3000 ms after the first: reported again
        (void)c.reportError(QStringLiteral("boom"));
        // The dropped report at 2999 ms did not restart the window. Had it done so, the one at
        // 3000 ms would have come 1 ms into a new window and been dropped too.
        QCOMPARE(h->reports, (QStringList{"boom", "other", "boom"}));
        // the window runs from the last handled report
        f.clock.clock.advance(2999);
        (void)c.reportError(QStringLiteral("boom"));
        // This report comes at 5999 ms, 2999 ms after the one handled at 3000 ms, and is dropped.
        // Counted from the first report at 0 ms it would be outside the window and the count would
        // be 3.
        QCOMPARE(h->reports.count(QStringLiteral("boom")), 2);
    }

    // A failed fire-and-forget task is no longer only a console line: it is
    // a non-fatal report with the trace of where it was started. Cancelled
    // ones are not errors.
    void failedFireAndForgetTaskIsReportedWithItsTrace()
    {
        StartupFixture f;
        auto h = std::make_shared<NoteHandler>(QStringLiteral("note"));
        Catcher::install(optionsWith({h}), optionsWith({h}), {}, false);
        Completer<void> upload;
        Completer<void> cancelled;
        // The tasks are detached while still pending and fail afterwards, so the trace has to be
        // taken here, at the start, and kept until the failure.
        detach(upload.task(), QStringLiteral("[Test] upload"));
        detach(cancelled.task(), QStringLiteral("[Test] cancelled"));
        upload.completeError(std::make_exception_ptr(std::runtime_error("upload refused")));
        cancelled.completeError(std::make_exception_ptr(TaskCancelled()));
        // Comparing the whole list also proves that the cancelled task left no report.
        QCOMPARE(h->reports, QStringList{QStringLiteral("upload refused")});
        const QString trace = h->traces.first();
        QVERIFY2(trace.startsWith(QStringLiteral("fire-and-forget task [Test] upload\nstarted at:\n#0 ")), qPrintable(trace));
        // A frame shows either the function's name or a bare address, depending on whether its
        // symbol can be resolved, so both forms pass.
        QVERIFY2(trace.contains(QStringLiteral("failedFireAndForgetTaskIsReportedWithItsTrace")) || trace.contains(QStringLiteral("0x")),
                 qPrintable(trace));
        // Without a catcher the failure is only logged.
        Catcher::uninstallForTests();
        Completer<void> later;
        detach(later.task(), QStringLiteral("[Test] later"));
        later.completeError(std::make_exception_ptr(std::runtime_error("nobody listens")));
        // The test still holds the handler after the catcher is gone, so its count can be read: it
        // stays at the one report from before.
        QCOMPARE(h->reports.size(), 1);
    }

    void filteredReportOpensNoWindow()
    {
        StartupFixture f;
        auto h = std::make_shared<NoteHandler>(QStringLiteral("note"));
        CatcherOptions o = optionsWith({h});
        bool keep = false;
        // `keep` is captured by reference, so changing it after the install changes the answer of
        // the filter already in use.
        o.filterFunction = [&keep](const Report&) { return keep; };
        Catcher& c = Catcher::install(o, o, {}, false);
        (void)c.reportError(QStringLiteral("boom"));
        keep = true;
        (void)c.reportError(QStringLiteral("boom"));
        // The clock stands still between the two reports. If the filtered one had opened the 3000
        // ms window, the second would have been dropped as a duplicate and the list would be
        // empty.
        QCOMPARE(h->reports, QStringList{"boom"});
    }

    void handlersStartInOrderAndASlowOneIsAbandonedAfter5000ms()
    {
        StartupFixture f;
        LogCapture logs;
        QStringList order;
        auto slow = std::make_shared<NoteHandler>(QStringLiteral("slow"), &order, NoteHandler::Answer::Never);
        auto failing = std::make_shared<NoteHandler>(QStringLiteral("failing"), &order, NoteHandler::Answer::No);
        auto fine = std::make_shared<NoteHandler>(QStringLiteral("fine"), &order);
        // The slow handler comes first on purpose: if each handler waited for the one before it,
        // the other two would not be in `order` yet when it is checked.
        Catcher& c = Catcher::install(optionsWith({slow, failing, fine}), optionsWith({slow, failing, fine}), {}, false);
        auto t = c.reportError(QStringLiteral("boom"));
        // All three run side by side: the slow one holds up nobody.
        QCOMPARE(order, (QStringList{"slow", "failing", "fine"}));
        f.clock.clock.advance(4999);
        // The other two have answered by now, so the slow handler alone keeps the report open at
        // 4999 ms; one more millisecond reaches the limit.
        QVERIFY(!t.isDone());
        f.clock.clock.advance(1);
        // A timeout and a refusal are logged, not passed on: the caller's task still ends without
        // an error.
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(logs.contains(QStringLiteral("slow did not answer within 5000 ms")));
        QVERIFY(logs.contains(QStringLiteral("failing failed to report")));
        slow->answerLate();
    }

    void unreachableCrashReportingAnswersFalseAndTheOthersStillRun()
    {
        CatcherFixture f;
        f.crash.unreachable = true;
        LogCapture logs;
        const Report report{QStringLiteral("boom"), {}, {}, {}, {}, {}, buildError(QStringLiteral("boom")), {}};
        // Called without a catcher first, to show that the handler itself turns the failed call
        // into a false answer instead of an error. The second half then sends the same failure
        // through the catcher.
        CrashlyticsHandler direct;
        auto answer = direct.handle(report);
        QVERIFY(answer.isDone() && !answer.hasError());
        QCOMPARE(answer.result(), false);
        QVERIFY(logs.noted(QStringLiteral("Failed to send crashlytics report: ")));

        auto t = f.catcher().reportError(QStringLiteral("boom"), {}, buildError(QStringLiteral("boom")));
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(logs.contains(QStringLiteral("CrashlyticsHandler failed to report")));
        QVERIFY(logs.contains(QStringLiteral("[Catcher] boom"))); // console handler
        QVERIFY(f.coolDownStored());                                // cool-down handler
    }

    void viewBuildErrorStartsTheCoolDownButATimerErrorDoesNot()
    {
        {
            // Each half has its own scope, so the first fixture is gone before the second is built
            // and its crash and cool-down cannot leak into the checks of the timer error.
            CatcherFixture f;
            (void)f.catcher().reportError(QStringLiteral("Null check operator"), QStringLiteral("#0 build"),
                                          buildError(QStringLiteral("Null check operator")));
            QCOMPARE(f.crash.crashes.size(), size_t(1));
            QVERIFY(f.crash.crashes[0].frameworkError);
            QVERIFY(!f.crash.crashes[0].fatal);
            QVERIFY(f.crash.crashes[0].error.contains(QStringLiteral("building CompassPage")));
            QVERIFY(f.crash.collectionEnabled);
            // `value(0)` yields an empty string when nothing was logged, so the check fails
            // cleanly instead of reading past the end of the list.
            QVERIFY(f.crash.logs.value(0).startsWith(QStringLiteral("||| Device parameters ||| ")));
            QVERIFY(f.crash.logs.value(0).contains(QStringLiteral("||| Application parameters ||| ")));
            QVERIFY(f.crash.logs.value(0).contains(QStringLiteral("version: 3.4.0 ")));
            QVERIFY(RatingManager::instance().crashCooldownActive());
            // The first 19 characters of an ISO date run to the seconds, as in
            // 2024-01-02T03:04:05. Cutting both sides there ignores any fraction or zone suffix.
            QCOMPARE(CacheHelper::instance().read(QStringLiteral("lastCrashAt")).toString().left(19),
                     f.clock.clock.now().toString(Qt::ISODate).left(19));
        }
        {
            CatcherFixture f;
            // What the host hands over when a timer callback throws.
            f.clock.clock.singleShot(nullptr, 10, [] { throw std::runtime_error("timer boom"); });
            try {
                // The callback is due at exactly 10 ms, and its exception travels out through
                // `advance` into the catch below.
                f.clock.clock.advance(10);
                QFAIL("the timer did not throw");
            } catch (...) {
                // Only the exception is handed over, with no framework details. That is why the
                // crash is recorded without the framework flag and no cool-down starts.
                Catcher::handleUncaught(std::current_exception());
            }
            QCOMPARE(f.crash.crashes.size(), size_t(1));
            QVERIFY(f.crash.crashes[0].error.contains(QStringLiteral("timer boom")));
            QVERIFY(!f.crash.crashes[0].frameworkError);
            QVERIFY(!f.coolDownStored());
            QVERIFY(!RatingCrashSignalHandler::crashCoolDownOn());
        }
    }

    void qmlErrorsReachTheCatcher_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<bool>("buildError");
        QTest::newRow("script error in a binding")
            << QByteArray("import QtQml\nQtObject { property int x: missingThing.y }") << true;
        QTest::newRow("type error in a binding")
            << QByteArray("import QtQml\nQtObject { property var o: null; property int x: o.y }") << true;
    }
    void qmlErrorsReachTheCatcher()
    {
        QFETCH(QByteArray, qml);
        QFETCH(bool, buildError);
        CatcherFixture f;
        QQmlEngine engine;
        engine.setOutputWarningsToStandardError(false);
        // The engine has to be watched before `create`, because the bindings are evaluated there
        // and their errors are reported at that moment.
        f.catcher().watchEngine(&engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/ui/pages/Broken.qml")));
        std::unique_ptr<QObject> obj(component.create());
        // A failing binding does not stop the object from being created; the error arrives as an
        // engine warning only.
        QVERIFY(obj);
        QCOMPARE(f.crash.crashes.size(), size_t(1));
        QVERIFY(f.crash.crashes[0].frameworkError);
        QVERIFY(f.crash.crashes[0].stackTrace.contains(QStringLiteral("Broken.qml:2")));
        QCOMPARE(f.coolDownStored(), buildError);
    }

    void qmlDiagnosticsAreReportedWithoutTheCoolDown()
    {
        QQmlError e;
        e.setUrl(QUrl(QStringLiteral("qrc:/ui/pages/MapPage.qml")));
        e.setLine(40);
        e.setDescription(QStringLiteral("QML Image: Cannot open: https://example.invalid/a.png"));
        e.setMessageType(QtWarningMsg);
        const FrameworkErrorDetails d = Catcher::qmlErrorDetails(e);
        QVERIFY(!d.context.startsWith(QLatin1String("building ")));
        QCOMPARE(d.stackTrace, QStringLiteral("qrc:/ui/pages/MapPage.qml:40"));
        // Address, line and message type stay the same, so the description alone turns the
        // diagnostic into a build error.
        e.setDescription(QStringLiteral("TypeError: Cannot read property 'x' of null"));
        QVERIFY(Catcher::qmlErrorDetails(e).context.startsWith(QLatin1String("building ")));
    }

    void terminateIsReportedBeforeTheProcessEnds()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("reported.txt"));
        // `std::terminate` ends the whole process, so it runs in a child. Memory is not shared
        // after the fork, which is why the report comes back through a file.
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // A handler that writes at once, like a crash reporter on its way down.
            class FileHandler : public ReportHandler {
            public:
                explicit FileHandler(QString path) : _path(std::move(path)) {}
                QString name() const override { return QStringLiteral("file"); }
                Task<bool> handle(const Report& r) override
                {
                    // The file object is closed when `handle` returns, so the text has left the
                    // process before the abort follows.
                    QFile f(_path);
                    if (f.open(QIODevice::WriteOnly))
                        f.write(r.error.toUtf8());
                    return Task<bool>::fromValue(true);
                }
                QString _path;
            };
            auto h = std::make_shared<FileHandler>(out);
            Catcher::install(optionsWith({h}), optionsWith({h}), {}, false);
            std::signal(SIGABRT, SIG_DFL); // no test-runner stack dump from the child
            try {
                throw std::runtime_error("fatal boom");
            } catch (...) {
                // Called inside the catch block so that the exception is still the current one and
                // its text can be found by whatever handles the termination.
                std::terminate();
            }
            // Not reached, since `std::terminate` does not return. The child must never run on
            // into the parent's checks below.
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY(WIFSIGNALED(status));
        // The child has to die of SIGABRT as it would without a catcher: reporting comes before
        // the end of the process and does not replace it.
        QCOMPARE(WTERMSIG(status), SIGABRT);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("fatal boom"));
    }
};

QTEST_MAIN(TestCatcher)
#include "tst_catcher.moc"
