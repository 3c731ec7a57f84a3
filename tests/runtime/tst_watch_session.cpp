// The watch session protocol: frames, envelopes, and two endpoints over a
// real local socket (reply matching, time-outs, disconnects, one peer), and
// what a hostile local user or a broken peer can do to it: where the socket
// lives, who may talk to whom, peers that do not read, go quiet, stall
// mid-frame or die and come back.
#include "runtime/fake_clock.h"
#include "runtime/testing/test_support.h"
#include "runtime/private_files.h"
#include "runtime/repeated_line.h"
#include "runtime/watch_session/frame_codec.h"
#include "runtime/watch_session/peer_credentials.h"
#include "runtime/watch_session/session_client.h"
#include "runtime/watch_session/session_envelope.h"
#include "runtime/watch_session/session_server.h"
#include "runtime/watch_session/socket_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zenvoro;
using namespace zenvoro::watchsession;
using zenvoro::testing::LogCapture;

namespace {
QString uniqueName() { return QStringLiteral("zw-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

QCborMap map(const QString& k, const QCborValue& v)
{
    QCborMap m;
    m.insert(k, v);
    return m;
}

// A plain socket to a session path that reads and writes only when told: a
// peer that misbehaves on purpose.
struct RawPeer {
    int fd = -1;
    explicit RawPeer(const QString& path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        ::strncpy(addr.sun_path, p.constData(), sizeof(addr.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RawPeer() { hangUp(); }
    void hangUp()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool ok() const { return fd >= 0; }
    // The other end closed or reset the connection.
    bool closedByServer(int realMs = 5000)
    {
        return QTest::qWaitFor([&] {
            char c;
            const ssize_t r = ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
            return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }, realMs);
    }
    bool send(const QByteArray& bytes) { return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size(); }
    bool sendMessage(qint64 id, const QCborMap& body) { return send(*encodeFrame(encodeEnvelope(Envelope::message(id, body)))); }
    // Reads one frame, keeping the event loop running meanwhile.
    std::optional<Envelope> readEnvelope(int realMs = 5000)
    {
        QByteArray buf;
        std::optional<Envelope> out;
        // A wait that runs out leaves `out` empty, which the caller checks.
        (void)QTest::qWaitFor([&] {
            pollfd p{fd, POLLIN, 0};
            while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
                char chunk[4096];
                const ssize_t n = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
                if (n <= 0)
                    return true;
                buf.append(chunk, n);
            }
            FrameReader reader;
            QList<QByteArray> frames;
            reader.feed(buf, frames);
            for (const QByteArray& f : frames)
                if (auto e = decodeEnvelope(f); e && e->kind != Envelope::Kind::Ping) {
                    out = e;
                    return true;
                }
            return false;
        }, realMs);
        return out;
    }
};

// Runs fn in a child process as the unprivileged user "nobody" (needs root);
// answers the child's exit code.
template <typename Fn> int asNobody(Fn fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Starts a child process as user "nobody" (the tests run as root): `setup`
// runs there and gives an empty text when the child is ready, else why not;
// a ready child then runs `serve` until it is killed. The parent learns over
// a pipe that the child is ready or why it could not start, at once: it
// keeps no write end of the pipe itself, so a child that ends without a
// word ends the wait. Empty when ready (pid set), else the cause.
template <typename Setup, typename Serve> QString startAsNobody(pid_t& pid, Setup setup, Serve serve)
{
    pid = -1;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(::strerror(errno)));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(::strerror(errno)));
    }
    if (child == 0) {
        ::close(ready[0]);
        auto report = [&](const QByteArray& what) {
            [[maybe_unused]] const ssize_t w = ::write(ready[1], what.constData(), size_t(what.size()));
        };
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            report(QByteArray("becoming nobody: ") + ::strerror(errno));
            ::_exit(90);
        }
        const QByteArray why = setup();
        if (!why.isEmpty()) {
            report(why);
            ::_exit(91);
        }
        report("r");
        ::close(ready[1]);
        serve();
        ::_exit(0);
    }
    ::close(ready[1]);
    QByteArray said;
    char buf[256];
    pollfd p{ready[0], POLLIN, 0};
    // Real time: a child that neither speaks nor ends is stuck.
    while (::poll(&p, 1, 10000) > 0) {
        const ssize_t n = ::read(ready[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(buf, n);
        if (said == "r")
            break;
    }
    ::close(ready[0]);
    if (said == "r") {
        pid = child;
        return QString();
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QString how = WIFEXITED(status) ? QStringLiteral("exit status %1").arg(WEXITSTATUS(status))
                                          : QStringLiteral("signal %1").arg(WTERMSIG(status));
    return QStringLiteral("the child of user nobody did not start: %1 (%2)")
        .arg(said.isEmpty() ? QStringLiteral("no word from it") : QString::fromLocal8Bit(said), how);
}

// The child's cause for a failed call, with the path it was given.
inline QByteArray failed(const char* call, const QByteArray& path)
{
    return QByteArray(call) + ' ' + path + ": " + ::strerror(errno);
}

// A server and a connected client in this process.
struct Pair {
    SessionServer server{uniqueName()};
    SessionClient client{server.name()};
    bool connect()
    {
        if (!server.listen())
            return false;
        client.start();
        return QTest::qWaitFor([&] { return server.endpoint().isConnected() && client.endpoint().isConnected(); }, 5000);
    }
};
} // namespace

class TstWatchSession : public QObject {
    Q_OBJECT
private slots:
    void framesSplitAndJoined()
    {
        QByteArray stream;
        stream += *encodeFrame("one");
        stream += *encodeFrame(QByteArray());
        stream += *encodeFrame("three");
        FrameReader reader;
        QList<QByteArray> out;
        for (char c : stream) // byte by byte
            QVERIFY(reader.feed(QByteArray(1, c), out));
        QCOMPARE(out, (QList<QByteArray>{"one", "", "three"}));
        QCOMPARE(reader.buffered(), 0);
    }

    void oversizedFrameRejected()
    {
        QVERIFY(!encodeFrame(QByteArray(kMaxFrameBytes + 1, 'x')));
        QByteArray header(4, 0);
        header[0] = char(0x7f); // announces ~2 GB
        FrameReader reader;
        QList<QByteArray> out;
        QVERIFY(!reader.feed(header, out));
        QVERIFY(reader.failed());
        QVERIFY(!reader.feed(*encodeFrame("ok"), out));
        QVERIFY(out.isEmpty());
    }

    void envelopesKeepTypes()
    {
        QCborMap body;
        body.insert(QStringLiteral("selectedCompass"), 4);
        body.insert(QStringLiteral("name"), QStringLiteral("4"));
        auto e = decodeEnvelope(encodeEnvelope(Envelope::reply(7, body)));
        QVERIFY(e);
        QCOMPARE(e->kind, Envelope::Kind::Reply);
        QCOMPARE(e->id, 7);
        QVERIFY(e->body.value(QStringLiteral("selectedCompass")).isInteger());
        QVERIFY(e->body.value(QStringLiteral("name")).isString());
        QVERIFY(!decodeEnvelope("not cbor"));
        QCborMap bad;
        bad.insert(QStringLiteral("kind"), QStringLiteral("message"));
        bad.insert(QStringLiteral("id"), QStringLiteral("1"));
        bad.insert(QStringLiteral("body"), QCborMap());
        QVERIFY(!decodeEnvelope(QCborValue(bad).toCbor()));
    }

    void repliesMatchedToRequests()
    {
        Pair p;
        QVERIFY(p.connect());
        // The server answers the second message first.
        QList<SessionEndpoint::ReplyHandler> held;
        p.server.endpoint().setMessageHandler([&](const QCborMap& body, SessionEndpoint::ReplyHandler reply) {
            if (body.value(QStringLiteral("n")).toInteger() == 1)
                held.append(reply);
            else
                reply(map(QStringLiteral("echo"), body.value(QStringLiteral("n"))));
        });
        qint64 first = -1, second = -1;
        p.client.endpoint().sendMessage(map(QStringLiteral("n"), 1), [&](const QCborMap& r) { first = r.value(QStringLiteral("echo")).toInteger(); }, nullptr);
        p.client.endpoint().sendMessage(map(QStringLiteral("n"), 2), [&](const QCborMap& r) { second = r.value(QStringLiteral("echo")).toInteger(); }, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return second != -1 && held.size() == 1; }, 5000));
        QCOMPARE(first, -1);
        held.first()(map(QStringLiteral("echo"), 1));
        held.first()(map(QStringLiteral("echo"), 99)); // a second reply goes nowhere
        QVERIFY(QTest::qWaitFor([&] { return first != -1; }, 5000));
        QCOMPARE(first, 1);
        QCOMPARE(second, 2);
        QCOMPARE(p.client.endpoint().pendingReplies(), 0);
    }

    // A handler answers with a body, or with failure(code): the sender's
    // error callback then runs with that code, its reply callback not at all.
    void handlerAnswersOrFails_data()
    {
        QTest::addColumn<QCborMap>("answer");
        QTest::addColumn<QString>("code"); // empty: a reply with the answer
        QCborMap withMore = SessionEndpoint::failure(kNotKept);
        withMore.insert(QStringLiteral("status"), QStringLiteral("success"));
        QTest::newRow("a body") << map(QStringLiteral("status"), QStringLiteral("success")) << QString();
        QTest::newRow("an empty body") << QCborMap() << QString();
        QTest::newRow("not kept") << SessionEndpoint::failure(kNotKept) << kNotKept;
        QTest::newRow("another code") << SessionEndpoint::failure(QStringLiteral("busy")) << QStringLiteral("busy");
        QTest::newRow("a failure key among others is a body") << withMore << QString();
    }
    void handlerAnswersOrFails()
    {
        QFETCH(QCborMap, answer);
        QFETCH(QString, code);
        Pair p;
        QVERIFY(p.connect());
        p.server.endpoint().setMessageHandler([&](const QCborMap&, SessionEndpoint::ReplyHandler reply) { reply(answer); });
        std::optional<QCborMap> replied;
        std::optional<QString> failed;
        p.client.endpoint().sendMessage(map(QStringLiteral("watchEvent"), QStringLiteral("watch_a")), [&](const QCborMap& r) { replied = r; },
                                        [&](const QString& c) { failed = c; });
        QVERIFY(QTest::qWaitFor([&] { return replied || failed; }, 5000));
        if (code.isEmpty()) {
            QVERIFY(!failed);
            QCOMPARE(*replied, answer);
        } else {
            QVERIFY(!replied);
            QCOMPARE(*failed, code);
        }
        QCOMPARE(p.client.endpoint().pendingReplies(), 0);
    }

    void noPeerAndTimeout()
    {
        FakeClockScope clock;
        SessionEndpoint lonely;
        QString code;
        lonely.sendMessage(QCborMap(), nullptr, [&](const QString& c) { code = c; });
        QVERIFY(code.isEmpty()); // never from inside the call
        clock.clock.flush();
        QCOMPARE(code, kNotConnected);

        Pair p;
        QVERIFY(p.connect());
        p.server.endpoint().setMessageHandler([](const QCborMap&, SessionEndpoint::ReplyHandler) {}); // never answers
        QString err;
        bool replied = false;
        p.client.endpoint().sendMessage(QCborMap(), [&](const QCborMap&) { replied = true; }, [&](const QString& c) { err = c; });
        clock.clock.advance(SessionEndpoint::kDefaultReplyTimeoutMs - 1);
        QVERIFY(err.isEmpty());
        clock.clock.advance(1);
        QCOMPARE(err, kTimedOut);
        QVERIFY(!replied);
    }

    // A side that bounds the replies it awaits sends nothing past the bound:
    // such a message fails at once (never from inside the call), the waits
    // open keep their replies and time-outs, and when one ends there is room
    // again. Without a bound every message waits.
    void awaitedRepliesAreBounded_data()
    {
        QTest::addColumn<int>("bound");
        QTest::newRow("bound of 3") << 3;
        QTest::newRow("no bound") << 0;
    }
    void awaitedRepliesAreBounded()
    {
        QFETCH(int, bound);
        FakeClockScope clock;
        Pair p;
        QVERIFY(p.connect());
        p.client.endpoint().setMaxPendingReplies(bound);
        int received = 0;
        QList<SessionEndpoint::ReplyHandler> held;
        p.server.endpoint().setMessageHandler([&](const QCborMap&, SessionEndpoint::ReplyHandler reply) {
            ++received;
            held << reply;
        });
        constexpr int kSent = 8;
        QStringList errors;
        int replies = 0;
        for (int i = 0; i < kSent; ++i)
            p.client.endpoint().sendMessage(map(QStringLiteral("n"), i), [&](const QCborMap&) { ++replies; },
                                            [&](const QString& c) { errors << c; });
        QVERIFY(errors.isEmpty());
        const int waiting = bound > 0 ? bound : kSent;
        QCOMPARE(p.client.endpoint().pendingReplies(), waiting);
        clock.clock.flush();
        QCOMPARE(errors, QStringList(QList<QString>(kSent - waiting, kTooManyWaiting)));
        QVERIFY(QTest::qWaitFor([&] { return received == waiting; }, 5000));
        // A reply makes room for one message more.
        held.takeFirst()(QCborMap());
        QVERIFY(QTest::qWaitFor([&] { return replies == 1; }, 5000));
        p.client.endpoint().sendMessage(map(QStringLiteral("n"), kSent), nullptr, [&](const QString& c) { errors << c; });
        QCOMPARE(p.client.endpoint().pendingReplies(), waiting);
        // The waits end by their time-out.
        clock.clock.advance(SessionEndpoint::kDefaultReplyTimeoutMs);
        QCOMPARE(p.client.endpoint().pendingReplies(), 0);
        QCOMPARE(errors.count(kTimedOut), waiting);
        QCOMPARE(errors.count(kTooManyWaiting), kSent - waiting);
    }

    void disconnectFailsPendingAndClientReconnects()
    {
        FakeClockScope clock;
        Pair p;
        QVERIFY(p.connect());
        p.server.endpoint().setMessageHandler([](const QCborMap&, SessionEndpoint::ReplyHandler) {});
        QString err;
        p.client.endpoint().sendMessage(QCborMap(), nullptr, [&](const QString& c) { err = c; });
        QVERIFY(QTest::qWaitFor([&] { return p.client.endpoint().pendingReplies() == 1; }, 1000));
        p.server.endpoint().close();
        QVERIFY(QTest::qWaitFor([&] {
            clock.clock.flush();
            return err == kDisconnected;
        }, 5000));
        clock.clock.advance(SessionClient::kReconnectMs);
        QVERIFY(QTest::qWaitFor([&] { return p.server.endpoint().isConnected(); }, 5000));
    }

    void onePeerAtATime()
    {
        Pair p;
        QVERIFY(p.connect());
        QLocalSocket second;
        bool dropped = false;
        connect(&second, &QLocalSocket::disconnected, this, [&] { dropped = true; });
        second.connectToServer(p.server.fullServerName());
        QVERIFY(QTest::qWaitFor([&] { return dropped || second.state() == QLocalSocket::UnconnectedState; }, 5000));
        QVERIFY(p.client.endpoint().isConnected());
    }

    void reachableStateAndNoHandler()
    {
        Pair p;
        QVERIFY(p.connect());
        QVERIFY(!p.client.endpoint().isPeerReachable());
        p.server.endpoint().sendState(true);
        QVERIFY(QTest::qWaitFor([&] { return p.client.endpoint().isPeerReachable(); }, 5000));
        QString err;
        p.client.endpoint().sendMessage(QCborMap(), nullptr, [&](const QString& c) { err = c; });
        QVERIFY(QTest::qWaitFor([&] { return !err.isEmpty(); }, 5000));
        QCOMPARE(err, kNoHandler);
        p.server.endpoint().close();
        QVERIFY(QTest::qWaitFor([&] { return !p.client.endpoint().isConnected(); }, 5000));
        QVERIFY(!p.client.endpoint().isPeerReachable());
    }

    void liveServerNameNotStolen()
    {
        Pair p;
        QVERIFY(p.server.listen());
        SessionServer other(p.server.name());
        QVERIFY(!other.listen());
        QVERIFY(p.server.isListening());
    }

    // The socket is in a directory only this user can enter, never under a
    // fixed name in the shared temporary directory.
    void socketLivesInThePrivateRuntimeDir()
    {
        Pair p;
        QVERIFY(p.connect());
        const QString path = p.server.fullServerName();
        const QString dir = QFileInfo(path).absolutePath();
        QCOMPARE(dir, privateRuntimeDir());
        QVERIFY(dir != QDir::tempPath());
        struct stat st{};
        QCOMPARE(::lstat(QFile::encodeName(dir).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 077), 0);

        // A runtime dir others may enter is not used; one of our own is.
        QTemporaryDir wide;
        ::chmod(QFile::encodeName(wide.path()).constData(), 0755);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(wide.path()));
        QVERIFY(!privateRuntimeDir().startsWith(wide.path()));
        QTemporaryDir own;
        ::chmod(QFile::encodeName(own.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own.path()));
        QCOMPARE(privateRuntimeDir(), own.path());
        QCOMPARE(socketPath(QStringLiteral("x")), own.path() + QStringLiteral("/x"));
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // A session name is a name in the private runtime directory: one that
    // could reach elsewhere relative to it gives no path. And the server
    // takes over only a stale socket under its name: any other file there is
    // left as it was (and the session not served), never removed.
    void onlyANameAndOnlyAStaleSocketAreTaken_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("relative path") << "../zw-file";
        QTest::newRow("path below") << "zw/file";
        QTest::newRow("parent") << "..";
        QTest::newRow("empty") << "";
    }
    void onlyANameAndOnlyAStaleSocketAreTaken()
    {
        QFETCH(QString, name);
        QString error;
        QVERIFY(socketPath(name, &error).isEmpty());
        QVERIFY2(error.contains(QStringLiteral("not empty, without \"/\" or \"..\"")), qPrintable(error));
        QVERIFY(!SessionServer(name).listen());

        // A file of the person's under a plain name stays.
        const QString plain = uniqueName();
        const QString path = socketPath(plain);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data\n");
        f.close();
        const auto removeFile = qScopeGuard([&] { QFile::remove(path); });
        LogCapture logs;
        {
            SessionServer server(plain);
            QVERIFY(!server.listen());
        }
        QVERIFY(logs.contains(QStringLiteral("is not a socket")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("data\n"));
        f.close();
        // A socket left by a run that crashed is taken over.
        QFile::remove(path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(addr.sun_path, encoded.constData(), std::min(size_t(encoded.size()), sizeof(addr.sun_path) - 1));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd); // nobody listens on it: what a crash leaves
        SessionServer server(plain);
        QVERIFY(server.listen());
    }

    // Neither side trusts a peer that runs as another user: the server turns
    // it away before reading a frame, the client hangs up on such a listener.
    void peersOfAnotherUserAreRefused()
    {
        Pair p;
        QVERIFY(p.server.listen());
        setTrustedUidForTests(::geteuid() + 1);
        LogCapture logs;
        // The server's side, against a peer that checks nothing itself.
        {
            RawPeer raw(p.server.fullServerName());
            QVERIFY(raw.ok());
            QVERIFY(QTest::qWaitFor([&] { return logs.contains(QStringLiteral("refused a peer of another user")); }, 5000));
            QVERIFY(!p.server.endpoint().isConnected());
        }
        // The client's side.
        p.client.start();
        QVERIFY(QTest::qWaitFor([&] { return logs.contains(QStringLiteral("not run by this user")); }, 5000));
        QVERIFY(!p.client.endpoint().isConnected());
        QVERIFY(!p.server.endpoint().isConnected());
        setTrustedUidForTests(std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return p.client.endpoint().isConnected(); }, 5000));
    }

