// The watch relay under SIGKILL: a host (this binary, started again as a
// child) is killed over and over while a watch streams new event names to it,
// a name every few milliseconds, without waiting for answers. Every name the
// watch logged is counted by the app exactly once: none lost (the watch's
// re-sent list brings back what a killed host never handed over, and what it
// handed over without the app counting it) and none twice (what the app
// counted is not taken from that list again).
#include "host/analytics_queue.h"
#include "host/watch_name_path.h"
#include "lib/managers/watch_manager.h"
#include "runtime/watch_session/session_client.h"

#include <QCborArray>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <cstdio>

using namespace zenvoro;
using namespace zenvoro::host;
using namespace zenvoro::watchsession;

namespace {
const QString kChildFlag = QStringLiteral("--relay-child");

// The child: the part of the host a watch name passes through, installed as
// the host installs it, with the app's pull of the stored names taken when a watch
// connects (as the app takes them after its first screen).
int runRelayChild(const QString& dataDir, const QString& socketName)
{
    WatchNamePath path(dataDir, socketName);
    QObject::connect(&path.relay().server(), &SessionServer::peerConnected, &path.relay(),
                     [&] { detach(WatchManager::instance().sendWatchEvent(path.appMessenger()), QStringLiteral("app pull")); });
    if (!path.listening())
        return 3;
    std::puts("listening");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

QCborMap map(const QString& k, const QCborValue& v)
{
    QCborMap m;
    m.insert(k, v);
    return m;
}

// How often the app's analytics counted each name.
QHash<QString, int> counted(const QString& dataDir)
{
    QHash<QString, int> counts;
    QFile f(dataDir + QLatin1Char('/') + AnalyticsQueue::kFileName);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QString name = QJsonDocument::fromJson(line).object().value(QStringLiteral("name")).toString();
            if (name.startsWith(QLatin1String("watch_k")))
                ++counts[name];
        }
    return counts;
}
} // namespace

class TstWatchRelayKills : public QObject {
    Q_OBJECT
private slots:
    void noNameLostOrCountedTwiceAcrossKills()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString socket = QStringLiteral("zw-kills-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        QRandomGenerator rng(20261216);

        // The watch: it logs a new name every few milliseconds, keeps every
        // name (its list, re-sent when the host asks) and sends each as it is
        // logged, whether the host answers or not (a send that fails leaves
        // the name in the list).
        SessionClient watch(socket);
        QStringList logged;
        QTimer logging;
        logging.setInterval(3);
        QObject::connect(&logging, &QTimer::timeout, [&] {
            const QString name = QStringLiteral("watch_k%1").arg(logged.size());
            logged << name;
            if (watch.endpoint().isConnected())
                watch.endpoint().sendMessage(map(QStringLiteral("watchEvent"), name), nullptr, [](const QString&) {});
        });
        watch.endpoint().setMessageHandler([&](const QCborMap& body, SessionEndpoint::ReplyHandler reply) {
            if (body.value(QStringLiteral("request")).toString() != QLatin1String("getAllEvents")) {
                reply(QCborMap());
                return;
            }
            watch.endpoint().sendMessage(map(QStringLiteral("allWatchEvents"), QCborArray::fromStringList(logged)), nullptr,
                                         nullptr);
            QCborMap r;
            r.insert(QStringLiteral("status"), QStringLiteral("success"));
            r.insert(QStringLiteral("eventCount"), qint64(logged.size()));
            reply(r);
        });

        auto startRelay = [&](QProcess& relay) {
            relay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            relay.start(QCoreApplication::applicationFilePath(), {kChildFlag, data, socket});
            QVERIFY(relay.waitForStarted(10000));
            QVERIFY2(QTest::qWaitFor([&] { return relay.canReadLine() || relay.state() != QProcess::Running; }, 30000),
                     "the relay did not start listening");
            QCOMPARE(relay.readLine().trimmed(), QByteArray("listening"));
            // Connect now rather than at the watch's next retry.
            watch.stop();
            watch.start();
            QVERIFY(QTest::qWaitFor([&] { return watch.endpoint().isConnected(); }, 10000));
        };

        logging.start();
        constexpr int kKills = 12;
        for (int round = 0; round < kKills; ++round) {
            QProcess relay;
            startRelay(relay);
            if (QTest::currentTestFailed())
                return;
            // Killed after a random number of new names, wherever that finds
            // the names before it: on the wire, being recorded, handed over,
            // counted, or in the list the host pulled at connect.
            const qsizetype killAt = logged.size() + 10 + qsizetype(rng.bounded(90));
            QVERIFY2(QTest::qWaitFor([&] { return logged.size() >= killAt; }, 30000), "the watch stopped logging");
            relay.kill();
            relay.waitForFinished(10000);
            QCOMPARE(relay.exitStatus(), QProcess::CrashExit);
        }
        logging.stop();

        // A last, undisturbed run takes the watch's list: then every logged
        // name has been counted once.
        QProcess relay;
        startRelay(relay);
        if (QTest::currentTestFailed())
            return;
        // The counts below say what a wait that ran out missed.
        (void)QTest::qWaitFor([&] { return counted(data).size() >= logged.size(); }, 15000);
        relay.kill();
        relay.waitForFinished(10000);

        const QHash<QString, int> counts = counted(data);
        qInfo("%lld names logged, the host killed %d times", qint64(logged.size()), kKills);
        QStringList lost, twice;
        for (const QString& name : logged) {
            if (counts.value(name) == 0)
                lost << name;
            else if (counts.value(name) > 1)
                twice << QStringLiteral("%1 (%2 times)").arg(name).arg(counts.value(name));
        }
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 of %2 names lost: ").arg(lost.size()).arg(logged.size())
                                            + lost.join(QLatin1Char(' '))));
        QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("%1 of %2 names counted twice: ").arg(twice.size()).arg(logged.size())
                                             + twice.join(QLatin1Char(' '))));
        QVERIFY(logged.size() > kKills * 10);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == kChildFlag)
        return runRelayChild(args.at(2), args.at(3));
    TstWatchRelayKills test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_watch_relay_kills.moc"
