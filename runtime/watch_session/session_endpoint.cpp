/*
 * Runs one connection at a time: attach() sets up the per-connection state and onDisconnected()
 * tears it down. Incoming bytes go from onReadyRead() through the frame reader to handlePayload(),
 * which settles an awaited reply, updates the peer's state or calls the message handler; outgoing
 * envelopes leave through writeEnvelopeBytes(). Both directions stamp the times that watchdog()
 * compares with its limits. Callbacks may close or replace the connection, so the read loop and
 * the reply function compare _generation before they go on.
 */
#include "runtime/watch_session/session_endpoint.h"
#include "runtime/log.h"
#include "runtime/watch_session/session_envelope.h"

#include <QLocalSocket>
#include <poll.h>

namespace zenvoro::watchsession {

namespace {
// The key of a handler's failure answer: bodies on the wire have text keys
// only, so no reply can be taken for it.
constexpr qint64 kFailureKey = -1;

std::optional<QString> failureCode(const QCborMap& reply)
{
    // An absent key gives an undefined value, which is not a string, so an ordinary reply yields
    // nothing here. A map with further entries counts as an ordinary reply too.
    const QCborValue code = reply.value(kFailureKey);
    if (reply.size() != 1 || !code.isString())
        return std::nullopt;
    return code.toString();
}
} // namespace

QCborMap SessionEndpoint::failure(const QString& code)
{
    QCborMap m;
    m.insert(kFailureKey, code);
    return m;
}

SessionEndpoint::SessionEndpoint(QObject* parent) : QObject(parent) {}

SessionEndpoint::~SessionEndpoint()
{
    // Nobody may be called back from a dying endpoint.
    for (auto& p : _pending)
        Clock::instance().cancel(p.timer);
    _pending.clear();
    if (_socket) {
        // Cut off first: abort() can emit disconnected, and onDisconnected() would then emit
        // signals from an endpoint that is being destroyed.
        _socket->disconnect(this);
        _socket->abort();
    }
}

void SessionEndpoint::attach(QLocalSocket* socket)
{
    // Ends the old connection completely, so that its awaited messages fail with kDisconnected and
    // are not matched against the new peer's replies.
    close();
    _socket = socket;
    _socket->setParent(this);
    // Half a frame left from the last connection would otherwise be joined to this one's first
    // bytes.
    _reader = FrameReader();
    ++_generation;
    // Both clocks start now; with times from an earlier connection the watchdog could drop the new
    // peer as silent at its first tick.
    const qint64 now = Clock::instance().monotonicMs();
    _lastReceivedMs = now;
    _lastSentMs = now;
    _partialSinceMs = -1;
    connect(_socket, &QLocalSocket::readyRead, this, &SessionEndpoint::onReadyRead);
    connect(_socket, &QLocalSocket::disconnected, this, &SessionEndpoint::onDisconnected);
    _watchdog.startPeriodic(kWatchdogMs, [this] { watchdog(); });
    emit connectedChanged(true);
    // A listener may have closed the connection already (a peer that only
    // probed the name and hung up).
    if (_socket && _socket->bytesAvailable() > 0)
        onReadyRead();
}

void SessionEndpoint::close()
{
    if (!_socket)
        return;
    // Keeps abort() from reaching onDisconnected() through the signal; it is called directly
    // below, whatever state the socket was in.
    _socket->disconnect(this);
    _socket->abort();
    onDisconnected();
}

bool SessionEndpoint::isConnected() const { return _socket && _socket->state() == QLocalSocket::ConnectedState; }

bool SessionEndpoint::peerHungUp() const
{
    if (!isConnected())
        return true;
    const qintptr fd = _socket->socketDescriptor();
    if (fd < 0)
        return true;
    // A time-out of 0 asks without waiting. Qt's socket state changes only once Qt has handled the
    // close, so the kernel is asked instead; POLLRDHUP shows the peer's close even while unread
    // bytes remain.
    pollfd p{int(fd), short(POLLIN | POLLRDHUP), 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

qint64 SessionEndpoint::queuedBytes() const { return _socket ? _socket->bytesToWrite() : 0; }

void SessionEndpoint::drop(const QString& why)
{
    _dropLog.write(QStringLiteral("[WatchSession] ") + why + QStringLiteral("; closing the connection"));
    close();
}

void SessionEndpoint::watchdog()
{
    if (!isConnected())
        return;
    const qint64 now = Clock::instance().monotonicMs();
    // Bytes that trickle in keep _lastReceivedMs fresh but leave _partialSinceMs alone: a frame
    // begun at 2000 and still unfinished is dropped at the first tick from 7000 on.
    if (_partialSinceMs >= 0 && now - _partialSinceMs >= kPartFrameTimeoutMs) {
        drop(QStringLiteral("peer left a frame unfinished"));
        return;
    }
    if (now - _lastReceivedMs >= kIdleTimeoutMs) {
        drop(QStringLiteral("peer silent for %1 s").arg(kIdleTimeoutMs / 1000));
        return;
    }
    // Every frame written moves _lastSentMs, so a ping goes out only after 10 s without one, well
    // inside a 30 s idle limit on the far side.
    if (now - _lastSentMs >= kPingIntervalMs)
        writeEnvelopeBytes(encodeEnvelope(Envelope::ping()));
}

void SessionEndpoint::onDisconnected()
{
    if (!_socket)
        return;
    _socket->disconnect(this);
    // Deleted later because this may be running inside the socket's own disconnected signal. With
    // _socket null, a second call returns at the top and isConnected() is already false for the
    // listeners called below.
    _socket->deleteLater();
    _socket = nullptr;
    _watchdog.cancel();
    _partialSinceMs = -1;
    // Reply functions handed out for this connection do nothing from here on, even if no new peer
    // comes.
    ++_generation;
    failAllPending(kDisconnected);
    setPeerReachable(false);
    emit connectedChanged(false);
}

void SessionEndpoint::failAllPending(const QString& code)
{
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& p : pending) {
        Clock::instance().cancel(p.timer);
        failLater(std::move(p.onError), code);
    }
}

void SessionEndpoint::failLater(ErrorHandler onError, const QString& code)
{
    if (!onError)
        return;
    Clock::instance().singleShot(this, 0, [onError = std::move(onError), code] { onError(code); });
}

void SessionEndpoint::setPeerReachable(bool r)
{
    if (_peerReachable == r)
        return;
    _peerReachable = r;
    emit peerReachableChanged(r);
}

// True means the frame was handed to the socket, not that the peer has it. On false the connection
// may just have been closed by drop(), so _socket can be null afterwards.
bool SessionEndpoint::writeEnvelopeBytes(const QByteArray& payload)
{
    auto frame = encodeFrame(payload);
    if (!frame || !isConnected())
        return false;
    // A peer that does not read would make us hold its replies without end.
    if (_socket->bytesToWrite() + frame->size() > kMaxQueuedBytes) {
        drop(QStringLiteral("peer does not read what is sent to it"));
        return false;
    }
    _socket->write(*frame);
    _socket->flush();
    _lastSentMs = Clock::instance().monotonicMs();
    return true;
}

void SessionEndpoint::sendMessage(const QCborMap& body, ReplyHandler onReply, ErrorHandler onError)
{
    if (!isConnected()) {
        failLater(std::move(onError), kNotConnected);
        return;
    }
    // Counted before the new message is added: with a bound of 2, two may wait and the third
    // fails.
    if (_maxPendingReplies > 0 && _pending.size() >= _maxPendingReplies) {
        _tooManyWaitingLog.write(QStringLiteral("[WatchSession] %1 replies awaited from the peer; a message more fails at once")
                                     .arg(_maxPendingReplies));
        failLater(std::move(onError), kTooManyWaiting);
        return;
    }
    // Ids run on across connections, so a message never shares one with an earlier message of this
    // endpoint.
    const qint64 id = _nextId++;
    const QByteArray payload = encodeEnvelope(Envelope::message(id, body));
    if (payload.size() > kMaxFrameBytes) {
        failLater(std::move(onError), kTooLarge);
        return;
    }
    Pending p{std::move(onReply), std::move(onError), 0};
    // Uses the time-out in force now; a later setReplyTimeoutMs() does not change messages already
    // sent.
    p.timer = Clock::instance().singleShot(this, _replyTimeoutMs, [this, id] {
        auto it = _pending.find(id);
        if (it == _pending.end())
            return;
        // Taken out and erased before it runs, as the handler may send another message and so
        // change _pending.
        ErrorHandler onErr = std::move(it->onError);
        _pending.erase(it);
        if (onErr)
            onErr(kTimedOut);
    });
    // Registered before the write: if the write drops the connection, onDisconnected() finds this
    // entry and fails it with the others.
    _pending.insert(id, std::move(p));
    writeEnvelopeBytes(payload);
}

Task<QCborMap> SessionEndpoint::request(const QCborMap& body)
{
    Completer<QCborMap> c;
    sendMessage(
        body, [c](const QCborMap& reply) mutable { c.complete(reply); },
        [c](const QString& code) mutable { c.completeError(std::make_exception_ptr(SessionError(code))); });
    return c.task();
}

// The state is not remembered: without a connection nothing is sent, so the caller has to send it
// again once connected.
void SessionEndpoint::sendState(bool reachable) { writeEnvelopeBytes(encodeEnvelope(Envelope::state(reachable))); }

void SessionEndpoint::onReadyRead()
{
    if (!_socket)
        return;
    QList<QByteArray> frames;
    const QByteArray bytes = _socket->readAll();
    const qint64 now = Clock::instance().monotonicMs();
    if (!bytes.isEmpty())
        _lastReceivedMs = now;
    if (!_reader.feed(bytes, frames)) {
        drop(QStringLiteral("oversized frame from peer"));
        return;
    }
    // A frame that stays unfinished is a peer that stalls mid-frame. The
    // clock starts when a frame begins and restarts with each new one.
    if (_reader.buffered() == 0)
        _partialSinceMs = -1;
    else if (_partialSinceMs < 0 || !frames.isEmpty())
        _partialSinceMs = now;
    // Both close() and attach() change the number, so frames left from the old connection are not
    // handled under a new one.
    const quint64 gen = _generation;
    for (const QByteArray& f : frames) {
        if (gen != _generation)
            return; // a handler closed the connection
        handlePayload(f);
    }
}

void SessionEndpoint::handlePayload(const QByteArray& payload)
{
    auto env = decodeEnvelope(payload);
    if (!env) {
        _malformedLog.write(QStringLiteral("[WatchSession] dropped a malformed frame"));
        return;
    }
    switch (env->kind) {
    // Nothing more to do: onReadyRead() has already noted the time of arrival, which is what the
    // idle check needs.
    case Envelope::Kind::Ping:
        return;
    case Envelope::Kind::State:
        setPeerReachable(env->reachable);
        return;
    case Envelope::Kind::Reply:
    case Envelope::Kind::Error: {
        auto it = _pending.find(env->id);
        if (it == _pending.end())
            return; // late or unknown: its sender already gave up
        Pending p = std::move(*it);
        // Erased before the callback, so a second reply with this id finds nothing and the
        // callback may send messages itself.
        _pending.erase(it);
        Clock::instance().cancel(p.timer);
        if (env->kind == Envelope::Kind::Reply) {
            if (p.onReply)
                p.onReply(env->body);
        } else if (p.onError) {
            p.onError(env->code);
        }
        return;
    }
    case Envelope::Kind::Message: {
        const qint64 id = env->id;
        if (!_handler) {
            writeEnvelopeBytes(encodeEnvelope(Envelope::error(id, kNoHandler)));
            return;
        }
        QPointer<SessionEndpoint> self(this);
        const quint64 gen = _generation;
        // The handler may keep the reply function and call it much later. Copies of the function
        // share this flag, so only the first call answers.
        auto replied = std::make_shared<bool>(false);
        _handler(env->body, [self, gen, id, replied](const QCborMap& reply) {
            if (*replied || !self || self->_generation != gen)
                return;
            *replied = true;
            // A handler's failure("not_kept") arrives here as a map of one entry and leaves as an
            // error envelope with the code not_kept.
            if (const std::optional<QString> code = failureCode(reply)) {
                self->writeEnvelopeBytes(encodeEnvelope(Envelope::error(id, *code)));
                return;
            }
            // False can also mean that the connection is gone; the second write then fails as well
            // and nothing is sent.
            if (!self->writeEnvelopeBytes(encodeEnvelope(Envelope::reply(id, reply))))
                self->writeEnvelopeBytes(encodeEnvelope(Envelope::error(id, kTooLarge)));
        });
        return;
    }
    }
}

} // namespace zenvoro::watchsession
