/*
 * Carries a call from one messenger to the handler registered on its peer and brings the answer
 * back as a task. invokeMethod encodes the call, send passes it to the peer's deliver, and the
 * wrapper installed by setMethodCallHandler decodes it, runs the handler and encodes the outcome.
 */
#include "runtime/channel.h"

namespace zenvoro {

BinaryMessenger::~BinaryMessenger()
{
    // The peer holds a plain pointer to this object; once it is cleared, the peer's later sends
    // answer empty instead of reaching a destroyed messenger.
    if (_peer)
        _peer->_peer = nullptr;
}

void BinaryMessenger::pair(BinaryMessenger& a, BinaryMessenger& b)
{
    a._peer = &b;
    b._peer = &a;
}

void BinaryMessenger::setMessageHandler(const QString& channel, Handler handler)
{
    if (handler)
        _handlers.insert(channel, std::move(handler));
    else
        _handlers.remove(channel);
}

Task<QByteArray> BinaryMessenger::send(const QString& channel, const QByteArray& message)
{
    Completer<QByteArray> c;
    if (!_peer) {
        c.complete(QByteArray());
        return c.task();
    }
    // The lambda's copy of c completes the task returned below, whether the handler replies during
    // deliver or later.
    _peer->deliver(channel, message, [c](const QByteArray& reply) mutable { c.complete(reply); });
    return c.task();
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message, Reply reply)
{
    auto it = _handlers.constFind(channel);
    if (it == _handlers.constEnd()) {
        // Without this answer the sender's task would stay unfinished.
        reply(QByteArray());
        return;
    }
    Handler h = it.value(); // the handler may replace itself
    h(message, std::move(reply));
}

Task<MethodResult> MethodChannel::invokeMethod(const QString& method, const QCborValue& arguments) const
{
    if (!_messenger)
        co_return MethodResult::notImplemented();
    // No temporaries inside the co_await expression: GCC 12 destroys such a
    // temporary twice when the awaited task has already finished (a string
    // argument then corrupts the heap).
    const QByteArray encoded = codec::encodeMethodCall(MethodCall{method, arguments});
    const Task<QByteArray> sending = _messenger->send(_name, encoded);
    const QByteArray reply = co_await sending;
    co_return codec::decodeResult(reply);
}

void MethodChannel::setMethodCallHandler(Handler handler) const
{
    if (!_messenger)
        return;
    // An empty handler must not be wrapped: the lambda below would itself count as a handler, and
    // an incoming call would then invoke an empty function.
    if (!handler) {
        _messenger->setMessageHandler(_name, nullptr);
        return;
    }
    // The lambda owns a copy of the handler, so calls are still served after this MethodChannel
    // object is gone, until the handler is replaced or removed.
    _messenger->setMessageHandler(_name, [handler](const QByteArray& message, BinaryMessenger::Reply reply) {
        auto call = codec::decodeMethodCall(message);
        if (!call) {
            reply(codec::encodeResult(MethodResult::error(QStringLiteral("decode_error"), QStringLiteral("malformed call"))));
            return;
        }
        Task<MethodResult> t;
        // A handler can fail by throwing before it returns a task, caught here, or through the
        // task's own error, reported in the continuation below.
        try {
            t = handler(*call);
        } catch (...) {
            reply(codec::encodeResult(MethodResult::error(QStringLiteral("error"), describeException(std::current_exception()))));
            return;
        }
        t.then([t, reply] {
            if (t.hasError())
                reply(codec::encodeResult(MethodResult::error(QStringLiteral("error"), describeException(t.error()))));
            else
                reply(codec::encodeResult(t.result()));
        });
    });
}

} // namespace zenvoro
