/*
 * Turns method calls, their replies and bare values into CBOR bytes and back. Both envelopes are
 * arrays whose layout is fixed by position, so an encoder and its decoder must change together.
 * The decoders check the shape before they read and report bad input through their return value.
 */
#include "runtime/codec.h"
#include "runtime/numbers.h"
#include <QCborArray>
#include <QCborStreamReader>

namespace zenvoro::codec {

QByteArray encodeValue(const QCborValue& v) { return v.toCbor(); }

std::optional<QCborValue> decodeValue(const QByteArray& bytes)
{
    QCborParserError err;
    QCborValue v = QCborValue::fromCbor(bytes, &err);
    if (err.error != QCborError::NoError)
        return std::nullopt;
    return v;
}

QByteArray encodeMethodCall(const MethodCall& call)
{
    QCborArray a;
    a.append(call.method);
    a.append(call.arguments);
    return QCborValue(a).toCbor();
}

std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes)
{
    auto v = decodeValue(bytes);
    if (!v || !v->isArray())
        return std::nullopt;
    const QCborArray a = v->toArray();
    // Exactly two elements, the name first: ["play", 5] decodes, while ["play"] and [5, "play"]
    // give nullopt.
    if (a.size() != 2 || !a.at(0).isString())
        return std::nullopt;
    return MethodCall{a.at(0).toString(), a.at(1)};
}

QByteArray encodeResult(const MethodResult& r)
{
    QCborArray a;
    switch (r.kind) {
    case MethodResult::Kind::NotImplemented:
        // Encoded CBOR takes at least one byte, so empty bytes cannot be mistaken for a success or
        // an error.
        return {};
    case MethodResult::Kind::Success:
        a.append(0);
        a.append(r.value);
        break;
    case MethodResult::Kind::Error:
        a.append(1);
        a.append(r.code);
        // A null message travels as CBOR null, so decodeResult gives back a null string and not an
        // empty one.
        a.append(r.message.isNull() ? QCborValue(QCborValue::Null) : QCborValue(r.message));
        a.append(r.details);
        break;
    }
    return QCborValue(a).toCbor();
}

MethodResult decodeResult(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    auto v = decodeValue(bytes);
    if (!v || !v->isArray())
        return MethodResult::error(QStringLiteral("decode_error"), QStringLiteral("reply is not an envelope"));
    const QCborArray a = v->toArray();
    // An empty array yields an undefined element here, so the tag is nullopt and matches neither 0
    // nor 1.
    const std::optional<qint64> tag = numbers::toInt64(a.at(0));
    if (a.size() == 2 && tag == 0)
        return MethodResult::success(a.at(1));
    if (a.size() == 4 && tag == 1)
        return MethodResult::error(a.at(1).toString(), a.at(2).isString() ? a.at(2).toString() : QString(), a.at(3));
    return MethodResult::error(QStringLiteral("decode_error"), QStringLiteral("malformed envelope"));
}

} // namespace zenvoro::codec
