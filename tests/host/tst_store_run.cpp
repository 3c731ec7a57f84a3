// The desktop host on a store that another process holds: the main screen
// comes as soon as on a free store, and the store is kept as it is.
#include "tests/support/host_process.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

using namespace zenvoro::testing;

namespace {

// A child process that holds the store's write lock (a transaction begun,
// never ended) until the parent lets it go.
class Holder {
public:
    explicit Holder(const QString& path)
    {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            bool held = false;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
                db.setDatabaseName(path);
                held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
                const char said = held ? 'y' : 'n';
                char nothing = 0;
                if (::write(ready[1], &said, 1) == 1)
                    (void)::read(go[0], &nothing, 1); // ends when the parent closes its end
            }
            ::_exit(held ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        _go = go[1];
        char said = 0;
        _held = ::read(ready[0], &said, 1) == 1 && said == 'y';
        ::close(ready[0]);
    }
    ~Holder() { letGo(); }
    bool held() const { return _held; }
    void letGo()
    {
        if (_go < 0)
            return;
        ::close(_go);
        _go = -1;
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }

private:
    pid_t _pid = -1;
    int _go = -1;
    bool _held = false;
};

// Milliseconds from the app's start to the main screen's first frame; -1
// when it never came.
double homeAfterStartMs(const HostRun& run)
{
    double start = -1, home = -1;
    for (const QJsonObject& mark : run.ofType(QStringLiteral("startup_mark"))) {
        if (mark.value(QStringLiteral("name")).toString() == QLatin1String("main_start"))
            start = mark.value(QStringLiteral("mono_ns")).toDouble();
        if (mark.value(QStringLiteral("name")).toString() == QLatin1String("home_frame"))
            home = mark.value(QStringLiteral("mono_ns")).toDouble();
    }
    return start < 0 || home < 0 ? -1 : (home - start) / 1e6;
}

} // namespace

class TestStoreRun : public QObject {
    Q_OBJECT
private slots:
    // Another process holding the store's write lock used to cost the start
    // five seconds for the lock probe and five more for each write the main
    // screen made on its way.
    void heldStoreDelaysNothing()
    {
        ZENVORO_HOST_CASE(host);
        const QStringList quick = sets({QStringLiteral("consent_delay=0"), QStringLiteral("ads_start_delay=0"),
                                        QStringLiteral("backend=ok"), QStringLiteral("fix_delay=0"),
                                        QStringLiteral("tap_delay=150"), QStringLiteral("prompt_delay=150"),
                                        QStringLiteral("calibration_choice=later"), QStringLiteral("startup_marks=1"),
                                        QStringLiteral("watch_socket=zenvoro-store-run-%1").arg(::getpid())});
        // The first start goes through the first-run pages and makes the store.
        const HostRun first = host.run(quick + QStringList{QStringLiteral("--exit-on"), QStringLiteral("name=banner_view"),
                                                           QStringLiteral("--exit-after"), QStringLiteral("30000")});
        QVERIFY2(first.ok(), first.failure().constData());
        const QStringList later = quick + QStringList{QStringLiteral("--exit-on"), QStringLiteral("name=home_frame"),
                                                      QStringLiteral("--exit-linger"), QStringLiteral("1500"),
                                                      QStringLiteral("--exit-after"), QStringLiteral("30000")};
        const HostRun free = host.run(later);
        QVERIFY2(free.ok(), free.failure().constData());
        const double freeMs = homeAfterStartMs(free);
        QVERIFY(freeMs > 0);

        Holder holder(host.filePath(QStringLiteral("data/store.sqlite")));
        QVERIFY(holder.held());
        const HostRun held = host.run(later);
        holder.letGo();
        QVERIFY2(held.ok(), held.failure().constData());
        const double heldMs = homeAfterStartMs(held);
        QVERIFY2(heldMs > 0, held.output.right(2000).constData());
        QVERIFY2(heldMs < freeMs + 2500, qPrintable(QStringLiteral("the main screen came %1 ms after the start on a held "
                                                                   "store, %2 ms on a free one")
                                                        .arg(heldMs)
                                                        .arg(freeMs)));
        QVERIFY2(held.output.contains("held by another process"), held.output.right(2000).constData());
        QVERIFY(!held.output.contains("moved aside"));
        QVERIFY(QDir(host.filePath(QStringLiteral("data"))).entryList({QStringLiteral("store.sqlite.*")}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreRun)
#include "tst_store_run.moc"
