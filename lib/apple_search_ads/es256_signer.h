#pragma once
// ES256 (ECDSA over P-256 with SHA-256) compact JSON web tokens, signed with
// an EC private key in PEM form. Keys are held only for the call and never
// written out.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace zenvoro {

class Es256Signer {
public:
    // The raw signature (r || s, 64 bytes) of data; throws std::runtime_error
    // (without key material in its text) when the key is not a P-256 EC key.
    static QByteArray sign(const QByteArray& pemPrivateKey, const QByteArray& data);
    // base64url(header) . base64url(claims) . base64url(signature), unpadded.
    static QString compactToken(const QJsonObject& header, const QJsonObject& claims, const QByteArray& pemPrivateKey);
    static QByteArray base64Url(const QByteArray& bytes);
};

} // namespace zenvoro
