#pragma once
// The phone side of the watch session: a local server that only the current
// user may reach, serving one peer at a time (a second connection is turned
// away while one is open).
#include "runtime/watch_session/session_endpoint.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace zenvoro::watchsession {

inline const QString kDefaultSocketName = QStringLiteral("zenvoro-watch-session");

class SessionServer : public QObject {
    Q_OBJECT
public:
    explicit SessionServer(QString name, QObject* parent = nullptr);
    ~SessionServer() override;

    // Starts listening; a stale socket left by a crashed run is removed, a live
    // server of the same name is left alone (false).
    bool listen();
    bool isListening() const;
    QString name() const { return _name; }
    QString fullServerName() const;
    SessionEndpoint& endpoint() { return _endpoint; }

signals:
    void peerConnected();
    void peerDisconnected();

private:
    void onNewConnection();
    QString _name;
    QLocalServer* _server = nullptr;
    SessionEndpoint _endpoint;
};

} // namespace zenvoro::watchsession
