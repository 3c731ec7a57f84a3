// The watch relay under SIGKILL: a relay process (this binary, started again
// as a child) is killed over and over while a watch streams new event names
// to it, as the store's durability test does with the store. Every name the
// watch logged reaches the app's side exactly once: none lost (the watch's
// re-sent list brings back what a killed host never handed over) and none
// twice (what was handed over is not taken from that list again).
#include "host/watch_relay.h"
#include "runtime/channel.h"
#include "runtime/watch_session/session_client.h"

#include <QCborArray>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <cstdio>

using namespace zenvoro;
using namespace zenvoro::host;
using namespace zenvoro::watchsession;

namespace {
const QString kChildFlag = QStringLiteral("--relay-child");

// The child: the relay with the app library's end of the compass channel as
// a stand-in that writes each name it is given to `deliveredPath` (as the
// app's analytics writes it to the events file), line by line. The app takes
// the stored names when a watch connects, as it does after its first screen.
int runRelayChild(const QString& dataDir, const QString& socketName, const QString& deliveredPath)
{
    QFile delivered(deliveredPath);
    if (!delivered.open(QIODevice::WriteOnly | QIODevice::Append))
        return 2;
    auto deliver = [&delivered](const QString& name) {
        delivered.write(name.toUtf8() + '\n');
        delivered.flush();
    };
    BinaryMessenger appMessenger;
    BinaryMessenger hostMessenger;
    BinaryMessenger::pair(appMessenger, hostMessenger);
    MethodChannel app(&appMessenger, WatchRelay::kChannel);
    app.setMethodCallHandler([&deliver](const MethodCall& call) {
        if (call.method == QLatin1String("watchEventReceived"))
            deliver(call.arguments.toString());
        return Task<MethodResult>::fromValue(MethodResult::success());
    });
    WatchRelay relay(&hostMessenger, &appMessenger, dataDir, socketName);
    QObject::connect(&relay.server(), &SessionServer::peerConnected, &relay, [&] {
        auto take = [](MethodChannel channel, std::function<void(const QString&)> deliverName) -> Task<void> {
            const Task<MethodResult> taking = channel.invokeMethod(QStringLiteral("getAllEventsFromAppGroup"), QCborValue());
            const MethodResult r = co_await taking;
            for (const QCborValue& v : r.value.toArray())
                deliverName(v.toString());
        };
        detach(take(app, deliver), QStringLiteral("app pull"));
    });
    if (!relay.start())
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
} // namespace

class TstWatchRelayKills : public QObject {
    Q_OBJECT
private slots:
    void noNameLostOrDeliveredTwiceAcrossKills()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString deliveredPath = dir.filePath(QStringLiteral("delivered.txt"));
        const QString socket = QStringLiteral("zw-kills-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        QRandomGenerator rng(20261216);

        // The watch: it keeps every name it logs (its list, re-sent when the
        // host asks) and sends each one as it is logged, the next one as soon
        // as the last is answered.
        SessionClient watch(socket);
        QStringList logged;
        int acknowledged = 0;
        bool streaming = false;
        std::function<void()> sendNext = [&] {
            if (!streaming || !watch.endpoint().isConnected())
                return;
            const QString name = QStringLiteral("watch_k%1").arg(logged.size());
            logged << name;
            watch.endpoint().sendMessage(map(QStringLiteral("watchEvent"), name),
                                         [&](const QCborMap&) {
                                             ++acknowledged;
                                             sendNext();
                                         },
                                         [](const QString&) {});
        };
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
            relay.start(QCoreApplication::applicationFilePath(), {kChildFlag, data, socket, deliveredPath});
            QVERIFY(relay.waitForStarted(10000));
            QVERIFY2(QTest::qWaitFor([&] { return relay.canReadLine() || relay.state() != QProcess::Running; }, 30000),
                     "the relay did not start listening");
            QCOMPARE(relay.readLine().trimmed(), QByteArray("listening"));
            // Connect now rather than at the watch's next retry.
            watch.stop();
            watch.start();
            QVERIFY(QTest::qWaitFor([&] { return watch.endpoint().isConnected(); }, 10000));
        };

        constexpr int kKills = 8;
        for (int round = 0; round < kKills; ++round) {
            QProcess relay;
            startRelay(relay);
            if (QTest::currentTestFailed())
                return;
            // Killed after a random number of answered names, with the next
            // one already on its way.
            const int killAt = acknowledged + 5 + int(rng.bounded(60));
            streaming = true;
            sendNext();
            QVERIFY2(QTest::qWaitFor([&] { return acknowledged >= killAt; }, 30000), "the relay stopped answering");
            relay.kill();
            relay.waitForFinished(10000);
            streaming = false;
            QCOMPARE(relay.exitStatus(), QProcess::CrashExit);
        }

        // A last, undisturbed run takes the watch's list: then every logged
        // name has arrived once.
        auto deliveries = [&] {
            QHash<QString, int> counts;
            QFile f(deliveredPath);
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& line : f.readAll().split('\n'))
                    if (!line.isEmpty())
                        ++counts[QString::fromUtf8(line)];
            return counts;
        };
        QProcess relay;
        startRelay(relay);
        if (QTest::currentTestFailed())
            return;
        // The counts below say what a wait that ran out missed.
        (void)QTest::qWaitFor([&] { return deliveries().size() >= logged.size(); }, 10000);
        relay.kill();
        relay.waitForFinished(10000);

        const QHash<QString, int> counts = deliveries();
        QStringList lost, twice;
        for (const QString& name : logged) {
            if (counts.value(name) == 0)
                lost << name;
            else if (counts.value(name) > 1)
                twice << QStringLiteral("%1 (%2 times)").arg(name).arg(counts.value(name));
        }
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 of %2 names lost: ").arg(lost.size()).arg(logged.size())
                                            + lost.join(QLatin1Char(' '))));
        QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("%1 of %2 names delivered twice: ").arg(twice.size()).arg(logged.size())
                                             + twice.join(QLatin1Char(' '))));
        QVERIFY(acknowledged > kKills * 5);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == kChildFlag)
        return runRelayChild(args.at(2), args.at(3), args.at(4));
    TstWatchRelayKills test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_watch_relay_kills.moc"
