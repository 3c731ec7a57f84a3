#pragma once
// Named channels between the app library and its host. Two BinaryMessengers
// are paired in process; a message sent on one reaches the handler that the
// other registered for the channel name. MethodChannel speaks the standard
// method codec over a messenger.
#include "runtime/codec.h"
#include "runtime/task.h"

#include <QHash>
#include <QObject>
#include <functional>

namespace zenvoro {

class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const QByteArray&)>;
    using Handler = std::function<void(const QByteArray& message, Reply reply)>;

    explicit BinaryMessenger(QObject* parent = nullptr) : QObject(parent) {}
    ~BinaryMessenger() override;

    static void pair(BinaryMessenger& a, BinaryMessenger& b);

    // nullptr removes the handler.
    void setMessageHandler(const QString& channel, Handler handler);
    bool hasHandler(const QString& channel) const { return _handlers.contains(channel); }

    // Sends to the peer; answers the reply, or an empty message when nobody
    // handles the channel.
    Task<QByteArray> send(const QString& channel, const QByteArray& message);

private:
    void deliver(const QString& channel, const QByteArray& message, Reply reply);
    QHash<QString, Handler> _handlers;
    BinaryMessenger* _peer = nullptr;
};

class MethodChannel {
public:
    using Handler = std::function<Task<MethodResult>(const MethodCall&)>;

    MethodChannel(BinaryMessenger* messenger, QString name) : _messenger(messenger), _name(std::move(name)) {}

    const QString& name() const { return _name; }
    // Never throws: a missing peer reads as not implemented.
    Task<MethodResult> invokeMethod(const QString& method, const QCborValue& arguments = QCborValue()) const;
    // Replaces the handler for incoming calls; nullptr removes it. An escaping
    // exception becomes an "error" reply.
    void setMethodCallHandler(Handler handler) const;

private:
    BinaryMessenger* _messenger;
    QString _name;
};

} // namespace zenvoro
