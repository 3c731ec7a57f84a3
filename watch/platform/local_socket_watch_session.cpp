/*
 * Runs the watch's session on the endpoint of a socket client. activate starts the client and
 * completes through a zero-delay timer; until then incoming messages are queued in _held and
 * outgoing ones are refused. Once activated, messages pass straight through in both directions.
 */
#include "watch/platform/local_socket_watch_session.h"
#include "runtime/clock.h"

#include <utility>

namespace zenvoro::watch {

LocalSocketWatchSession::LocalSocketWatchSession(const QString& socketName, QObject* parent)
    : WatchSession(parent), _client(socketName)
{
    auto& ep = _client.endpoint();
    ep.setMaxPendingReplies(kMaxAwaitedReplies);
    connect(&ep, &watchsession::SessionEndpoint::connectedChanged, this, [this] { updateReachable(); });
    connect(&ep, &watchsession::SessionEndpoint::peerReachableChanged, this, [this] { updateReachable(); });
    ep.setMessageHandler([this](const QCborMap& body, watchsession::SessionEndpoint::ReplyHandler reply) {
        if (_state != ActivationState::Activated) {
            _held.append({body, std::move(reply)});
            return;
        }
        emit didReceiveMessage(body, reply);
    });
}

LocalSocketWatchSession::~LocalSocketWatchSession() = default;

void LocalSocketWatchSession::activate()
{
    if (_state == ActivationState::Activated)
        return;
    _client.start();
    // Completion comes as a callback, as it does on the device.
    Clock::instance().singleShot(this, 0, [this] {
        // Set before the signal, so that a handler of activationDidComplete can already send. The
        // held messages follow in the order they came.
        _state = ActivationState::Activated;
        emit activationDidComplete(_state, QString());
        // Emptied before the loop, so that the handlers run over a list nothing else can reach.
        const QList<HeldMessage> held = std::exchange(_held, {});
        for (const HeldMessage& m : held)
            emit didReceiveMessage(m.body, m.reply);
    });
}

bool LocalSocketWatchSession::isReachable() const { return _reachable; }

void LocalSocketWatchSession::updateReachable()
{
    const bool r = _client.endpoint().isPeerReachable();
    // Two endpoint signals lead here; comparing with the stored value gives one notification for
    // each real change.
    if (r == _reachable)
        return;
    _reachable = r;
    emit reachabilityDidChange();
}

void LocalSocketWatchSession::sendMessage(const QCborMap& message, ReplyHandler onReply, ErrorHandler onError)
{
    if (_state != ActivationState::Activated) {
        // The error comes through a timer, like the activation's completion, and an empty handler
        // is allowed.
        Clock::instance().singleShot(this, 0, [onError] {
            if (onError)
                onError(QStringLiteral("session not activated"));
        });
        return;
    }
    _client.endpoint().sendMessage(message, std::move(onReply), std::move(onError));
}

} // namespace zenvoro::watch
