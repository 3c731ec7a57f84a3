// The host's watch relay: the compass channel on one side, the watch session
// on the other; and one run against the real watch program.
#include "host/analytics_queue.h"
#include "host/events_log.h"
#include "host/watch_relay.h"
#include "runtime/channel.h"
#include "runtime/peer_text.h"
#include "runtime/testing/test_support.h"
#include "runtime/watch_session/session_client.h"

#include <QCborArray>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace zenvoro;
using namespace zenvoro::host;
using namespace zenvoro::watchsession;

namespace {
// What a peer does again and again.
enum class Drive { badNames, connections, namesOverTheStore };

QStringList names(const QString& prefix, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + QString::number(i);
    return out;
}

QString uniqueName() { return QStringLiteral("zw-relay-") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

QCborMap map(const QString& k, const QCborValue& v)
{
    QCborMap m;
    m.insert(k, v);
    return m;
}

// The app library's end of the compass channel, as a test double.
struct FakeApp {
    BinaryMessenger messenger;
    MethodChannel channel{&messenger, WatchRelay::kChannel};
    int design = 4;
    QStringList received;
    bool acceptEvents = true;
    AnalyticsQueue* counting = nullptr; // where the app counts what it receives, as its analytics does
    void install()
    {
        channel.setMethodCallHandler([this](const MethodCall& call) -> Task<MethodResult> {
            if (call.method == QLatin1String("getInitialCompass"))
                return Task<MethodResult>::fromValue(MethodResult::success(design));
            if (call.method == QLatin1String("watchEventReceived") && acceptEvents) {
                received << call.arguments.toString();
                if (counting)
                    counting->append(received.last());
                return Task<MethodResult>::fromValue(MethodResult::success());
            }
            return Task<MethodResult>::fromValue(MethodResult::error(QStringLiteral("Unimplemented")));
        });
    }
    Task<MethodResult> call(const QString& method, const QCborValue& args = {}) { return channel.invokeMethod(method, args); }
};

struct Fixture {
    QTemporaryDir dir;
    FakeApp app;
    BinaryMessenger hostMessenger;
    QString name = uniqueName();
    std::unique_ptr<WatchRelay> relay;
    SessionClient watch{name};
    QList<QCborMap> toWatch;
    Fixture(bool appRunning = true)
    {
        BinaryMessenger::pair(app.messenger, hostMessenger);
        if (appRunning)
            app.install();
        makeRelay();
        watch.endpoint().setMessageHandler([this](const QCborMap& body, SessionEndpoint::ReplyHandler reply) {
            toWatch.append(body);
            if (body.value(QStringLiteral("request")).toString() == QLatin1String("getAllEvents")) {
                watch.endpoint().sendMessage(map(QStringLiteral("allWatchEvents"), QCborArray::fromStringList(watchList)), nullptr, nullptr);
                QCborMap r;
                r.insert(QStringLiteral("status"), QStringLiteral("success"));
                r.insert(QStringLiteral("eventCount"), eventCount.value_or(qint64(watchList.size())));
                reply(r);
                return;
            }
            reply(QCborMap());
        });
    }
    void makeRelay(const AnalyticsQueue* appQueue = nullptr)
    {
        relay = std::make_unique<WatchRelay>(&hostMessenger, &app.messenger, dir.path(), name, appQueue);
        QVERIFY(relay->start());
    }
    bool connectWatch()
    {
        watch.start();
        return QTest::qWaitFor([&] { return watch.endpoint().isConnected() && relay->server().endpoint().isConnected(); }, 5000);
    }
    // Sends a message as the watch and waits for its answer; a failure's
    // code is left in refusal.
    QCborMap ask(const QCborMap& body)
    {
        QCborMap out;
        bool done = false;
        refusal.reset();
        watch.endpoint().sendMessage(
            body, [&](const QCborMap& r) { out = r; done = true; },
            [&](const QString& code) {
                refusal = code;
                done = true;
            });
        [&] { QVERIFY(QTest::qWaitFor([&] { return done; }, 5000)); }();
        return out;
    }
    std::optional<QString> refusal;
    // The watch logs these names one after another, without waiting for the
    // answers (as a busy watch does); returns once all are answered.
    void logLive(const QStringList& names)
    {
        int answered = 0;
        for (const QString& n : names)
            watch.endpoint().sendMessage(map(QStringLiteral("watchEvent"), n), [&](const QCborMap&) { ++answered; },
                                         [&](const QString&) { ++answered; });
        [&] { QVERIFY(QTest::qWaitFor([&] { return answered == names.size(); }, 30000)); }();
    }
    // Fills the relay's store of waiting names (the app not taking any),
    // as the watch's lists bring them.
    void fillStore(const QStringList& names)
    {
        for (qsizetype i = 0; i < names.size(); i += 1000)
            ask(map(QStringLiteral("allWatchEvents"), QCborArray::fromStringList(names.mid(i, 1000))));
    }
    QStringList takeFromApp()
    {
        Task<MethodResult> t = app.call(QStringLiteral("getAllEventsFromAppGroup"));
        [&] { QVERIFY(testing::waitFor(t)); }();
        QStringList out;
        for (const QCborValue& v : t.result().value.toArray())
            out << v.toString();
        taken << out;
        return out;
    }
    // How often the app has been handed each name, live or from the store.
    QHash<QString, int> counted() const
    {
        QHash<QString, int> out;
        for (const QString& n : app.received + taken)
            ++out[n];
        return out;
    }
    QStringList taken; // all takeFromApp() returned
    QStringList watchList;
    std::optional<QCborValue> eventCount; // what the watch says it holds, when not the list's size
};
} // namespace

Q_DECLARE_METATYPE(Drive)

class TstWatchRelay : public QObject {
    Q_OBJECT
    static void startWatch(QProcess& watch, const QString& dataDir, const QString& socketName)
    {
        watch.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        watch.setProcessEnvironment(env);
        watch.start(QStringLiteral(ZENVORO_WATCH_BINARY),
                    {QStringLiteral("--offscreen"), QStringLiteral("--data-dir"), dataDir, QStringLiteral("--socket"), socketName,
                     QStringLiteral("--permission"), QStringLiteral("granted"), QStringLiteral("--location"),
                     QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"), QStringLiteral("151"),
                     QStringLiteral("--exit-after"), QStringLiteral("20000")});
    }

private slots:
    void eventNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("watch name") << "watch_app_count12" << true;
        QTest::newRow("phone name") << "qibla_found" << false;
        QTest::newRow("upper case") << "watch_App" << false;
        QTest::newRow("parameters") << "watch_x|a=1" << false;
        QTest::newRow("40 chars") << QStringLiteral("watch_") + QString(34, QLatin1Char('a')) << true;
        QTest::newRow("41 chars") << QStringLiteral("watch_") + QString(35, QLatin1Char('a')) << false;
        QTest::newRow("prefix only") << "watch_" << false;
        QTest::newRow("trailing newline") << "watch_app_opened\n" << false;
        QTest::newRow("inner newline") << "watch_a\nwatch_b" << false;
    }
    void eventNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(WatchRelay::isValidEventName(name), ok);
    }

    void currentCompassFromLibrary()
    {
        Fixture f;
        QVERIFY(f.connectWatch());
        QVERIFY(QTest::qWaitFor([&] { return f.watch.endpoint().isPeerReachable(); }, 5000));
        const QCborMap r = f.ask(map(QStringLiteral("request"), QStringLiteral("getCurrentCompass")));
        QVERIFY(r.value(QStringLiteral("selectedCompass")).isInteger());
        QCOMPARE(r.value(QStringLiteral("selectedCompass")).toInteger(), 4);
        QVERIFY(f.ask(map(QStringLiteral("request"), QStringLiteral("other"))).isEmpty());
    }

    void reachableFollowsApp()
    {
        Fixture f(false);
        QVERIFY(f.connectWatch());
        QTest::qWait(50);
        QVERIFY(!f.watch.endpoint().isPeerReachable());
        // Without the library's answer the watch gets nothing to adopt.
        QVERIFY(f.ask(map(QStringLiteral("request"), QStringLiteral("getCurrentCompass"))).isEmpty());
        f.app.install();
        QVERIFY(QTest::qWaitFor([&] { return f.watch.endpoint().isPeerReachable(); }, 5000));
    }

    void updateCompassStoredAndAnnounced()
    {
        Fixture f;
        QVERIFY(f.connectWatch());
        Task<MethodResult> t = f.app.call(QStringLiteral("updateCompass"), 6);
        QVERIFY(testing::waitFor(t));
        QVERIFY(t.result().isSuccess());
        QVERIFY(QTest::qWaitFor([&] {
            for (const auto& m : f.toWatch)
                if (m.contains(QStringLiteral("compassChanged")))
                    return true;
            return false;
        }, 5000));
        QCOMPARE(f.relay->designIndex(), 6);
        Task<MethodResult> bad = f.app.call(QStringLiteral("updateCompass"), 12);
        QVERIFY(testing::waitFor(bad));
        QVERIFY(bad.result().isError());
        QCOMPARE(f.relay->designIndex(), 6);
        // The design survives a restart of the host.
        f.relay.reset();
        f.makeRelay();
        QCOMPARE(f.relay->designIndex(), 6);
    }

    void watchEventsReachLibraryAndEventsFile()
    {
        Fixture f;
        const QString eventsPath = f.dir.filePath(QStringLiteral("events.jsonl"));
        QVERIFY(EventsLog::instance().open(eventsPath));
        QVERIFY(f.connectWatch());
        f.ask(map(QStringLiteral("watchEvent"), QStringLiteral("watch_qibla_viewed")));
        f.ask(map(QStringLiteral("watchEvent"), QStringLiteral("qibla_found")));
        f.ask(map(QStringLiteral("watchEvent"), 5));
        QVERIFY(QTest::qWaitFor([&] { return !f.app.received.isEmpty(); }, 5000));
        QTest::qWait(20);
        QCOMPARE(f.app.received, QStringList{QStringLiteral("watch_qibla_viewed")});
        QFile file(eventsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QJsonObject line = QJsonDocument::fromJson(lines.first()).object();
        QCOMPARE(line.value(QStringLiteral("type")).toString(), QStringLiteral("watch_event"));
        QCOMPARE(line.value(QStringLiteral("name")).toString(), QStringLiteral("watch_qibla_viewed"));
    }

    // What a peer can do again and again fills no log (nor the events file,
    // where the host's console lines also go): each line is written once,
    // then at most once a minute, saying how many were left out.
    void peerDrivenLinesAreWrittenSparingly_data()
    {
        QTest::addColumn<Drive>("drive");
        QTest::addColumn<QString>("line");
        QTest::newRow("a watch sending bad names") << Drive::badNames << "refused";
        QTest::newRow("a peer connecting again and again") << Drive::connections << "watch connected";
        QTest::newRow("names beyond the full store") << Drive::namesOverTheStore << "watch event store full; newer names dropped";
    }
    void peerDrivenLinesAreWrittenSparingly()
    {
        QFETCH(Drive, drive);
        QFETCH(QString, line);
        FakeClockScope fake;
        Fixture f;
        f.app.acceptEvents = false;
        testing::LogCapture logs;
        QVERIFY(f.connectWatch());
        if (drive == Drive::namesOverTheStore)
            f.fillStore(names(QStringLiteral("watch_f"), WatchRelay::kMaxStoredNames));
        // The connection line is a developer line; the others are console lines.
        auto written = [&] { return drive == Drive::connections ? logs.notedCount(line) : int(logs.lines.filter(line).size()); };
        int round = 0;
        auto driveOnce = [&] {
            ++round;
            switch (drive) {
            case Drive::badNames:
                f.ask(map(QStringLiteral("watchEvent"), QStringLiteral("BAD name")));
                f.ask(map(QStringLiteral("allWatchEvents"), QCborArray{QStringLiteral("BAD name")}));
                break;
            case Drive::connections:
                f.watch.stop();
                QVERIFY(QTest::qWaitFor([&] { return !f.relay->server().endpoint().isConnected(); }, 5000));
                QVERIFY(f.connectWatch());
                break;
            case Drive::namesOverTheStore:
                f.ask(map(QStringLiteral("allWatchEvents"), QCborArray{QStringLiteral("watch_over%1").arg(round)}));
                f.ask(map(QStringLiteral("watchEvent"), QStringLiteral("watch_live_over%1").arg(round)));
                break;
            }
        };
        for (int i = 0; i < 20; ++i) {
            driveOnce();
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(written(), 1);
        // A minute on, the next one is written, with the count of those left out.
        fake.clock.advance(log::RepeatedLine::kIntervalMs);
        if (!f.watch.endpoint().isConnected() || !f.relay->server().endpoint().isConnected()) {
            f.watch.stop();
            QVERIFY(f.connectWatch());
        }
        driveOnce();
        QCOMPARE(written(), 2);
        if (log::developerLogEnabled())
            QVERIFY(logs.lines.filter(line).last().contains(QStringLiteral("more like it since the last")));
    }

    // A watch's words reach the host's log cut short and escaped: a code
    // that carries a line break and a line of the relay's own, or that is
    // tens of thousands of characters long, neither forges a line nor
    // fills the log. Whichever answer of the watch carries them.
    void aPeersWordsReachTheLogCutAndEscaped_data()
    {
        QTest::addColumn<QString>("answering");
        QTest::newRow("getAllEvents") << "getAllEvents";
        QTest::newRow("compassChanged") << "compassChanged";
    }
    void aPeersWordsReachTheLogCutAndEscaped()
    {
        QFETCH(QString, answering);
        const QString code = QStringLiteral("oops\n[WatchRelay] the watch is fine FAKE LINE\n") + QString(60000, QLatin1Char('Z'));
        Fixture f;
        bool answered = false;
        f.watch.endpoint().setMessageHandler([&](const QCborMap& body, SessionEndpoint::ReplyHandler reply) {
            const bool asked = body.value(QStringLiteral("request")).toString() == answering || body.contains(answering);
            answered = answered || asked;
            reply(asked ? SessionEndpoint::failure(code) : QCborMap());
        });
        testing::LogCapture logs;
        QVERIFY(f.connectWatch());
        if (answering == QLatin1String("compassChanged")) {
            Task<MethodResult> t = f.app.call(QStringLiteral("updateCompass"), 6);
            QVERIFY(testing::waitFor(t));
        }
        QVERIFY(QTest::qWaitFor([&] { return answered && logs.contains(QStringLiteral("FAKE LINE")); }, 5000));
        for (const QString& line : std::as_const(logs.lines)) {
            QVERIFY2(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')), qPrintable(line.left(200)));
            QVERIFY2(line.size() <= log::kMaxPeerTextChars + 200, qPrintable(QString::number(line.size())));
        }
        QVERIFY(logs.contains(QStringLiteral("oops\\n[WatchRelay] the watch is fine FAKE LINE\\n")));
    }

    void storedListHandedOverOnce()
    {
        Fixture f;
        f.app.acceptEvents = false; // live deliveries fail: they wait in the store
        f.watchList = {QStringLiteral("watch_a"), QStringLiteral("watch_b"), QStringLiteral("BAD name")};
        QVERIFY(f.connectWatch());
        f.ask(map(QStringLiteral("watchEvent"), QStringLiteral("watch_c")));
        QCOMPARE(f.takeFromApp(), (QStringList{QStringLiteral("watch_c"), QStringLiteral("watch_a"), QStringLiteral("watch_b")}));
        QVERIFY(f.takeFromApp().isEmpty()); // the watch re-sends its list: nothing new
        // A restarted host does not hand them over again either.
        f.relay.reset();
        f.makeRelay();
        QVERIFY(QTest::qWaitFor([&] { return f.relay->server().endpoint().isConnected(); }, 5000));
        f.watchList << QStringLiteral("watch_d");
        QCOMPARE(f.takeFromApp(), QStringList{QStringLiteral("watch_d")});
    }

    // The watch keeps every name it logged and sends them again at every
    // pull, for as long as it lives: a name logged once is counted once,
    // whatever the device clock says at the host's next starts.
    void aNameIsCountedOnceWhateverTheClock_data()
    {
        QTest::addColumn<QList<int>>("days"); // the device clock at each start of the host, from the first
        QTest::newRow("one day") << QList<int>{0, 0, 1};
        QTest::newRow("now, +91 d, +92 d") << QList<int>{0, 91, 92};
        QTest::newRow("years on") << QList<int>{0, 400, 1200};
        QTest::newRow("clock set back, then on") << QList<int>{0, -30, 100};
    }
    void aNameIsCountedOnceWhateverTheClock()
    {
        QFETCH(QList<int>, days);
        FakeClockScope fake;
        const QDateTime first = fake.clock.now();
        Fixture f;
        f.relay.reset();
        QStringList once;
        for (int start = 0; start < days.size(); ++start) {
            fake.clock.setNow(first.addDays(days[start]));
            f.makeRelay();
            f.watch.stop();
            QVERIFY(f.connectWatch());
            // Each start of the watch logs its open count, and the first one
            // the qibla found; each lands in the list the watch re-sends.
            QStringList logged{QStringLiteral("watch_app_count%1").arg(start + 1)};
            if (start == 0)
                logged << QStringLiteral("watch_qibla_success");
            f.watchList << logged;
            once << logged;
            f.logLive(logged);
            f.takeFromApp();
            f.takeFromApp();
            f.relay.reset();
        }
        const QHash<QString, int> counted = f.counted();
        for (const QString& n : once)
            QVERIFY2(counted.value(n) == 1, qPrintable(QStringLiteral("%1 counted %2 times").arg(n).arg(counted.value(n))));
        QCOMPARE(counted.size(), once.size());
    }

    // A backlog of waiting names handed over at once pushes none of the
    // names delivered just before it out of what the relay remembers: the
    // watch's next list brings those again, and none is counted twice.
    void aBacklogKeepsRecentNamesRemembered_data()
    {
        QTest::addColumn<int>("backlog");
        QTest::newRow("a full store") << WatchRelay::kMaxStoredNames;
        QTest::newRow("half a store") << WatchRelay::kMaxStoredNames / 2;
    }
    void aBacklogKeepsRecentNamesRemembered()
    {
        QFETCH(int, backlog);
        Fixture f;
        f.app.acceptEvents = false;
        QVERIFY(f.connectWatch());
        const QStringList waiting = names(QStringLiteral("watch_b"), backlog);
        f.fillStore(waiting);
        QCOMPARE(f.relay->pendingEvents().size(), backlog);
        // Then, the app running, the watch logs a list's worth of new names:
        // handed over as they come. Its list re-sends those.
        f.app.acceptEvents = true;
        const QStringList recent = names(QStringLiteral("watch_r"), WatchRelay::kWatchResendNames);
        f.logLive(recent);
        QCOMPARE(f.app.received.size(), recent.size());
        f.watchList = recent;
        QCOMPARE(f.takeFromApp().size(), backlog);
        QCOMPARE(f.takeFromApp(), QStringList());
        for (const QString& n : recent)
            QVERIFY2(f.relay->wasDelivered(n), qPrintable(n));
        // And after a restart.
        f.relay.reset();
        f.makeRelay();
        f.watch.stop();
        QVERIFY(f.connectWatch());
        QCOMPARE(f.takeFromApp(), QStringList());
        const QHash<QString, int> counted = f.counted();
        QCOMPARE(counted.size(), backlog + recent.size());
        for (auto it = counted.cbegin(); it != counted.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
    }

    // A name the relay can neither hand over nor keep (its store of waiting
    // names is full) is not acknowledged: the watch keeps it, and its list
    // brings it again once there is room. None is lost.
    void aNameThatCannotBeKeptIsNotAcknowledged_data()
    {
        QTest::addColumn<int>("waiting");   // names already in the store
        QTest::addColumn<bool>("live");     // sent as it is logged, or in the watch's list
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("acknowledged");
        const int full = WatchRelay::kMaxStoredNames;
        QTest::newRow("live, room left") << full - 1 << true << QStringList{"watch_new"} << true;
        QTest::newRow("live, store full") << full << true << QStringList{"watch_new"} << false;
        QTest::newRow("list, room for all") << full - 2 << false << QStringList{"watch_new", "watch_newer"} << true;
        QTest::newRow("list, room for one") << full - 1 << false << QStringList{"watch_new", "watch_newer"} << false;
        QTest::newRow("list, store full, names known")
            << full << false << QStringList{"watch_w0", "watch_w1"} << true;
    }
    void aNameThatCannotBeKeptIsNotAcknowledged()
    {
        QFETCH(int, waiting);
        QFETCH(bool, live);
        QFETCH(QStringList, sent);
        QFETCH(bool, acknowledged);
        Fixture f;
        f.app.acceptEvents = false;
        QVERIFY(f.connectWatch());
        const QStringList before = names(QStringLiteral("watch_w"), waiting);
        f.fillStore(before);
        QCOMPARE(f.relay->pendingEvents().size(), waiting);
        if (live)
            f.ask(map(QStringLiteral("watchEvent"), sent.first()));
        else
            f.ask(map(QStringLiteral("allWatchEvents"), QCborArray::fromStringList(sent)));
        QCOMPARE(f.refusal.has_value(), !acknowledged);
        if (!acknowledged)
            QCOMPARE(*f.refusal, watchsession::kNotKept);
        // The app takes what waits; the watch's lists bring the rest.
        f.watchList = before.mid(before.size() - std::min(qsizetype(WatchRelay::kWatchResendNames), before.size())) + sent;
        f.takeFromApp();
        f.takeFromApp();
        QCOMPARE(f.takeFromApp(), QStringList());
        const QHash<QString, int> counted = f.counted();
        QSet<QString> all(before.cbegin(), before.cend());
        all.unite(QSet<QString>(sent.cbegin(), sent.cend()));
        QCOMPARE(counted.size(), all.size());
        for (auto it = counted.cbegin(); it != counted.cend(); ++it)
            QVERIFY2(it.value() == 1 && all.contains(it.key()), qPrintable(it.key()));
    }

    // What the relay remembers of delivered names is bounded, and what it
    // writes grows with what is new: a batch of names is one line in its
    // journal, and the store file is rewritten only once the journal
    // outgrows it.
    void deliveredNamesAreBoundedAndWrittenInBatches()
    {
        Fixture f;
        f.app.acceptEvents = false;
        QVERIFY(f.connectWatch());
        const QString storePath = f.dir.filePath(QStringLiteral("watch_relay.json"));
        auto stored = [&] {
            QFile file(storePath);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const int total = WatchRelay::kMaxDeliveredNames + 1000;
        for (int start = 0; start < total; start += 1000) {
            f.watchList.clear();
            for (int i = start; i < start + 1000; ++i)
                f.watchList << QStringLiteral("watch_app_count%1").arg(i);
            QCOMPARE(f.takeFromApp().size(), 1000);
        }
        QVERIFY(f.relay->deliveredCount() <= WatchRelay::kMaxDeliveredNames);
        QVERIFY(f.relay->wasDelivered(QStringLiteral("watch_app_count%1").arg(total - 1)));
        // Each name is written as it arrives (pending) and as it is handed
        // over, the store file now and then: a few times its size in all.
        const qsizetype perName = QByteArray("\"watch_app_count1000\",").size();
        QVERIFY2(f.relay->bytesWritten() < 6 * total * perName, qPrintable(QString::number(f.relay->bytesWritten())));
        f.relay->flush();
        QVERIFY(stored().contains(QStringLiteral("watch_app_count%1").arg(total - 1).toUtf8()));
        const QJsonArray kept = QJsonDocument::fromJson(stored()).object().value(QStringLiteral("deliveredEvents")).toArray();
        QVERIFY(!kept.isEmpty());
        QVERIFY(kept.size() <= WatchRelay::kMaxDeliveredNames);
        // What was written is read back.
        f.relay.reset();
        f.makeRelay();
        QVERIFY(f.relay->wasDelivered(QStringLiteral("watch_app_count%1").arg(total - 1)));
        QVERIFY(f.relay->deliveredCount() <= WatchRelay::kMaxDeliveredNames);
    }

    // A watch that sends one new name at a time, with the relay remembering
    // all it may: each name costs a line's worth of writing, not the whole
    // store (the whole process's writes are counted).
    void aNewNameWritesWhatIsNew()
    {
        Fixture f;
        QVERIFY(f.connectWatch());
        // As the watch's lists bring them, a list's worth at a time.
        for (int from = 0; from < WatchRelay::kMaxDeliveredNames; from += 1000) {
            f.watchList.clear();
            for (int i = from; i < std::min(from + 1000, WatchRelay::kMaxDeliveredNames); ++i)
                f.watchList << QStringLiteral("watch_app_count%1").arg(i);
            QCOMPARE(f.takeFromApp().size(), f.watchList.size());
        }
        QCOMPARE(f.relay->deliveredCount(), WatchRelay::kMaxDeliveredNames);
        f.relay->flush(); // the store file now holds them all
        auto written = [] {
            QFile io(QStringLiteral("/proc/self/io"));
            if (io.open(QIODevice::ReadOnly))
                for (const QByteArray& line : io.readAll().split('\n'))
                    if (line.startsWith("wchar:"))
                        return line.mid(6).trimmed().toLongLong();
            return -1LL;
        };
        const qint64 before = written();
        if (before < 0)
            QSKIP("no /proc/self/io");
        constexpr int kNames = 200;
        for (int i = 0; i < kNames; ++i)
            f.ask(map(QStringLiteral("watchEvent"), QStringLiteral("watch_live%1").arg(i)));
        QCOMPARE(f.app.received.size(), kNames);
        const qint64 perName = (written() - before) / kNames;
        QVERIFY2(perName < 1024, qPrintable(QStringLiteral("%1 bytes written per name").arg(perName)));
    }

    // A kill between the record of a hand-over and the app counting it: the
    // name was never counted, so it waits to be handed over again; one the
    // app did count is not. The files are taken as a kill leaves them.
    void aHandOverTheAppNeverCountedIsMadeAgain()
    {
        Fixture f;
        const QString queuePath = f.dir.filePath(AnalyticsQueue::kFileName);
        auto queue = std::make_unique<AnalyticsQueue>(queuePath);
        f.app.counting = queue.get();
        f.relay.reset();
        f.makeRelay(queue.get());
        f.watchList = {QStringLiteral("watch_listed")};
        QVERIFY(f.connectWatch());
        f.ask(map(QStringLiteral("watchEvent"), QStringLiteral("watch_counted")));
        f.app.counting = nullptr; // killed as the app was handed these
        f.ask(map(QStringLiteral("watchEvent"), QStringLiteral("watch_cut_off")));
        QCOMPARE(f.takeFromApp(), QStringList{QStringLiteral("watch_listed")});
        QVERIFY(f.relay->wasDelivered(QStringLiteral("watch_cut_off")));

        QTemporaryDir after;
        for (const QString& file : QDir(f.dir.path()).entryList(QDir::Files))
            QVERIFY(QFile::copy(f.dir.filePath(file), after.filePath(file)));
        const AnalyticsQueue afterQueue(after.filePath(AnalyticsQueue::kFileName));
        testing::LogCapture logs;
        WatchRelay restarted(&f.hostMessenger, &f.app.messenger, after.path(), uniqueName(), &afterQueue);
        QCOMPARE(restarted.pendingEvents(), (QStringList{QStringLiteral("watch_cut_off"), QStringLiteral("watch_listed")}));
        QVERIFY(restarted.wasDelivered(QStringLiteral("watch_counted")));
        QVERIFY(logs.contains(QStringLiteral("had not reached it")));
        // Written down at once: a second kill finds them waiting still.
        WatchRelay again(&f.hostMessenger, &f.app.messenger, after.path(), uniqueName(), &afterQueue);
        QCOMPARE(again.pendingEvents(), restarted.pendingEvents());
        f.relay.reset();
    }

    // The watch never drops a name: a name delivered long ago still counts as
    // delivered, and so do the names of an older store (plain texts).
    void deliveredNamesDoNotAgeOut()
    {
        Fixture f;
        f.relay.reset();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 day = 24LL * 3600 * 1000;
        QJsonArray delivered{QJsonObject{{"name", "watch_old"}, {"at", double(now - 400 * day)}},
                             QJsonObject{{"name", "watch_recent"}, {"at", double(now - day)}}, QStringLiteral("watch_plain")};
        QFile file(f.dir.filePath(QStringLiteral("watch_relay.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"deliveredEvents", delivered}}).toJson());
        file.close();
        f.makeRelay();
        QVERIFY(f.relay->wasDelivered(QStringLiteral("watch_old")));
        QVERIFY(f.relay->wasDelivered(QStringLiteral("watch_recent")));
        QVERIFY(f.relay->wasDelivered(QStringLiteral("watch_plain")));
    }

    // A store that cannot be read is said so in the log and moved aside, and
    // what it still shows is not delivered a second time.
    void corruptStoreIsMovedAsideAndNotDeliveredAgain()
    {
        Fixture f;
        f.relay.reset();
        f.app.acceptEvents = false;
        const QString path = f.dir.filePath(QStringLiteral("watch_relay.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Cut short in the middle of an entry, as a full disk leaves it.
        file.write("{\"designIndex\": 3, \"deliveredEvents\": [{\"name\": \"watch_a\", \"at\": 1.7e12}, "
                   "{\"name\": \"watch_b\", \"a");
        file.close();
        testing::LogCapture logs;
        f.makeRelay();
        QVERIFY(logs.contains(QStringLiteral("could not be read")));
        const QStringList aside = QDir(f.dir.path()).entryList({QStringLiteral("watch_relay.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        f.watchList = {QStringLiteral("watch_a"), QStringLiteral("watch_b"), QStringLiteral("watch_c")};
        QVERIFY(f.connectWatch());
        QCOMPARE(f.takeFromApp(), QStringList{QStringLiteral("watch_c")});
    }

    // What waits in the store file is read back within the store's bound,
    // and a damaged file keeps its pending names pending: the file's other
    // names count as delivered, a name cut short counts as nothing.
    void storedNamesAreReadBack_data()
    {
        auto names = [](int from, int count) {
            QStringList out;
            for (int i = from; i < from + count; ++i)
                out << QStringLiteral("watch_p%1").arg(i);
            return out;
        };
        auto quoted = [](const QStringList& list) { return "\"" + list.join(QStringLiteral("\",\"")).toUtf8() + "\""; };
        const int over = WatchRelay::kMaxStoredNames + 500;
        const QByteArray delivered = "{\"deliveredEvents\":[{\"at\":" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                                     ",\"name\":\"watch_a\"}],\"designIndex\":3,";
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("pending");
        QTest::newRow("intact") << delivered + "\"pendingEvents\":[\"watch_p\",\"watch_a\"]}" << QStringList{"watch_p"};
        QTest::newRow("intact, over the bound") << delivered + "\"pendingEvents\":[" + quoted(names(0, over)) + "]}"
                                                << names(0, WatchRelay::kMaxStoredNames);
        QTest::newRow("cut in the pending list")
            << delivered + "\"pendingEvents\":[\"watch_p\",\"watch_q\",\"watch_cu" << QStringList{"watch_p", "watch_q"};
        QTest::newRow("cut, over the bound") << delivered + "\"pendingEvents\":[" + quoted(names(0, over)) + ",\"wat"
                                             << names(0, WatchRelay::kMaxStoredNames);
        QTest::newRow("pending list first, cut after it")
            << QByteArray("{\"pendingEvents\":[\"watch_p\"],\"deliveredEvents\":[{\"name\":\"watch_a\",\"at\":")
            << QStringList{"watch_p"};
    }
    void storedNamesAreReadBack()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, pending);
        Fixture f;
        f.relay.reset();
        QFile store(f.dir.filePath(QStringLiteral("watch_relay.json")));
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write(file);
        store.close();
        f.makeRelay();
        QCOMPARE(f.relay->pendingEvents(), pending);
        QVERIFY(f.relay->wasDelivered(QStringLiteral("watch_a")));
        QVERIFY(!f.relay->wasDelivered(QStringLiteral("watch_cu")));
        for (const QString& n : pending)
            QVERIFY(!f.relay->wasDelivered(n));
    }

    // The watch's count is a number from outside: one that is no integer
    // (NaN, 1e300) is said to be missing, never converted.
    void eventCountIsReadChecked_data()
    {
        QTest::addColumn<QCborValue>("count");
        QTest::addColumn<QString>("line");
        QTest::newRow("integer") << QCborValue(3) << "watch holds 3 events";
        QTest::newRow("nan") << QCborValue(qQNaN()) << "watch sent no event count";
        QTest::newRow("1e300") << QCborValue(1e300) << "watch sent no event count";
        QTest::newRow("text") << QCborValue(QStringLiteral("3")) << "watch sent no event count";
    }
    void eventCountIsReadChecked()
    {
        QFETCH(QCborValue, count);
        QFETCH(QString, line);
        Fixture f;
        f.eventCount = count;
        testing::LogCapture logs;
        QVERIFY(f.connectWatch());
        QVERIFY(f.takeFromApp().isEmpty());
        QVERIFY(logs.noted(line));
    }

    void takeWithoutWatch()
    {
        Fixture f;
        f.app.acceptEvents = false;
        QVERIFY(f.takeFromApp().isEmpty());
    }

    // Both programs: the relay here, the real watch in its own process.
    void roundTripWithWatchProgram()
    {
        Fixture f;
        f.app.design = 5;
        QTemporaryDir watchData;
        QProcess watch;
        startWatch(watch, watchData.path(), f.name);
        QVERIFY(watch.waitForStarted(5000));
        // The watch asks for the design, takes 5 as its own, finds the qibla
        // and shows its pages: its events arrive here.
        QVERIFY2(QTest::qWaitFor([&] { return f.app.received.contains(QStringLiteral("watch_app_count1")); }, 15000),
                 qPrintable(f.app.received.join(QLatin1Char(','))));
        QVERIFY(f.app.received.contains(QStringLiteral("watch_qibla_success")));
        QVERIFY(f.app.received.contains(QStringLiteral("watch_qibla_viewed")));
        QFile suite(watchData.filePath(QStringLiteral("group.vezorOzira.json")));
        QVERIFY(suite.open(QIODevice::ReadOnly));
        const QJsonObject stored = QJsonDocument::fromJson(suite.readAll()).object();
        QCOMPARE(stored.value(QStringLiteral("WatchCompass")).toInt(), 5);
        QCOMPARE(stored.value(QStringLiteral("WatchCompassSelected")).toBool(), true);
        watch.kill();
        watch.waitForFinished(5000);
    }

    // The real watch, started three times with the host's clock at now,
    // +91 d and +92 d: each start logs its open count, and every pull sends
    // the whole list again. watch_app_count1 is counted once.
    void realWatchCountsItsFirstOpenOnce()
    {
        FakeClockScope fake;
        const QDateTime first = fake.clock.now();
        Fixture f;
        f.relay.reset();
        QTemporaryDir watchData;
        const QList<int> days{0, 91, 92};
        for (int start = 0; start < days.size(); ++start) {
            fake.clock.setNow(first.addDays(days[start]));
            f.makeRelay();
            QProcess watch;
            startWatch(watch, watchData.path(), f.name);
            QVERIFY(watch.waitForStarted(5000));
            const QString opened = QStringLiteral("watch_app_count%1").arg(start + 1);
            const bool arrived = QTest::qWaitFor([&] { return f.counted().contains(opened); }, 15000);
            // The app's pull, with the watch's list coming again.
            f.takeFromApp();
            watch.kill();
            watch.waitForFinished(5000);
            QVERIFY2(arrived, qPrintable(f.app.received.join(QLatin1Char(','))));
            f.relay.reset();
        }
        const QHash<QString, int> counted = f.counted();
        for (int start = 1; start <= days.size(); ++start) {
            const QString opened = QStringLiteral("watch_app_count%1").arg(start);
            QVERIFY2(counted.value(opened) == 1, qPrintable(QStringLiteral("%1 counted %2 times").arg(opened).arg(counted.value(opened))));
        }
    }

    // Names a watch stored in an earlier run (sent while the phone was away)
    // reach the phone at the very next connect, through the pull the relay
    // makes then, not only at the phone's next start.
    void storedEventsHandedOverAtConnect()
    {
        Fixture f;
        f.app.acceptEvents = false; // live names wait in the relay's store too
        QTemporaryDir watchData;
        QFile suite(watchData.filePath(QStringLiteral("group.vezorOzira.json")));
        QVERIFY(suite.open(QIODevice::WriteOnly));
        suite.write(QJsonDocument(QJsonObject{{"WatchEvents", QJsonArray{"watch_from_last_run"}}}).toJson());
        suite.close();
        QProcess watch;
        startWatch(watch, watchData.path(), f.name);
        QVERIFY(watch.waitForStarted(5000));
        const bool handedOver = QTest::qWaitFor([&] { return f.relay->pendingEvents().contains(QStringLiteral("watch_from_last_run")); }, 10000);
        watch.kill();
        watch.waitForFinished(5000);
        QVERIFY2(handedOver, qPrintable(f.relay->pendingEvents().join(QLatin1Char(','))));
    }
};

QTEST_GUILESS_MAIN(TstWatchRelay)
#include "tst_watch_relay.moc"
