#pragma once
// The watch's usage events: every name is stored once, in order of first
// logging, under WatchEvents in the app-group suite, and sent to the phone as
// it is logged; the phone can pull the whole list. It also counts the
// appearances of the compass pages, once per activation of the app.
#include "runtime/repeated_line.h"
#include "watch/platform/watch_session.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace zenvoro::watch {

class WatchEventLog : public QObject {
    Q_OBJECT
public:
    // The newest names that fit one session message; older ones stay stored.
    static constexpr int kMaxNamesPerPull = 1000;

    explicit WatchEventLog(QObject* parent = nullptr) : QObject(parent) {}

    // nullptr: the device has no session; events are only stored.
    void setSession(WatchSession* session) { _session = session; }

    void logEvent(const QString& name);
    void sendAllEvents();
    // Counts one app open for the current activation; later calls within the
    // same activation do nothing.
    void trackAppOpen();
    // The app became active: the next trackAppOpen counts again.
    void beginActivation() { _openCounted = false; }
    // Answers the phone's "getAllEvents": sends the list, then the reply.
    // While the session is not activated nothing can be sent, so the answer
    // waits for sessionActivated() rather than claim a hand-over that did not
    // happen.
    void answerGetAllEvents(const WatchSession::ReplyHandler& reply);
    void sessionActivated();

    static QStringList storedEvents();
    static qint64 appOpenCount();

private:
    QPointer<WatchSession> _session;
    bool _openCounted = false;
    QList<WatchSession::ReplyHandler> _waitingForActivation;
    // The phone pulls as often as it likes: the lines a pull writes come at
    // its pace, so each is written at most once a minute.
    log::RepeatedLine _pullRequestedLog{log::Level::Developer};
    log::RepeatedLine _sendingAllLog{log::Level::Developer};
    log::RepeatedLine _nothingToSendLog{log::Level::Developer};
    log::RepeatedLine _sentAllLog{log::Level::Developer};
    log::RepeatedLine _sendAllFailedLog{log::Level::Developer};
};

} // namespace zenvoro::watch
