#pragma once
// The standard method codec: values are CBOR (QCborValue), so integers and
// floats stay apart and maps keep their insertion order. Envelope layout is
// described in docs/channels.md.
#include <QByteArray>
#include <QCborValue>
#include <QString>
#include <optional>

namespace zenvoro {

struct MethodCall {
    QString method;
    QCborValue arguments;
};

struct MethodResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QCborValue value;
    QString code;
    QString message;
    QCborValue details;

    static MethodResult success(QCborValue v = QCborValue()) { return {Kind::Success, std::move(v), {}, {}, {}}; }
    static MethodResult error(QString code, QString message = {}, QCborValue details = {})
    {
        return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodResult notImplemented() { return {}; }
    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }
};

namespace codec {
QByteArray encodeValue(const QCborValue& v);
std::optional<QCborValue> decodeValue(const QByteArray& bytes);

QByteArray encodeMethodCall(const MethodCall& call);
std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes);

// Replies: an empty message means "not implemented".
QByteArray encodeResult(const MethodResult& result);
// A reply that cannot be decoded reads as an error with code "decode_error".
MethodResult decodeResult(const QByteArray& bytes);
} // namespace codec

} // namespace zenvoro