    // What a broken or foreign peer can make happen again and again is
    // logged once, then at most once an interval, with a count of the lines
    // left out: each malformed frame, each connection dropped for breaking
    // the protocol, each retry against a listener of another user.
    void repeatedTroubleIsLoggedSparingly()
    {
        FakeClockScope fake;
        LogCapture logs;
        const QString malformed = QStringLiteral("dropped a malformed frame");
        SessionServer server(uniqueName());
        QVERIFY(server.listen());
        server.endpoint().setMessageHandler([](const QCborMap&, SessionEndpoint::ReplyHandler reply) { reply(QCborMap()); });
        auto sendGarbage = [&](int frames) {
            RawPeer raw(server.fullServerName());
            QVERIFY(raw.ok());
            for (int i = 0; i < frames; ++i)
                QVERIFY(raw.send(*encodeFrame(QByteArray("\xff not cbor"))));
            QVERIFY(raw.sendMessage(1, map(QStringLiteral("x"), 1)));
            QVERIFY(raw.readEnvelope()); // the frames before it were read
            raw.hangUp();
            QVERIFY(QTest::qWaitFor([&] { return !server.endpoint().isConnected(); }, 5000));
        };
        sendGarbage(20);
        QCOMPARE(logs.notedCount(malformed), 1);
        fake.clock.advance(log::RepeatedLine::kIntervalMs);
        sendGarbage(1);
        QCOMPARE(logs.notedCount(malformed), 2);
        if (log::developerLogEnabled())
            QVERIFY(logs.contains(QStringLiteral("(19 more like it since the last)")));

        // A peer that breaks the protocol at every connection is dropped
        // each time, with one line a minute.
        const QString dropped = QStringLiteral("oversized frame from peer; closing the connection");
        auto sendOversized = [&] {
            RawPeer raw(server.fullServerName());
            QVERIFY(raw.ok());
            QVERIFY(QTest::qWaitFor([&] { return server.endpoint().isConnected(); }, 5000));
            QVERIFY(raw.send(QByteArray("\x7f\0\0\0", 4))); // announces ~2 GB
            QVERIFY(QTest::qWaitFor([&] { return !server.endpoint().isConnected(); }, 5000));
        };
        for (int i = 0; i < 10; ++i)
            sendOversized();
        QCOMPARE(logs.lines.filter(dropped).size(), 1);
        fake.clock.advance(log::RepeatedLine::kIntervalMs);
        sendOversized();
        QCOMPARE(logs.lines.filter(dropped).size(), 2);
        QVERIFY(logs.lines.filter(dropped).last().contains(QStringLiteral("(9 more like it since the last)")));

        const QString refused = QStringLiteral("not run by this user");
        const QString name = uniqueName();
        QLocalServer foreign;
        QVERIFY(foreign.listen(socketPath(name)));
        QList<QLocalSocket*> met;
        connect(&foreign, &QLocalServer::newConnection, &foreign, [&] {
            while (QLocalSocket* s = foreign.nextPendingConnection())
                met << s;
        });
        // Hung up on, and the next try scheduled, by the time our end closes.
        auto metAndLeft = [&](int n) {
            return QTest::qWaitFor([&] { return met.size() == n && met.last()->state() == QLocalSocket::UnconnectedState; }, 5000);
        };
        setTrustedUidForTests(::geteuid() + 1);
        const auto trustOwnUserAgain = qScopeGuard([] { setTrustedUidForTests(std::nullopt); });
        SessionClient client(name);
        client.start();
        // A try every second for a minute: one line.
        for (int tries = 1;; ++tries) {
            QVERIFY(metAndLeft(tries));
            if (tries == 60)
                break;
            fake.clock.advance(SessionClient::kReconnectMs);
        }
        QCOMPARE(logs.lines.filter(refused).size(), 1);
        fake.clock.advance(SessionClient::kReconnectMs);
        QVERIFY(metAndLeft(61));
        QCOMPARE(logs.lines.filter(refused).size(), 2);
        QVERIFY(logs.lines.filter(refused).last().contains(QStringLiteral("(59 more like it since the last)")));
        client.stop();
    }

