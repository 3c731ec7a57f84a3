#include "runtime/watch_session/session_server.h"
#include "runtime/log.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace zenvoro::watchsession {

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

QString SessionServer::fullServerName() const { return _server ? _server->fullServerName() : QString(); }

bool SessionServer::listen()
{
    if (isListening())
        return true;
    if (!_server) {
        _server = new QLocalServer(this);
        _server->setSocketOptions(QLocalServer::UserAccessOption);
        _server->setMaxPendingConnections(1);
        connect(_server, &QLocalServer::newConnection, this, &SessionServer::onNewConnection);
    }
    // Someone answering on the name is a live server: leave it alone (with
    // access options Qt would otherwise replace its socket file). A file
    // nobody answers on is left over from a run that crashed.
    {
        QLocalSocket probe;
        probe.connectToServer(_name);
        if (probe.waitForConnected(200)) {
            probe.abort();
            log::console(QStringLiteral("[WatchSession] another host already serves %1").arg(_name));
            return false;
        }
    }
    if (_server->listen(_name))
        return true;
    if (_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(_name);
        if (_server->listen(_name))
            return true;
    }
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
        if (_endpoint.isConnected()) {
            log::d(QStringLiteral("[WatchSession] a second watch was turned away"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        _endpoint.attach(socket);
    }
}

} // namespace zenvoro::watchsession
