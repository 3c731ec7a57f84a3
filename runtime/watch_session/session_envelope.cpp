/*
 * Turns envelopes into CBOR bytes and back. The encoder writes only the keys that belong to the
 * kind, and the decoder checks the type of each key it needs before it builds an envelope, so the
 * endpoint can use the fields without checks of its own. Keys the decoder does not look for are
 * ignored.
 */
#include "runtime/watch_session/session_envelope.h"
#include <QCborValue>

namespace zenvoro::watchsession {

namespace {
// These texts are the wire format and must stay the same as the ones decodeEnvelope() compares
// with.
QString kindName(Envelope::Kind k)
{
    switch (k) {
    case Envelope::Kind::Message:
        return QStringLiteral("message");
    case Envelope::Kind::Reply:
        return QStringLiteral("reply");
    case Envelope::Kind::Error:
        return QStringLiteral("error");
    case Envelope::Kind::State:
        return QStringLiteral("state");
    case Envelope::Kind::Ping:
        return QStringLiteral("ping");
    }
    return {};
}
} // namespace

QByteArray encodeEnvelope(const Envelope& e)
{
    QCborMap m;
    m.insert(QStringLiteral("kind"), kindName(e.kind));
    switch (e.kind) {
    case Envelope::Kind::Message:
    case Envelope::Kind::Reply:
        m.insert(QStringLiteral("id"), e.id);
        m.insert(QStringLiteral("body"), e.body);
        break;
    case Envelope::Kind::Error:
        m.insert(QStringLiteral("id"), e.id);
        m.insert(QStringLiteral("code"), e.code);
        break;
    case Envelope::Kind::State:
        m.insert(QStringLiteral("reachable"), e.reachable);
        break;
    case Envelope::Kind::Ping:
        break;
    }
    return QCborValue(m).toCbor();
}

std::optional<Envelope> decodeEnvelope(const QByteArray& payload)
{
    QCborParserError err;
    const QCborValue v = QCborValue::fromCbor(payload, &err);
    if (err.error != QCborError::NoError || !v.isMap())
        return std::nullopt;
    const QCborMap m = v.toMap();
    const QCborValue kind = m.value(QStringLiteral("kind"));
    if (!kind.isString())
        return std::nullopt;
    const QString k = kind.toString();
    Envelope e;
    // Pings and states are settled before the id is read, because they carry none and would be
    // refused below.
    if (k == QLatin1String("ping"))
        return Envelope::ping();
    if (k == QLatin1String("state")) {
        const QCborValue r = m.value(QStringLiteral("reachable"));
        if (!r.isBool())
            return std::nullopt;
        return Envelope::state(r.toBool());
    }
    const QCborValue id = m.value(QStringLiteral("id"));
    // A missing id is undefined and a text "7" is not an integer; both are refused rather than
    // read as id 0.
    if (!id.isInteger())
        return std::nullopt;
    e.id = id.toInteger();
    if (k == QLatin1String("error")) {
        const QCborValue code = m.value(QStringLiteral("code"));
        if (!code.isString())
            return std::nullopt;
        return Envelope::error(e.id, code.toString());
    }
    const QCborValue body = m.value(QStringLiteral("body"));
    // An empty map passes, a missing body does not.
    if (!body.isMap())
        return std::nullopt;
    if (k == QLatin1String("message"))
        return Envelope::message(e.id, body.toMap());
    if (k == QLatin1String("reply"))
        return Envelope::reply(e.id, body.toMap());
    // An unknown kind is treated like a damaged frame: the endpoint drops it and keeps the
    // connection.
    return std::nullopt;
}

} // namespace zenvoro::watchsession
