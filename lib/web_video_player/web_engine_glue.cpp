#include "lib/web_video_player/web_engine_glue.h"
#include "lib/core/app_modules.h"

namespace zenvoro::webengine {

QByteArray leafCertificateDer(const QVariant& error)
{
    // Anything else never loads the module (and the engine with it).
    if (error.metaType().name() != QByteArrayView("QWebEngineCertificateError"))
        return {};
    using LeafCertificateDer = bool (*)(const QVariant*, QByteArray*);
    static const auto fn = reinterpret_cast<LeafCertificateDer>(
        appmodules::resolve(QStringLiteral("zenvoro_web_engine_glue"), "zenvoro_leaf_certificate_der"));
    QByteArray der;
    if (!fn || !fn(&error, &der))
        return {};
    return der;
}

} // namespace zenvoro::webengine
