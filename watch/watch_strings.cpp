/*
 * Looks up interface texts by key in the current language, then in English, and finally falls back
 * to the key. The language is one process-wide value, taken from the locale at first use and
 * replaced by setLanguage().
 */
#include "watch/watch_strings.h"

#include <QHash>
#include <QLocale>

namespace zenvoro::watch {

namespace {
// Returns a reference so that setLanguage() can assign through it. A locale name such as "tr_TR"
// is cut to "tr"; other languages become "en".
QString& language()
{
    static QString lang = QLocale().name().left(2) == QLatin1String("tr") ? QStringLiteral("tr") : QStringLiteral("en");
    return lang;
}

const QHash<QString, QHash<QString, QString>>& table()
{
    static const QHash<QString, QHash<QString, QString>> t = {
        {QStringLiteral("en"),
         {{QStringLiteral("first_open_text"),
           QStringLiteral("Allow location access on your watch to find the qibla.")},
          {QStringLiteral("magnetic_warning"),
           QStringLiteral("Strong magnetic field nearby. Move away from metal and magnets.")},
          {QStringLiteral("Tüm Eventleri Gönder"), QStringLiteral("Tüm Eventleri Gönder")}}},
        {QStringLiteral("tr"),
         {{QStringLiteral("first_open_text"),
           QStringLiteral("Kıbleyi bulmak için saatinizde konum erişimine izin verin.")},
          {QStringLiteral("magnetic_warning"),
           QStringLiteral("Yakında güçlü bir manyetik alan var. Metal ve mıknatıslardan uzaklaşın.")}}},
    };
    return t;
}
} // namespace

// Compares the whole text, unlike the locale check above: "tr_TR" selects English here.
void WatchStrings::setLanguage(const QString& lang) { language() = lang == QLatin1String("tr") ? lang : QStringLiteral("en"); }

QString WatchStrings::text(const QString& key)
{
    const auto& t = table();
    // A missing language or key gives an empty string, so an empty entry in the table counts as
    // missing too. "Tüm Eventleri Gönder" has no Turkish entry and is found through the English
    // table.
    const QString v = t.value(language()).value(key);
    if (!v.isEmpty())
        return v;
    const QString en = t.value(QStringLiteral("en")).value(key);
    return en.isEmpty() ? key : en;
}

} // namespace zenvoro::watch