    // Any process of the machine can knock at the server as often as it
    // likes: a watch turned away while another is served, and a peer of
    // another user, are each noted once a minute.
    void knockingPeersAreNotedSparingly()
    {
        FakeClockScope fake;
        LogCapture logs;
        SessionServer server(uniqueName());
        QVERIFY(server.listen());
        server.endpoint().setMessageHandler([](const QCborMap&, SessionEndpoint::ReplyHandler reply) { reply(QCborMap()); });
        auto knock = [&](int times) {
            for (int i = 0; i < times; ++i) {
                RawPeer raw(server.fullServerName());
                QVERIFY(raw.ok());
                QVERIFY(raw.closedByServer());
            }
        };

        RawPeer watch(server.fullServerName());
        QVERIFY(watch.ok());
        QVERIFY(QTest::qWaitFor([&] { return server.endpoint().isConnected(); }, 5000));
        const QString turnedAway = QStringLiteral("a second watch was turned away");
        knock(10);
        QCOMPARE(logs.notedCount(turnedAway), 1);
        // A minute on, the silent watch has been let go; the next one is
        // served and the knocks after it are noted again.
        fake.clock.advance(log::RepeatedLine::kIntervalMs);
        QVERIFY(!server.endpoint().isConnected());
        RawPeer next(server.fullServerName());
        QVERIFY(QTest::qWaitFor([&] { return server.endpoint().isConnected(); }, 5000));
        knock(1);
        QCOMPARE(logs.notedCount(turnedAway), 2);
        QVERIFY(server.endpoint().isConnected());
        if (log::developerLogEnabled())
            QVERIFY(logs.lines.filter(turnedAway).last().contains(QStringLiteral("(9 more like it since the last)")));
        next.hangUp();
        QVERIFY(QTest::qWaitFor([&] { return !server.endpoint().isConnected(); }, 5000));

        setTrustedUidForTests(::geteuid() + 1);
        const auto trustOwnUserAgain = qScopeGuard([] { setTrustedUidForTests(std::nullopt); });
        const QString refused = QStringLiteral("refused a peer of another user");
        knock(10);
        QCOMPARE(logs.lines.filter(refused).size(), 1);
        fake.clock.advance(log::RepeatedLine::kIntervalMs);
        knock(1);
        QCOMPARE(logs.lines.filter(refused).size(), 2);
        QVERIFY(logs.lines.filter(refused).last().contains(QStringLiteral("(9 more like it since the last)")));
        QVERIFY(!server.endpoint().isConnected());
    }

