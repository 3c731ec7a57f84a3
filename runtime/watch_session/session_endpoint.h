#pragma once
// One end of the watch session: speaks framed CBOR envelopes over a local
// socket, matches replies to the messages that asked for them, and fails a
// message when there is no peer, when the connection drops before its reply,
// or when the reply does not come within the reply time-out.
//
// A peer cannot hold the connection or this side's memory: what waits to be
// written to it is bounded (a peer that does not read is dropped), a side
// whose messages a peer can make it send bounds the replies it awaits (past
// the bound a message fails at once), a peer
// that sends nothing for the idle time-out or leaves half a frame for the
// part-frame time-out is dropped, and each side pings while it has nothing
// else to say, so a live but quiet peer is never taken for a dead one.
#include "runtime/clock.h"
#include "runtime/repeated_line.h"
#include "runtime/task.h"
#include "runtime/watch_session/frame_codec.h"

#include <QCborMap>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>

class QLocalSocket;

namespace zenvoro::watchsession {

// Failure codes handed to error callbacks.
inline const QString kNotConnected = QStringLiteral("not_connected");
inline const QString kTimedOut = QStringLiteral("timed_out");
inline const QString kDisconnected = QStringLiteral("disconnected");
inline const QString kTooLarge = QStringLiteral("too_large");
inline const QString kNoHandler = QStringLiteral("no_handler");
// The receiver could not keep what the message carried: the sender still
// holds it and sends it again later.
inline const QString kNotKept = QStringLiteral("not_kept");
inline const QString kTooManyWaiting = QStringLiteral("too_many_waiting");

struct SessionError : std::exception {
    explicit SessionError(QString c) : code(std::move(c)), _what(code.toUtf8()) {}
    const char* what() const noexcept override { return _what.constData(); }
    QString code;

private:
    QByteArray _what;
};

class SessionEndpoint : public QObject {
    Q_OBJECT
public:
    using ReplyHandler = std::function<void(const QCborMap&)>;
    using ErrorHandler = std::function<void(const QString& code)>;
    using MessageHandler = std::function<void(const QCborMap& body, ReplyHandler reply)>;

    static constexpr qint64 kDefaultReplyTimeoutMs = 10000;
    static constexpr qint64 kMaxQueuedBytes = 16 * (kMaxFrameBytes + 4);
    static constexpr qint64 kPingIntervalMs = 10000;
    static constexpr qint64 kIdleTimeoutMs = 30000;
    static constexpr qint64 kPartFrameTimeoutMs = 5000;
    static constexpr qint64 kWatchdogMs = 1000;

    explicit SessionEndpoint(QObject* parent = nullptr);
    ~SessionEndpoint() override;

    // Takes over a connected socket (its parent becomes this endpoint); a
    // socket already attached is closed first.
    void attach(QLocalSocket* socket);
    void close();
    bool isConnected() const;
    // The peer has closed its end (or the socket is gone) although this side
    // has not read to the end yet: a new peer may take its place.
    bool peerHungUp() const;
    // Bytes waiting to be written to the peer.
    qint64 queuedBytes() const;
    // What the far side last said about its app; false while not connected.
    bool isPeerReachable() const { return isConnected() && _peerReachable; }

    // Sends a message that expects a reply. Exactly one of the handlers runs,
    // never from inside this call (failures are reported on the next turn).
    void sendMessage(const QCborMap& body, ReplyHandler onReply, ErrorHandler onError);
    // The same as a task; fails with SessionError.
    Task<QCborMap> request(const QCborMap& body);
    // Tells the peer whether this side's app is running.
    void sendState(bool reachable);

    // The handler gets a reply function to call once; a message that no handler
    // takes is answered with the failure code no_handler. A handler that
    // cannot take a message answers with failure(code): the sender's error
    // callback runs with that code instead of its reply callback.
    static QCborMap failure(const QString& code);
    void setMessageHandler(MessageHandler handler) { _handler = std::move(handler); }
    void setReplyTimeoutMs(qint64 ms) { _replyTimeoutMs = ms; }
    // At most this many replies awaited at once; a message past it fails at
    // once with too_many_waiting. 0: no bound.
    void setMaxPendingReplies(int n) { _maxPendingReplies = n; }
    int pendingReplies() const { return int(_pending.size()); }

signals:
    void connectedChanged(bool connected);
    void peerReachableChanged(bool reachable);

private:
    struct Pending {
        ReplyHandler onReply;
        ErrorHandler onError;
        TimerId timer = 0;
    };
    void onReadyRead();
    void onDisconnected();
    void handlePayload(const QByteArray& payload);
    bool writeEnvelopeBytes(const QByteArray& payload);
    void failLater(ErrorHandler onError, const QString& code);
    void failAllPending(const QString& code);
    void setPeerReachable(bool r);
    void watchdog();
    void drop(const QString& why);

    QLocalSocket* _socket = nullptr;
    FrameReader _reader;
    MessageHandler _handler;
    QHash<qint64, Pending> _pending;
    qint64 _nextId = 1;
    quint64 _generation = 0; // bumps per connection so stale replies go nowhere
    qint64 _replyTimeoutMs = kDefaultReplyTimeoutMs;
    int _maxPendingReplies = 0;
    bool _peerReachable = false;
    Timer _watchdog;
    qint64 _lastReceivedMs = 0;
    qint64 _lastSentMs = 0;
    qint64 _partialSinceMs = -1; // when the unfinished frame in the reader began
    log::RepeatedLine _malformedLog{log::Level::Developer}; // a peer may send nothing else
    log::RepeatedLine _dropLog{log::Level::Console};        // a peer may misbehave at every connection
    log::RepeatedLine _tooManyWaitingLog{log::Level::Console}; // a peer may ask without end and never answer
};

} // namespace zenvoro::watchsession
