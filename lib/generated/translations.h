#pragma once
// The translation table: for each of the 16 languages a map from translation
// key to text, all with the same keys. Translators edit one JSON file per
// language in lib/assets/translations/<code>.json; the files are compiled in
// as resources and read once, on first use, into a constant table.
//
// Texts are shown unchanged (nothing is filled in); a value such as the qibla
// degree is shown beside its text.
#include "runtime/task.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace zenvoro {

using TranslationMap = QHash<QString, QString>;

// The table's loader: a constant object without state.
class CodegenLoader {
public:
    // The key-to-text map of the locale's language, already completed; nothing
    // when the table has no such language. The path is ignored.
    Task<std::optional<TranslationMap>> load(const QString& path, const QLocale& locale) const;

    // The whole table, by language code.
    static const QHash<QString, TranslationMap>& table();
    // Language codes the table holds, sorted.
    static QStringList languages();
    // The map of one language, or nothing.
    static std::optional<TranslationMap> mapFor(const QString& languageCode);
};

// Text of a key in a language, falling back to English, then to the key itself.
QString translate(const QString& key, const QString& languageCode);
// Text of a key in the current language (LanguageManager::currentLanguage),
// falling back to English, then to the key itself. Inside a QObject member,
// call it as zenvoro::tr (QObject::tr hides it).
QString tr(const QString& key);

} // namespace zenvoro
