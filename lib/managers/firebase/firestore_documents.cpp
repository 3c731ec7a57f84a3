#include "lib/managers/firebase/firestore_documents.h"
#include "runtime/json.h"

#include <stdexcept>

namespace zenvoro {

namespace {
std::optional<QVariantMap> mapAt(const QVariantMap& m, const QString& key)
{
    auto it = m.constFind(key);
    if (it == m.constEnd() || it->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return it->toMap();
}
} // namespace

QVariantMap FirestoreDocuments::_parseDocument(const QJsonObject& document)
{
    const QJsonValue name = document.value(QStringLiteral("name"));
    if (!name.isString())
        throw std::runtime_error("document without a name");
    QVariantMap out;
    out.insert(QStringLiteral("id"), name.toString().section(QLatin1Char('/'), -1));
    const QVariantMap fields = _parseMap(json::obj(document, QStringLiteral("fields")));
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QVariantMap FirestoreDocuments::_parseMap(const QJsonObject& fields)
{
    QVariantMap out;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject v = it.value().toObject();
        if (v.value(QStringLiteral("stringValue")).isString()) {
            out.insert(it.key(), v.value(QStringLiteral("stringValue")).toString());
        } else if (v.value(QStringLiteral("booleanValue")).isBool()) {
            out.insert(it.key(), v.value(QStringLiteral("booleanValue")).toBool());
        } else if (v.contains(QStringLiteral("integerValue"))) {
            const QJsonValue iv = v.value(QStringLiteral("integerValue"));
            bool ok = false;
            const qint64 n = iv.isString() ? iv.toString().trimmed().toLongLong(&ok) : 0;
            if (ok)
                out.insert(it.key(), n);
        } else if (v.value(QStringLiteral("mapValue")).isObject()) {
            out.insert(it.key(), _parseMap(json::obj(v.value(QStringLiteral("mapValue")).toObject(), QStringLiteral("fields"))));
        }
    }
    return out;
}

std::optional<QVariant> FirestoreDocuments::_resolveValue(const QVariantMap& document, Kind kind) const
{
    std::optional<QVariantMap> platformLevel = mapAt(document, platform);
    if (!platformLevel)
        platformLevel = mapAt(document, QStringLiteral("default"));
    if (!platformLevel)
        throw std::runtime_error("platform level missing");
    std::optional<QVariantMap> versionLevel = mapAt(*platformLevel, version);
    if (!versionLevel)
        versionLevel = mapAt(*platformLevel, QStringLiteral("default"));
    if (!versionLevel)
        throw std::runtime_error("version level missing");
    std::optional<QVariantMap> countryLevel;
    if (isTier3)
        countryLevel = mapAt(*versionLevel, QStringLiteral("Tier3"));
    if (!countryLevel)
        countryLevel = mapAt(*versionLevel, country);
    if (!countryLevel)
        countryLevel = mapAt(*versionLevel, QStringLiteral("default"));
    if (!countryLevel)
        return std::nullopt;
    QVariant value;
    if (countryLevel->contains(language))
        value = countryLevel->value(language);
    else if (countryLevel->contains(QStringLiteral("default")))
        value = countryLevel->value(QStringLiteral("default"));
    else
        return std::nullopt;
    const int t = value.typeId();
    const bool fits = (kind == Kind::Whole && t == QMetaType::LongLong) || (kind == Kind::Bool && t == QMetaType::Bool) ||
                      (kind == Kind::Text && t == QMetaType::QString);
    if (!fits)
        throw std::runtime_error("value of another kind");
    return value;
}

} // namespace zenvoro
