#pragma once
// What the app needs from the web engine beyond Qt's meta-object system,
// from a small module (libzenvoro_web_engine_glue.so beside the app library)
// loaded on first use: linking the engine would load it, and the hundred
// libraries it brings, at every start.
#include <QByteArray>
#include <QVariant>

namespace zenvoro::webengine {

// DER bytes of the first certificate in the chain of a QWebEngineCertificateError
// value; empty when there is none, the value is something else, or the module
// cannot be loaded.
QByteArray leafCertificateDer(const QVariant& error);

} // namespace zenvoro::webengine
