#pragma once
// What the host tells the live streams about the network they run in: where
// the stream-list service is when the host serves its own (a local double),
// and the one extra certificate such a double presents, which the player's
// web engine may accept for it. A real phone host answers empty for both.
#include <QByteArray>
#include <QString>

namespace zenvoro {

class WebPlayerPlatform {
public:
    virtual ~WebPlayerPlatform() = default;
    // Base address of the stream-list service; empty: the configured one.
    virtual QString streamListBaseUrl() const = 0;
    // SHA-256 digest (raw bytes) of the DER certificate of the local double;
    // empty: only certificates the system trusts.
    virtual QByteArray trustedCertificateSha256() const { return {}; }
};

} // namespace zenvoro
