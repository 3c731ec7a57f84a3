/*
 * Builds the translation table from the JSON resources on first use and answers lookups from it.
 * The top folder's files decide which languages exist, and the area folders then add their keys to
 * those. Lookups go through the one shared table and fall back from the asked language to English
 * to the key, so a missing text still shows something.
 */
#include "lib/generated/translations.h"

#include "lib/managers/language_manager.h"
#include "runtime/log.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace zenvoro {

namespace {

const QString kTableDir = QStringLiteral(":/assets/translations");
const QString kEnglish = QStringLiteral("en");

// Reads one language file into `map`; later files add keys and override
// earlier ones.
void readInto(const QString& path, TranslationMap& map)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        log::console(QStringLiteral("[Language] cannot read translations %1").arg(path));
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    // Also true for valid JSON whose top level is not an object, such as an array. Either way the
    // map keeps what earlier files gave it.
    if (!doc.isObject()) {
        log::console(QStringLiteral("[Language] translations %1 malformed: %2").arg(path, error.errorString()));
        return;
    }
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (it.value().isString())
            map.insert(it.key(), it.value().toString());
}

// The table is `<code>.json` at the top, plus one folder per area of the app
// (`<area>/<code>.json`) so that each area keeps its own keys.
QHash<QString, TranslationMap> readTable()
{
    QHash<QString, TranslationMap> table;
    const QDir top(kTableDir);
    // Indexing the table creates the language's entry before the file is read, so a language whose
    // file fails to load still exists, with an empty map. Chopping 5 characters turns "en.json"
    // into "en".
    for (const QString& file : top.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        readInto(top.filePath(file), table[file.chopped(5)]); // "<code>.json"
    // Areas are read in name order, so when two of them hold the same key, the later name wins.
    for (const QString& area : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir dir(top.filePath(area));
        for (const QString& file : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            const QString code = file.chopped(5);
            // An area file for a language without a top-level file is skipped, so an area cannot
            // add a language.
            if (table.contains(code))
                readInto(dir.filePath(file), table[code]);
        }
    }
    return table;
}

} // namespace

const QHash<QString, TranslationMap>& CodegenLoader::table()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const QHash<QString, TranslationMap> t = readTable();
    return t;
}

QStringList CodegenLoader::languages()
{
    QStringList codes = table().keys();
    codes.sort();
    return codes;
}

std::optional<TranslationMap> CodegenLoader::mapFor(const QString& languageCode)
{
    const auto& t = table();
    auto it = t.constFind(languageCode);
    if (it == t.constEnd())
        return std::nullopt;
    return *it;
}

Task<std::optional<TranslationMap>> CodegenLoader::load(const QString& path, const QLocale& locale) const
{
    Q_UNUSED(path);
    return Task<std::optional<TranslationMap>>::fromValue(mapFor(LanguageManager::languageCodeOf(locale)));
}

QString translate(const QString& key, const QString& languageCode)
{
    const auto& t = CodegenLoader::table();
    const QString code = LanguageManager::canonicalLanguageCode(languageCode);
    // For English both passes search the same map, which changes nothing. An empty text counts as
    // missing, so it falls through to the next language.
    for (const QString& lang : {code, kEnglish}) {
        auto map = t.constFind(lang);
        if (map == t.constEnd())
            continue;
        auto text = map->constFind(key);
        if (text != map->constEnd() && !text->isEmpty())
            return *text;
    }
    return key;
}

QString tr(const QString& key) { return translate(key, LanguageManager::currentLanguage()); }

} // namespace zenvoro
