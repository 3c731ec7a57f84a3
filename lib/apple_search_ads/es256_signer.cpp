/*
 * Signs data with a P-256 key through OpenSSL and builds compact tokens from the result.
 * compactToken encodes header and claims, passes the joined text to sign, and appends the encoded
 * signature. sign reads the key, checks its curve, signs to DER, then repacks the two numbers at
 * fixed width; each failing step throws std::runtime_error.
 */
#include "lib/apple_search_ads/es256_signer.h"

#include <QJsonDocument>
#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace zenvoro {

namespace {
// These deleters let unique_ptr release the OpenSSL objects on each path out of sign, the throwing
// ones included.
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct SigFree {
    void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};
constexpr int kCoordinateBytes = 32;
} // namespace

// The URL alphabet uses - and _ for + and /, and the padding is dropped: the single byte 0xFF
// gives "_w", not "/w==".
QByteArray Es256Signer::base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray Es256Signer::sign(const QByteArray& pemPrivateKey, const QByteArray& data)
{
    // The BIO reads the caller's bytes in place without copying them, so pemPrivateKey must
    // outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pemPrivateKey.constData(), int(pemPrivateKey.size())));
    if (!bio)
        throw std::runtime_error("ES256: out of memory");
    std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key)
        throw std::runtime_error("ES256: the signing key cannot be read");
    // OpenSSL can report this one curve under either name, so both are accepted.
    char group[64] = {0};
    size_t groupLen = 0;
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC ||
        !EVP_PKEY_get_group_name(key.get(), group, sizeof group, &groupLen) ||
        (QByteArray(group) != "prime256v1" && QByteArray(group) != "P-256"))
        throw std::runtime_error("ES256: the signing key is not a P-256 EC key");

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    size_t derLen = 0;
    // With a null output buffer the second call signs nothing; it only reports the largest size
    // the signature may need.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &derLen, reinterpret_cast<const unsigned char*>(data.constData()),
                       size_t(data.size())) != 1)
        throw std::runtime_error("ES256: signing failed");
    QByteArray der(qsizetype(derLen), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &derLen,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) != 1)
        throw std::runtime_error("ES256: signing failed");
    // A DER signature varies in length, so the real one may be shorter than the size reported
    // first; the unused tail is cut off.
    der.resize(qsizetype(derLen));

    // The token carries the signature as r || s, each 32 bytes, not as DER.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<ECDSA_SIG, SigFree> sig(d2i_ECDSA_SIG(nullptr, &p, long(der.size())));
    if (!sig)
        throw std::runtime_error("ES256: bad signature encoding");
    QByteArray raw(2 * kCoordinateBytes, '\0');
    // Both pointers are borrowed from sig and must not be freed here.
    const BIGNUM* r = ECDSA_SIG_get0_r(sig.get());
    const BIGNUM* s = ECDSA_SIG_get0_s(sig.get());
    // Pads with zeros on the left: an r that fits in 31 bytes is stored as 00 and those 31, so s
    // still starts at byte 32.
    if (BN_bn2binpad(r, reinterpret_cast<unsigned char*>(raw.data()), kCoordinateBytes) != kCoordinateBytes ||
        BN_bn2binpad(s, reinterpret_cast<unsigned char*>(raw.data()) + kCoordinateBytes, kCoordinateBytes) != kCoordinateBytes)
        throw std::runtime_error("ES256: bad signature size");
    return raw;
}

QString Es256Signer::compactToken(const QJsonObject& header, const QJsonObject& claims, const QByteArray& pemPrivateKey)
{
    const QByteArray signingInput = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                                    base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The signature covers exactly these encoded bytes, dot included, so the same array goes into
    // the token rather than a second encoding.
    const QByteArray signature = sign(pemPrivateKey, signingInput);
    return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

} // namespace zenvoro
