#pragma once
// The watch session over the host's local socket: activation succeeds at once
// (the session exists on the watch whether or not the phone is there); the
// phone is reachable while the socket is connected and the host reports its
// phone app running. A message the phone sends before activation completes is
// held and handed to the app right after it, as the device's session does:
// answering it earlier would find sending still refused.
//
// Some of what the watch sends is the phone's to decide (each pull of the
// event list sends the list): a peer that asks faster than it answers would
// have the watch hold a reply wait and its timer for every message, for as
// long as it goes on. The watch awaits a bounded number of replies; a message
// past the bound fails at once, as a message to an absent phone does.
#include "runtime/watch_session/session_client.h"
#include "watch/platform/watch_session.h"

namespace zenvoro::watch {

class LocalSocketWatchSession : public WatchSession {
    Q_OBJECT
public:
    static constexpr int kMaxAwaitedReplies = 64;

    explicit LocalSocketWatchSession(const QString& socketName, QObject* parent = nullptr);
    ~LocalSocketWatchSession() override;

    void activate() override;
    ActivationState activationState() const override { return _state; }
    bool isReachable() const override;
    void sendMessage(const QCborMap& message, ReplyHandler onReply, ErrorHandler onError) override;
    watchsession::SessionEndpoint& endpoint() { return _client.endpoint(); }

private:
    void updateReachable();
    struct HeldMessage {
        QCborMap body;
        ReplyHandler reply;
    };
    watchsession::SessionClient _client;
    ActivationState _state = ActivationState::NotActivated;
    bool _reachable = false;
    QList<HeldMessage> _held;
};

} // namespace zenvoro::watch
