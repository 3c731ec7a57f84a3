/*
 * Keeps one connection to the named session socket going between start() and stop(). tryConnect()
 * holds the socket in _connecting until it connects, checks the peer and hands it to _endpoint. A
 * failure on that way, or a later loss reported by the endpoint, leads to scheduleRetry() and from
 * there back to tryConnect().
 */
#include "runtime/watch_session/session_client.h"

#include "runtime/log.h"
#include "runtime/watch_session/peer_credentials.h"
#include "runtime/watch_session/socket_location.h"

#include <QLocalSocket>

namespace zenvoro::watchsession {

SessionClient::SessionClient(QString name, QObject* parent) : QObject(parent), _name(std::move(name))
{
    connect(&_endpoint, &SessionEndpoint::connectedChanged, this, [this](bool connected) {
        if (!connected)
            scheduleRetry();
    });
}

SessionClient::~SessionClient() { stop(); }

void SessionClient::start()
{
    if (_running)
        return;
    _running = true;
    tryConnect();
}

void SessionClient::stop()
{
    // Cleared first, so a connectedChanged(false) raised while the endpoint closes below schedules
    // no retry.
    _running = false;
    _retry.cancel();
    if (_connecting) {
        _connecting->disconnect(this);
        _connecting->abort();
        _connecting->deleteLater();
        _connecting = nullptr;
    }
    _endpoint.close();
}

void SessionClient::scheduleRetry()
{
    // One pending retry is enough: further failures neither stack up nor push it back.
    if (!_running || _retry.isActive())
        return;
    _retry.start(kReconnectMs, [this] { tryConnect(); });
}

void SessionClient::tryConnect()
{
    if (!_running || _connecting || _endpoint.isConnected())
        return;
    QString error;
    const QString path = socketPath(_name, &error);
    if (path.isEmpty()) {
        // Retries can repeat the same failure, so it is logged only when its text changes.
        if (error != _lastError)
            log::console(QStringLiteral("[WatchSession] no private place for the session socket: ") + error);
        _lastError = error;
        scheduleRetry();
        return;
    }
    auto* socket = new QLocalSocket(this);
    _connecting = socket;
    connect(socket, &QLocalSocket::connected, this, [this, socket] {
        // Drops the error handler too: this attempt is over, and a later socket error must not
        // delete the socket from here.
        socket->disconnect(this);
        _connecting = nullptr;
        // Whoever listens there must be this user's host before a frame of
        // it is read or one of ours is written.
        if (!isTrustedPeer(socket)) {
            _foreignListenerLog.write(QStringLiteral("[WatchSession] the listener is not run by this user; not talking to it"));
            socket->abort();
            socket->deleteLater();
            scheduleRetry();
            return;
        }
        _endpoint.attach(socket);
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket](QLocalSocket::LocalSocketError) {
        socket->disconnect(this);
        socket->deleteLater();
        _connecting = nullptr;
        scheduleRetry();
    });
    // Comes last because the connection can succeed or fail within this call, and the handlers
    // must already be in place.
    socket->connectToServer(path);
}

} // namespace zenvoro::watchsession
