#pragma once
// The document store's documents as the remote-value sync reads them, and the
// device values that pick a value's variant. Apart from the service (no
// network, no cache, no QObject), so the fuzz target reads documents without
// the rest of the app.
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace zenvoro {

class FirestoreDocuments {
public:
    // Device values.
    QString platform = QStringLiteral("ios");
    QString version = QStringLiteral("default");
    QString country = QStringLiteral("default");
    QString language = QStringLiteral("default");
    bool isTier3 = false;

    enum class Kind { Whole, Bool, Text };
    // The variant for this device; nothing when no variant fits. Throws when
    // the platform or version level is missing or the value's kind is wrong.
    std::optional<QVariant> _resolveValue(const QVariantMap& document, Kind kind) const;
    // A document's id and fields; throws when it has no name.
    static QVariantMap _parseDocument(const QJsonObject& document);
    static QVariantMap _parseMap(const QJsonObject& fields);
};

} // namespace zenvoro
