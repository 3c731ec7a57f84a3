// The document store's query answer, as the remote-value sync reads it: any
// body is read into documents or dropped, and every document resolves to a
// value of its kind, to nothing, or to a refusal, never to a crash.
#include "fuzz/fuzz_support.h"
#include "lib/managers/firebase/firestore_documents.h"
#include "runtime/json.h"

#include <QJsonArray>

using namespace zenvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FirestoreDocuments device = [] {
        FirestoreDocuments d;
        d.version = QStringLiteral("3.4.0");
        d.country = QStringLiteral("PK");
        d.language = QStringLiteral("en");
        d.isTier3 = true;
        return d;
    }();
    const auto list = json::parseArray(fuzz::bytesOf(data, size));
    if (!list)
        return 0;
    // As the sync reads an answer: a document that cannot be read drops the
    // whole answer; each value then resolves on its own.
    QList<QVariantMap> documents;
    try {
        for (const QJsonValue& v : *list) {
            const QJsonObject doc = v.toObject().value(QStringLiteral("document")).toObject();
            if (!doc.isEmpty())
                documents.append(FirestoreDocuments::_parseDocument(doc));
        }
    } catch (const std::exception&) {
        return 0;
    }
    for (const QVariantMap& flat : documents) {
        for (auto kind : {FirestoreDocuments::Kind::Whole, FirestoreDocuments::Kind::Bool, FirestoreDocuments::Kind::Text}) {
            try {
                (void)device._resolveValue(flat, kind);
            } catch (const std::exception&) {
                // a document passed over, as the sync does
            }
        }
    }
    return 0;
}
