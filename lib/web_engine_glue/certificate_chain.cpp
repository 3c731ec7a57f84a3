// The one web-engine call that Qt's meta-object system does not reach: the
// certificate chain of a QWebEngineCertificateError. It lives in this small
// module, loaded by lib/web_video_player/web_engine_glue.cpp on first use, so
// that the app library does not link the web engine (which then loads only
// with the live page's view).
#include <QByteArray>
#include <QSslCertificate>
#include <QVariant>
#include <QWebEngineCertificateError>

extern "C" Q_DECL_EXPORT bool zenvoro_leaf_certificate_der(const QVariant* error, QByteArray* der)
{
    if (!error || !der || error->metaType() != QMetaType::fromType<QWebEngineCertificateError>())
        return false;
    const auto chain = static_cast<const QWebEngineCertificateError*>(error->constData())->certificateChain();
    if (chain.isEmpty())
        return false;
    *der = chain.first().toDer();
    return true;
}
