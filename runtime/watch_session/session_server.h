#pragma once
// The phone side of the watch session: a local server in the user's private
// runtime directory that only the current user may reach. It serves one peer
// at a time: a second live connection is turned away, a peer that has gone
// (its end closed) is replaced by the next one, and a peer of another user is
// refused before any frame is read.
#include "runtime/repeated_line.h"
#include "runtime/watch_session/session_endpoint.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace zenvoro::watchsession {

// Lives in the user's private runtime directory (socket_location.h).
inline const QString kDefaultSocketName = QStringLiteral("zenvoro-watch-session");

class SessionServer : public QObject {
    Q_OBJECT
public:
    explicit SessionServer(QString name, QObject* parent = nullptr);
    ~SessionServer() override;

    // Starts listening; a stale socket left by a crashed run is removed, a live
    // server of this user under the same name is left alone (false).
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
    QString _path;
    QLocalServer* _server = nullptr;
    SessionEndpoint _endpoint;
    // Any process can knock as often as it likes: its refusals are noted
    // sparingly.
    log::RepeatedLine _refusedLine{log::Level::Console};
    log::RepeatedLine _turnedAwayLine{log::Level::Developer};
};

} // namespace zenvoro::watchsession
