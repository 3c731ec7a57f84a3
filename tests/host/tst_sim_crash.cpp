/*
 * Checks that a crash is remembered across runs and that recorded errors reach the events log. A
 * run is one CrashSim, and a restart is another one on the same data dir, so whatever carries over
 * does so through that directory. The dying run lives in a forked child, which lets the test
 * process outlive it and question its successors. The log is a process-wide instance, opened
 * before the platform that writes to it is built.
 */
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/platform/analytics_platform.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

using namespace zenvoro;
using namespace zenvoro::host;

namespace {
// The platform is declared last and so destroyed first, while the host and the messenger it was
// given still exist.
struct CrashSim {
    Host host;
    BinaryMessenger messenger;
    std::unique_ptr<SimulatedPlatform> platform;
    explicit CrashSim(const QString& dataDir, QStringList sets = {})
    {
        QStringList args{QStringLiteral("zenvoro")};
        for (const QString& s : sets)
            args << QStringLiteral("--set") << s;
        host.dataDir = dataDir;
        platform = std::make_unique<SimulatedPlatform>(HostOptions::parse(args), &messenger);
        platform->install(host);
    }
    CrashReportingPlatform* crash() { return host.get<CrashReportingPlatform>(); }
};
} // namespace

class TestSimCrash : public QObject {
    Q_OBJECT
private slots:
    void aRunThatDiedIsSeenByTheNextRunOnce()
    {
        QTemporaryDir data;
        // A run of this data dir that ends in std::terminate.
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            std::signal(SIGABRT, SIG_DFL); // no test-runner stack dump from the child
            // std::terminate skips this object's destructor, so the run gets no orderly teardown,
            // unlike the clean run below, which ends at its closing brace.
            CrashSim dying(data.path());
            std::terminate();
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        // An ordinary exit of the child, with whatever code, fails here: only death by a signal
        // counts as the crash under test.
        QVERIFY(WIFSIGNALED(status));

        CrashSim next(data.path());
        QVERIFY(next.crash()->didCrashOnPreviousExecution().result());
        // Built while next is still alive, so a run in progress must not count as a crash either.
        CrashSim after(data.path());
        QVERIFY(!after.crash()->didCrashOnPreviousExecution().result());
        // A data dir whose last run ended normally.
        QTemporaryDir otherData;
        { CrashSim clean(otherData.path()); }
        CrashSim other(otherData.path());
        QVERIFY(!other.crash()->didCrashOnPreviousExecution().result());
    }

    void recordedErrorsCarryTheLogLines()
    {
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("e.jsonl"));
        QVERIFY(EventsLog::instance().open(events));
        CrashSim sim(dir.path());
        (void)sim.crash()->log(QStringLiteral("||| Device parameters ||| model: iPhone14,5 "));
        // The two flags differ so that a swap would show: the third argument comes back as
        // framework_error, the fourth as fatal.
        auto t = sim.crash()->recordError(QStringLiteral("boom"), QStringLiteral("#0 f"), true, false);
        QVERIFY(t.isDone() && !t.hasError());
        QFile f(events);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The first line is already the crash, so log() wrote none of its own; its text travels in
        // the logs array.
        const QJsonObject line = QJsonDocument::fromJson(f.readLine()).object();
        QCOMPARE(line.value(QStringLiteral("type")).toString(), QStringLiteral("crash"));
        QCOMPARE(line.value(QStringLiteral("error")).toString(), QStringLiteral("boom"));
        QCOMPARE(line.value(QStringLiteral("framework_error")).toBool(), true);
        QCOMPARE(line.value(QStringLiteral("fatal")).toBool(), false);
        QCOMPARE(line.value(QStringLiteral("logs")).toArray().size(), 1);
    }

    void unreachableCrashReportingFails()
    {
        QTemporaryDir dir;
        CrashSim sim(dir.path(), {QStringLiteral("crash_reporting=fail")});
        QVERIFY(sim.crash()->recordError(QStringLiteral("boom"), {}, false, false).hasError());
        QVERIFY(sim.crash()->log(QStringLiteral("x")).hasError());
    }
};

QTEST_MAIN(TestSimCrash)
#include "tst_sim_crash.moc"
