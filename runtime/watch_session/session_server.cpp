#include "runtime/watch_session/session_server.h"
#include "runtime/log.h"
#include "runtime/watch_session/peer_credentials.h"
#include "runtime/watch_session/socket_location.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zenvoro::watchsession {

namespace {
// Removes the socket a crashed run left at `path`; false, with a line, when
// something else is there.
bool removeStaleSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(p.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode)) {
        log::console(QStringLiteral("[WatchSession] %1 is not a socket; it is left alone and the session not served").arg(path));
        return false;
    }
    return ::unlink(p.constData()) == 0 || errno == ENOENT;
}
} // namespace

SessionServer::SessionServer(QString name, QObject* parent) : QObject(parent), _name(std::move(name))
{
    connect(&_endpoint, &SessionEndpoint::connectedChanged, this, [this](bool connected) {
        if (connected)
            emit peerConnected();
        else
            emit peerDisconnected();
    });
}

SessionServer::~SessionServer()
{
    _endpoint.close();
    if (_server)
        _server->close();
}

bool SessionServer::isListening() const { return _server && _server->isListening(); }

QString SessionServer::fullServerName() const { return _server ? _server->fullServerName() : _path; }

bool SessionServer::listen()
{
    if (isListening())
        return true;
    QString error;
    _path = socketPath(_name, &error);
    if (_path.isEmpty()) {
        log::console(QStringLiteral("[WatchSession] no private place for the session socket: ") + error);
        return false;
    }
    if (!_server) {
        _server = new QLocalServer(this);
        _server->setSocketOptions(QLocalServer::UserAccessOption);
        _server->setMaxPendingConnections(4);
        connect(_server, &QLocalServer::newConnection, this, &SessionServer::onNewConnection);
    }
    // Someone answering on the name: another host of this user keeps it (the
    // host yields only to itself). A listener of any other user is not ours
    // to respect: its socket is removed and the name taken back. A file
    // nobody answers on is left over from a run that crashed.
    {
        QLocalSocket probe;
        probe.connectToServer(_path);
        if (probe.waitForConnected(200)) {
            const bool ours = isTrustedPeer(&probe);
            probe.abort();
            if (ours) {
                log::console(QStringLiteral("[WatchSession] another host already serves %1").arg(_name));
                return false;
            }
            log::console(QStringLiteral("[WatchSession] %1 was held by another user; taking it back").arg(_name));
        }
    }
    // Only a socket is ever removed: whatever other file holds the name is
    // not ours to take.
    if (!removeStaleSocket(_path))
        return false;
    if (_server->listen(_path))
        return true;
    log::console(QStringLiteral("[WatchSession] cannot listen on %1: %2").arg(_name, _server->errorString()));
    return false;
}

void SessionServer::onNewConnection()
{
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        if (socket->state() != QLocalSocket::ConnectedState) {
            socket->deleteLater(); // hung up before we got to it
            continue;
        }
        if (!isTrustedPeer(socket)) {
            _refusedLine.write(QStringLiteral("[WatchSession] refused a peer of another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (_endpoint.isConnected() && !_endpoint.peerHungUp()) {
            _turnedAwayLine.write(QStringLiteral("[WatchSession] a second watch was turned away"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A watch that went away (killed, restarted) before its end was read
        // here gives its place to the one now calling.
        _endpoint.attach(socket);
    }
}

} // namespace zenvoro::watchsession
