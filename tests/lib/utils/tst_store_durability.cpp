// The store under SIGKILL: a child process writes to it and is killed at a
// random moment of its writing, many times over; every write that had
// returned is there afterwards, and the store opens each time.
#include "lib/utils/cache_helper.h"
#include "runtime/testing/test_support.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zenvoro;

namespace {
// The child: opens the store and writes key after key, saying on the pipe
// which write has returned. Kinds vary: general keys, the position and the
// location-record list (a read-modify-write of a growing value).
[[noreturn]] void writeUntilKilled(const QString& dir, int round, int ackFd)
{
    CacheHelper::setDataDirectory(dir);
    CacheHelper::instance().initializeHive();
    auto& s = CacheHelper::instance();
    for (qint32 i = 0;; ++i) {
        s.write(QStringLiteral("r%1_%2").arg(round).arg(i), qint64(i));
        if (i % 7 == 0)
            s.saveLocation(double(round), double(i % 180));
        if (i % 11 == 0)
            s.saveAwsUserModel(QJsonObject{{QStringLiteral("userId"), QStringLiteral("u%1").arg(round)},
                                           {QStringLiteral("i"), i}});
        if (::write(ackFd, &i, sizeof(i)) != sizeof(i))
            ::_exit(3);
    }
}
} // namespace

class TestStoreDurability : public QObject {
    Q_OBJECT
private slots:
    void writesThatReturnedSurviveKills()
    {
        QTemporaryDir dir;
        QRandomGenerator rng(20251216);
        constexpr int kRounds = 60;
        QList<qint32> lastAck(kRounds, -1);
        for (int round = 0; round < kRounds; ++round) {
            int ack[2];
            QVERIFY(::pipe(ack) == 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(ack[0]);
                writeUntilKilled(dir.path(), round, ack[1]);
            }
            ::close(ack[1]);
            // Kill after a random number of returned writes: 0 (maybe while
            // the store opens) up to a few hundred. The first round lets the
            // store be made: a file killed before SQLite wrote its first page
            // is empty, which the store rightly treats as broken.
            const int killAfter = round % 10 == 0 && round > 0 ? 0 : 1 + int(rng.bounded(400));
            qint32 got = -1;
            while (got + 1 < killAfter) {
                pollfd p{ack[0], POLLIN, 0};
                if (::poll(&p, 1, 30000) <= 0)
                    break;
                qint32 i = 0;
                if (::read(ack[0], &i, sizeof(i)) != sizeof(i))
                    break;
                got = i;
            }
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            QVERIFY2(WIFSIGNALED(status), "the writer ended on its own");
            // Writes acknowledged between our last read and the kill count too.
            qint32 i = 0;
            while (::read(ack[0], &i, sizeof(i)) == sizeof(i))
                got = i;
            ::close(ack[0]);
            lastAck[round] = got;

            CacheHelper::resetForTests();
            CacheHelper::setDataDirectory(dir.path());
            auto t = CacheHelper::instance().initializeHive();
            QVERIFY(t.isDone() && !t.hasError());
            QVERIFY(CacheHelper::instance().isOpen());
            QVERIFY2(QDir(dir.path()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty(), "the store was found broken");
            auto& s = CacheHelper::instance();
            for (int r = 0; r <= round; ++r)
                for (qint32 k = 0; k <= lastAck[r]; ++k)
                    if (s.read(QStringLiteral("r%1_%2").arg(r).arg(k)).toLongLong() != k)
                        QFAIL(qPrintable(QStringLiteral("round %1: write %2 of %3 lost").arg(r).arg(k).arg(lastAck[r])));
            if (got >= 0) {
                const auto records = s.getAwsUserModel().value(QStringLiteral("u%1").arg(round));
                QCOMPARE(records.size() >= got / 11 + 1, true);
            }
            CacheHelper::resetForTests();
        }
    }
};

QTEST_GUILESS_MAIN(TestStoreDurability)
#include "tst_store_durability.moc"
