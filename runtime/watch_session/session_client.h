#pragma once
// The watch side of the watch session: connects to the host's server by name
// (in the user's private runtime directory) and tries again every second
// while there is no connection. A listener that does not run as this user is
// hung up on before anything is exchanged (and said so sparingly: it is met
// again at every retry).
#include "runtime/clock.h"
#include "runtime/repeated_line.h"
#include "runtime/watch_session/session_endpoint.h"

#include <QObject>
#include <QString>

class QLocalSocket;

namespace zenvoro::watchsession {

class SessionClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kReconnectMs = 1000;

    explicit SessionClient(QString name, QObject* parent = nullptr);
    ~SessionClient() override;

    void start();
    void stop();
    QString name() const { return _name; }
    SessionEndpoint& endpoint() { return _endpoint; }

private:
    void tryConnect();
    void scheduleRetry();
    QString _name;
    SessionEndpoint _endpoint;
    QLocalSocket* _connecting = nullptr;
    Timer _retry;
    bool _running = false;
    QString _lastError;
    log::RepeatedLine _foreignListenerLog{log::Level::Console}; // it is met again at every retry
};

} // namespace zenvoro::watchsession
