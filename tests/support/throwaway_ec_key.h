/*
 * Makes a fresh P-256 key pair in memory, hands out the private key as PEM text, whole or as its
 * body lines, and checks ES256 signatures with the same key. A signature made from the text of
 * pem() can therefore be verified on the object that gave out the text, as long as that object
 * lives.
 */
#pragma once
// A throwaway P-256 key for tests of the search-ads client secret: made per
// test run and never stored; it verifies the raw 64-byte ES256 signature.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace zenvoro::testing {

struct ThrowawayKey {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ~ThrowawayKey() { EVP_PKEY_free(key); }
    QByteArray pem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        // The bytes still belong to the BIO, so they are copied before BIO_free.
        QByteArray out(data, int(n));
        BIO_free(bio);
        return out;
    }
    // The base64 body lines between the marker lines.
    QStringList bodyPieces() const
    {
        QStringList lines = QString::fromLatin1(pem()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeFirst();
        lines.removeLast();
        return lines;
    }
    bool verify(const QByteArray& data, const QByteArray& raw) const
    {
        if (raw.size() != 64)
            return false;
        ECDSA_SIG* sig = ECDSA_SIG_new();
        // The signature takes ownership of both numbers, r from bytes 0 to 31 and s from 32 to 63;
        // ECDSA_SIG_free releases them.
        ECDSA_SIG_set0(sig, BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.constData()), 32, nullptr),
                       BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.constData()) + 32, 32, nullptr));
        unsigned char* der = nullptr;
        // OpenSSL verifies ECDSA signatures in DER form. A null der makes the call allocate the
        // buffer.
        const int derLen = i2d_ECDSA_SIG(sig, &der);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                        EVP_DigestVerify(ctx, der, size_t(derLen), reinterpret_cast<const unsigned char*>(data.constData()),
                                         size_t(data.size())) == 1;
        EVP_MD_CTX_free(ctx);
        OPENSSL_free(der);
        ECDSA_SIG_free(sig);
        return ok;
    }
};


} // namespace zenvoro::testing
