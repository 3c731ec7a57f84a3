// The test support that starts host runs (tests/support/host_process.h):
// what a failing run tells, and that runs of suites at once never share the
// watch session's socket.
#include "runtime/watch_session/session_server.h"
#include "tests/support/host_process.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;

namespace {
// A stand-in for the host program: a script of that name that prints its
// arguments, a lot more, the end, and leaves with `code` (below 0: killed by
// signal -code).
QString fakeHost(const QTemporaryDir& dir, int code)
{
    const QString path = dir.filePath(QStringLiteral("zenvoro"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QStringLiteral("#!/bin/sh\n"
                           "echo \"args: $*\"\n"
                           "i=0; while [ $i -lt 200 ]; do echo 'a line of start-up chatter, one of many'; i=$((i+1)); done\n"
                           "echo 'the cause, said last'\n"
                           "if [ %1 -lt 0 ]; then kill -s $((-(%1))) $$; fi\n"
                           "exit %1\n")
                .arg(code)
                .toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList watchSockets(const QByteArray& output)
{
    QStringList out;
    static const QRegularExpression re(QStringLiteral("watch_socket=(\\S+)"));
    for (auto it = re.globalMatch(QString::fromUtf8(output)); it.hasNext();)
        out << it.next().captured(1);
    return out;
}
} // namespace

class TestHostProcess : public QObject {
    Q_OBJECT
private slots:
    // A failing run's message shows how it ended and the end of its output,
    // where the cause is, within what a check's message holds.
    void aFailingRunTellsHowItEndedAndItsLastWords_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exit code 3") << 3 << false;
        QTest::newRow("exit code 0") << 0 << true;
        QTest::newRow("signal 11") << -11 << false;
    }
    void aFailingRunTellsHowItEndedAndItsLastWords()
    {
        QFETCH(int, code);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const testing::HostRun run = testing::runHostUnchecked(fakeHost(dir, code), dir.path(), {});
        QCOMPARE(run.ok(), ok);
        QVERIFY(run.output.size() > 4000);
        const QByteArray message = run.failure();
        const QByteArray ended = code < 0 ? "the run crashed on signal " + QByteArray::number(-code)
                                          : "the run ended with exit code " + QByteArray::number(code);
        QVERIFY2(message.startsWith(ended), message.constData());
        QVERIFY2(message.endsWith("the cause, said last\n"), message.constData());
        // QtTest cuts a check's message at about a thousand characters.
        QVERIFY2(message.size() < 900, QByteArray::number(message.size()).constData());
    }

    // A run that waits for a line that never comes ends by itself at its
    // --exit-after cap, even when the test's own bound is that same cap: the
    // test sees the host's own end (exit code 0, the line it missed, the cap
    // reached), never a kill at the moment the host would have ended.
    void aRunAtItsCapEndsByItselfNotKilled()
    {
        ZENVORO_HOST_CASE(host);
        const int capMs = 2000;
        const testing::HostRun run = testing::runHostUnchecked(
            host.binary, host.path(), {QStringLiteral("--exit-after"), QString::number(capMs), QStringLiteral("--exit-on"),
                                       QStringLiteral("type=no_such_line")},
            capMs);
        QVERIFY2(!run.timedOut, run.failure().constData());
        QVERIFY2(run.ok(), run.failure().constData());
        QCOMPARE(run.missedExits, QStringList{QStringLiteral("type=no_such_line")});
        QVERIFY2(run.reachedCap(), run.failure().constData());
        QVERIFY2(run.failure().contains("at its --exit-after cap of 2000 ms"), run.failure().constData());
    }

    // Each run of the host serves the watch session under a name of its own,
    // unless the test names one; so two suites' runs at once never meet on
    // the default name.
    void everyHostRunHasASocketOfItsOwn()
    {
        QTemporaryDir dir;
        const QString fake = fakeHost(dir, 0);
        const QStringList first = watchSockets(testing::runHostUnchecked(fake, dir.path(), {}).output);
        const QStringList second = watchSockets(testing::runHostUnchecked(fake, dir.path(), {}).output);
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 1);
        QVERIFY(first != second);
        QVERIFY(first.first() != watchsession::kDefaultSocketName);
        const QStringList named =
            watchSockets(testing::runHostUnchecked(fake, dir.path(), {QStringLiteral("--set"), QStringLiteral("watch_socket=zw-named")}).output);
        QCOMPARE(named, QStringList{QStringLiteral("zw-named")});

        // The real host, while the default name is served (here, or by
        // whichever host holds it): it serves its own and meets nobody.
        ZENVORO_HOST_CASE(host);
        watchsession::SessionServer holder(watchsession::kDefaultSocketName);
        holder.listen();
        const testing::HostRun run = host.run({QStringLiteral("--exit-after"), QStringLiteral("3000")});
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY2(!run.output.contains("another host already serves"), run.failure().constData());
    }
};

QTEST_GUILESS_MAIN(TestHostProcess)
#include "tst_host_process.moc"
