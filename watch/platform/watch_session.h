#pragma once
// The watch's session with the phone. Messages are CBOR maps with text keys;
// a message that expects a reply gets exactly one of its two callbacks.
// Signals stand in for the session delegate and arrive on the main thread.
#include <QCborMap>
#include <QObject>
#include <QString>
#include <functional>

namespace zenvoro::watch {

enum class ActivationState { NotActivated, Inactive, Activated };

class WatchSession : public QObject {
    Q_OBJECT
public:
    using ReplyHandler = std::function<void(const QCborMap&)>;
    using ErrorHandler = std::function<void(const QString& error)>;

    using QObject::QObject;
    ~WatchSession() override = default;

    virtual void activate() = 0;
    virtual ActivationState activationState() const = 0;
    // The phone app can be reached now.
    virtual bool isReachable() const = 0;
    virtual void sendMessage(const QCborMap& message, ReplyHandler onReply, ErrorHandler onError) = 0;

signals:
    // error is empty on success.
    void activationDidComplete(zenvoro::watch::ActivationState state, const QString& error);
    void reachabilityDidChange();
    // The phone sent a message that expects a reply; call reply exactly once.
    void didReceiveMessage(const QCborMap& message, const zenvoro::watch::WatchSession::ReplyHandler& reply);
};

} // namespace zenvoro::watch
