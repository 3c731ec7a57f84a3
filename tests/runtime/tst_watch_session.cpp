// The watch session protocol: frames, envelopes, and two endpoints over a
// real local socket (reply matching, time-outs, disconnects, one peer).
#include "runtime/fake_clock.h"
#include "runtime/testing/test_support.h"
#include "runtime/watch_session/frame_codec.h"
#include "runtime/watch_session/session_client.h"
#include "runtime/watch_session/session_envelope.h"
#include "runtime/watch_session/session_server.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTest>
#include <QUuid>

using namespace zenvoro;
using namespace zenvoro::watchsession;

namespace {
QString uniqueName() { return QStringLiteral("zw-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

QCborMap map(const QString& k, const QCborValue& v)
{
    QCborMap m;
    m.insert(k, v);
    return m;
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
        second.connectToServer(p.server.name());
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
};

QTEST_GUILESS_MAIN(TstWatchSession)
#include "tst_watch_session.moc"
