#pragma once
// What travels in one frame of the watch session: a CBOR map.
//   message: {"kind": "message", "id": int, "body": map}
//   reply:   {"kind": "reply",   "id": int, "body": map}
//   failure: {"kind": "error",   "id": int, "code": text}   (the receiver could not answer)
//   state:   {"kind": "state",   "reachable": bool}          (the far side's app is running)
//   ping:    {"kind": "ping"}                                (I am still here; sent when idle)
// Bodies are CBOR maps with text keys, so integers and texts stay apart.
#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <optional>

namespace zenvoro::watchsession {

struct Envelope {
    enum class Kind { Message, Reply, Error, State, Ping };
    Kind kind = Kind::Message;
    qint64 id = 0;
    QCborMap body;
    QString code;
    bool reachable = false;

    static Envelope message(qint64 id, QCborMap body) { return {Kind::Message, id, std::move(body), {}, false}; }
    static Envelope reply(qint64 id, QCborMap body) { return {Kind::Reply, id, std::move(body), {}, false}; }
    static Envelope error(qint64 id, QString code) { return {Kind::Error, id, {}, std::move(code), false}; }
    static Envelope state(bool reachable) { return {Kind::State, 0, {}, {}, reachable}; }
    static Envelope ping() { return {Kind::Ping, 0, {}, {}, false}; }
};

QByteArray encodeEnvelope(const Envelope& e);
// Nothing for anything that is not a well-formed envelope.
std::optional<Envelope> decodeEnvelope(const QByteArray& payload);

} // namespace zenvoro::watchsession