    // With a second user on the machine (the tests run as root): that user
    // can neither reach our socket, nor make our client talk to its listener,
    // nor keep our host from serving by listening first.
    void secondUserCanNeitherReachNorHoldTheSession()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run a second user; the modes and the peer check are tested above");
        Pair p;
        QVERIFY(p.server.listen());
        const QByteArray ours = QFile::encodeName(p.server.fullServerName());
        const int reached = asNobody([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            ::strncpy(addr.sun_path, ours.constData(), sizeof(addr.sun_path) - 1);
            return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 ? 1 : 0;
        });
        QCOMPARE(reached, 0);

        // A listener of "nobody" in a directory of its own.
        QTemporaryDir dir;
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534) == 0);
        const QString foreign = dir.path() + QStringLiteral("/s");
        const QByteArray fpath = QFile::encodeName(foreign);
        const QByteArray state = *encodeFrame(encodeEnvelope(Envelope::state(true)));
        int fd = -1;
        pid_t pid = -1;
        const QString why = startAsNobody(
            pid,
            [&]() -> QByteArray {
                fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                ::strncpy(addr.sun_path, fpath.constData(), sizeof(addr.sun_path) - 1);
                if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
                    return failed("bind", fpath);
                if (::listen(fd, 8) != 0)
                    return failed("listen", fpath);
                ::chmod(fpath.constData(), 0777);
                return {};
            },
            [&] {
                for (;;) { // answer every caller with a frame it must not trust
                    const int c = ::accept(fd, nullptr, nullptr);
                    if (c < 0)
                        return;
                    [[maybe_unused]] const ssize_t n = ::send(c, state.constData(), size_t(state.size()), MSG_NOSIGNAL);
                }
            });
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const auto stopChild = qScopeGuard([pid] {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        });
        SessionClient client(foreign);
        LogCapture logs;
        client.start();
        QVERIFY(QTest::qWaitFor([&] { return logs.contains(QStringLiteral("not run by this user")); }, 5000));
        QVERIFY(!client.endpoint().isConnected());
        QVERIFY(!client.endpoint().isPeerReachable());
        client.stop();
        // Our host takes the name back instead of yielding it.
        SessionServer server(foreign);
        QVERIFY(server.listen());
        SessionClient mine(foreign);
        mine.start();
        QVERIFY(QTest::qWaitFor([&] { return server.endpoint().isConnected() && mine.endpoint().isConnected(); }, 5000));
    }

    // A child of the second user that cannot start (here: it may not enter
    // the directory of its socket, as under a private TMPDIR) is reported at
    // once with its cause; the test that needs it fails instead of waiting.
    void childOfSecondUserThatCannotStartIsReportedAtOnce()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run a second user");
        QTemporaryDir closed; // 0700, root's
        QVERIFY(closed.isValid());
        const QByteArray path = QFile::encodeName(closed.filePath(QStringLiteral("s")));
        pid_t pid = -1;
        const QString why = startAsNobody(
            pid,
            [&]() -> QByteArray {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                ::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
                return ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 ? QByteArray() : failed("bind", path);
            },
            [] {});
        QCOMPARE(pid, pid_t(-1));
        QVERIFY2(why.contains(QStringLiteral("bind ") + closed.path()) && why.contains(QStringLiteral("Permission denied"))
                     && why.contains(QStringLiteral("exit status 91")),
                 qPrintable(why));
    }

    // A peer that sends but never reads cannot make the other side hold its
    // replies: once the queue is full, the peer is dropped.
    void peerThatDoesNotReadIsDropped()
    {
        SessionServer server(uniqueName());
        QVERIFY(server.listen());
        const QByteArray big(48 * 1024, 'x');
        server.endpoint().setMessageHandler([&](const QCborMap&, SessionEndpoint::ReplyHandler reply) {
            QCborMap r;
            r.insert(QStringLiteral("pad"), big);
            reply(r);
        });
        RawPeer peer(server.fullServerName());
        QVERIFY(peer.ok());
        QVERIFY(QTest::qWaitFor([&] { return server.endpoint().isConnected(); }, 5000));
        qint64 most = 0;
        for (int i = 0; i < 200 && server.endpoint().isConnected(); ++i) {
            peer.sendMessage(i + 1, map(QStringLiteral("request"), QStringLiteral("getCurrentCompass")));
            QCoreApplication::processEvents();
            most = std::max(most, server.endpoint().queuedBytes());
        }
        QVERIFY(QTest::qWaitFor([&] { return !server.endpoint().isConnected(); }, 5000));
        QVERIFY(most <= SessionEndpoint::kMaxQueuedBytes);
    }

    // A peer that goes quiet, or stops in the middle of a frame, frees the
    // only slot after the idle or the part-frame time-out.
    void quietOrStalledPeerFreesTheSlot_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<qint64>("freedAfterMs");
        QTest::newRow("quiet") << QByteArray() << SessionEndpoint::kIdleTimeoutMs;
        QByteArray half(4, 0);
        half[3] = 100; // announces 100 bytes
        half += "abc";
        QTest::newRow("half a frame") << half << SessionEndpoint::kPartFrameTimeoutMs;
    }
    void quietOrStalledPeerFreesTheSlot()
    {
        QFETCH(QByteArray, sent);
        QFETCH(qint64, freedAfterMs);
        FakeClockScope clock;
        SessionServer server(uniqueName());
        QVERIFY(server.listen());
        RawPeer peer(server.fullServerName());
        QVERIFY(peer.ok());
        QVERIFY(QTest::qWaitFor([&] { return server.endpoint().isConnected(); }, 5000));
        if (!sent.isEmpty()) {
            QVERIFY(peer.send(sent));
            QTest::qWait(20); // let the bytes be read
        }
        for (qint64 t = 0; t + SessionEndpoint::kWatchdogMs < freedAfterMs; t += SessionEndpoint::kWatchdogMs) {
            clock.clock.advance(SessionEndpoint::kWatchdogMs);
            QCoreApplication::processEvents();
        }
        QVERIFY(server.endpoint().isConnected());
        clock.clock.advance(2 * SessionEndpoint::kWatchdogMs);
        QVERIFY(QTest::qWaitFor([&] { return !server.endpoint().isConnected(); }, 5000));
        // The next watch is served.
        RawPeer next(server.fullServerName());
        QVERIFY(QTest::qWaitFor([&] { return server.endpoint().isConnected(); }, 5000));
    }

    // Both sides ping while they have nothing to say: a live, idle watch is
    // never taken for a dead one.
    void idleButLivePeersStayConnected()
    {
        FakeClockScope clock;
        Pair p;
        QVERIFY(p.connect());
        for (qint64 t = 0; t < 3 * SessionEndpoint::kIdleTimeoutMs; t += SessionEndpoint::kWatchdogMs) {
            clock.clock.advance(SessionEndpoint::kWatchdogMs);
            QTest::qWait(1);
        }
        QVERIFY(p.server.endpoint().isConnected());
        QVERIFY(p.client.endpoint().isConnected());
    }

    // A watch killed and started again at once is served, although its old
    // connection has not been read to its end yet.
    void watchRestartedAtOnceIsServed()
    {
        SessionServer server(uniqueName());
        QVERIFY(server.listen());
        server.endpoint().setMessageHandler([](const QCborMap&, SessionEndpoint::ReplyHandler reply) { reply(map("ok", true)); });
        for (int round = 0; round < 5; ++round) {
            auto old = std::make_unique<RawPeer>(server.fullServerName());
            QVERIFY(old->ok());
            QVERIFY(QTest::qWaitFor([&] { return server.endpoint().isConnected(); }, 5000));
            old->hangUp(); // the watch dies; nothing is read here before the next one calls
            RawPeer fresh(server.fullServerName());
            QVERIFY(fresh.ok());
            QVERIFY(fresh.sendMessage(1, map(QStringLiteral("request"), QStringLiteral("x"))));
            const auto answer = fresh.readEnvelope();
            QVERIFY2(answer && answer->kind == Envelope::Kind::Reply, "the new watch was turned away");
            QVERIFY(answer->body.value(QStringLiteral("ok")).toBool());
        }
    }
};

QTEST_GUILESS_MAIN(TstWatchSession)
#include "tst_watch_session.moc"
