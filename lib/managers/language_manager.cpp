/*
 * Answers which language is in use by trying sources in order: the interface language held by the
 * single instance, the stored choice, then the device. Codes are normalised first, so comparisons
 * see one spelling per language. The setters change the instance and notify listeners only on a
 * real change. The static readers also work before an instance exists, and read the store and the
 * device anew at each call.
 */
#include "lib/managers/language_manager.h"

#include "runtime/state_dump.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <exception>
#include <memory>

namespace zenvoro {

namespace {

// Codes are plain ASCII and are read as Latin-1; native names hold other scripts and must be read
// as UTF-8.
struct Language {
    const char* code;
    const char* nativeName;
};

// Order of the language picker; English first (the fallback).
const Language kLanguages[] = {
    {"en", "English"},
    {"tr", "Türkçe"},
    {"ar", "العربية"},
    {"az", "Azərbaycanca"},
    {"bg", "Български"},
    {"bn", "বাংলা"},
    {"de", "Deutsch"},
    {"es", "Español"},
    {"fa", "فارسی"},
    {"fr", "Français"},
    {"hi", "हिन्दी"},
    {"id", "Bahasa Indonesia"},
    {"nl", "Nederlands"},
    {"pt", "Português"},
    {"ru", "Русский"},
    {"ms", "Bahasa Melayu"},
};

// Written right to left. Holds languages the app has no texts for: the
// current language can be the device's own, unsupported one.
const char* const kRtlLanguages[] = {"ar", "he", "fa", "ps", "ur"};

const QString kEnglish = QStringLiteral("en");

// Kept apart from instance() so that currentLanguage() can look for a manager without creating
// one, and resetForTests() can drop it.
std::unique_ptr<LanguageManager>& holder()
{
    static std::unique_ptr<LanguageManager> h;
    return h;
}

} // namespace

LanguageManager::LanguageManager() : _currentLocale(QLocale(QLocale::English))
{
    StateDump::add(
        QStringLiteral("language"),
        [] {
            LanguageManager& m = LanguageManager::instance();
            // The interface entry is JSON null while no interface language is set; the current
            // entry then shows what the stored choice or the device supplied.
            return QJsonValue(QJsonObject{
                {QStringLiteral("current"), currentLanguage()},
                {QStringLiteral("rtl"), isRtl()},
                {QStringLiteral("interface"), m._interfaceLanguage ? QJsonValue(*m._interfaceLanguage) : QJsonValue()},
                {QStringLiteral("device"), deviceLanguageCode()},
            });
        },
        this);
}

LanguageManager& LanguageManager::instance()
{
    auto& h = holder();
    if (!h)
        h.reset(new LanguageManager);
    return *h;
}

// References obtained from instance() earlier are dangling after this; the next instance() call
// builds a manager with the start values.
void LanguageManager::resetForTests() { holder().reset(); }

QList<QLocale> LanguageManager::supportedLocales() const
{
    QList<QLocale> locales;
    for (const auto& l : kLanguages)
        locales.append(QLocale(QString::fromLatin1(l.code)));
    return locales;
}

QStringList LanguageManager::supportedLanguageCodes()
{
    QStringList codes;
    for (const auto& l : kLanguages)
        codes.append(QString::fromLatin1(l.code));
    return codes;
}

// The match is case-sensitive, so callers lower the code first: "in" counts as supported because
// it becomes "id", while "TR" does not match.
bool LanguageManager::isSupportedLanguage(const QString& code)
{
    const QString c = canonicalLanguageCode(code);
    for (const auto& l : kLanguages)
        if (c == QLatin1String(l.code))
            return true;
    return false;
}

QString LanguageManager::canonicalLanguageCode(const QString& code)
{
    if (code == QLatin1String("iw"))
        return QStringLiteral("he");
    if (code == QLatin1String("in"))
        return QStringLiteral("id");
    if (code == QLatin1String("ji"))
        return QStringLiteral("yi");
    return code;
}

QString LanguageManager::languageCodeOf(const QLocale& locale)
{
    return canonicalLanguageCode(QLocale::languageToCode(locale.language()));
}

// The stored choice, normalised but not checked against the supported languages; startLanguage()
// makes that check itself. A blank value counts as no choice, and an exception from the store is
// logged and treated the same way.
std::optional<QString> LanguageManager::_storedOverride()
{
    try {
        std::optional<QString> stored = CacheHelper::instance().languageOverride();
        if (!stored)
            return std::nullopt;
        // Trimming and lowering come first because the deprecated codes are compared exactly: " IW
        // " becomes "iw" and only then "he".
        const QString code = canonicalLanguageCode(stored->trimmed().toLower());
        if (code.isEmpty())
            return std::nullopt;
        return code;
    } catch (const std::exception& e) {
        log::d(QStringLiteral("[Language] stored language unreadable: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        log::d(QStringLiteral("[Language] stored language unreadable"));
    }
    return std::nullopt;
}

// Reads holder() instead of instance(), so that asking for the language does not create the
// manager.
QString LanguageManager::currentLanguage()
{
    // The active interface language, while the view tree shows one.
    if (auto& h = holder(); h && h->_interfaceLanguage)
        return *h->_interfaceLanguage;
    if (auto stored = _storedOverride())
        return *stored;
    return deviceLanguageCode();
}

bool LanguageManager::isRtl() { return isRtlLanguage(currentLanguage()); }

bool LanguageManager::isRtlLanguage(const QString& code)
{
    const QString c = canonicalLanguageCode(code);
    for (const char* rtl : kRtlLanguages)
        if (c == QLatin1String(rtl))
            return true;
    return false;
}

// Only the first preferred language counts: if it cannot be parsed the result is English, and the
// second one is not tried.
QString LanguageManager::deviceLanguageCode()
{
    try {
        auto* device = platform<DeviceInfoPlatform>();
        if (!device)
            return kEnglish;
        const QStringList preferred = device->preferredLanguages();
        if (preferred.isEmpty())
            return kEnglish;
        return parseLanguageCode(preferred.first()).value_or(kEnglish);
    } catch (const std::exception& e) {
        log::d(QStringLiteral("[Language] device locale unreadable: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        log::d(QStringLiteral("[Language] device locale unreadable"));
    }
    return kEnglish;
}

std::optional<QString> LanguageManager::parseLanguageCode(const QString& localeName)
{
    // The encoding suffix goes before the region is cut off. For "en.UTF-8" this leaves "en";
    // cutting at the hyphen first would leave "en.UTF", which the length check rejects.
    QString name = localeName.section(QLatin1Char('.'), 0, 0);
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[_-]")));
    if (cut >= 0)
        name.truncate(cut);
    name = name.trimmed().toLower();
    // Language codes have two or three letters, so the locale names "C" and "POSIX" yield nothing
    // here.
    if (name.size() < 2 || name.size() > 3)
        return std::nullopt;
    // Only ASCII letters pass; a name such as "e1" has a valid length but is no language code.
    for (QChar c : name)
        if (c < QLatin1Char('a') || c > QLatin1Char('z'))
            return std::nullopt;
    return canonicalLanguageCode(name);
}

QString LanguageManager::nativeNameOf(const QLocale& locale) const { return nativeNameOfCode(languageCodeOf(locale)); }

QString LanguageManager::nativeNameOfCode(const QString& code) const
{
    const QString c = canonicalLanguageCode(code);
    for (const auto& l : kLanguages)
        if (c == QLatin1String(l.code))
            return QString::fromUtf8(l.nativeName);
    return c;
}

// Compares languages only and ignores the region, so a pt_BR locale matches a supported pt.
bool LanguageManager::containsSupportedLanguage(const QLocale& locale, const QList<QLocale>& supported) const
{
    const QString code = languageCodeOf(locale);
    for (const QLocale& s : supported)
        if (languageCodeOf(s) == code)
            return true;
    return false;
}

void LanguageManager::setCurrentLocale(const QLocale& locale)
{
    if (locale == _currentLocale)
        return;
    _currentLocale = locale;
    notifyListeners();
}

void LanguageManager::setInterfaceLocale(const QLocale& locale) { setInterfaceLanguage(languageCodeOf(locale)); }

// The code is normalised and, if unsupported, replaced by English before it is compared with the
// active one. An unsupported code therefore notifies nobody when English is already active.
void LanguageManager::setInterfaceLanguage(const QString& code)
{
    QString c = canonicalLanguageCode(code.trimmed().toLower());
    if (!isSupportedLanguage(c)) {
        log::d(QStringLiteral("[Language] Selected Language (%1) is not supported.").arg(c));
        c = kEnglish;
    }
    // An unset interface language equals no code, so the first call after the start or after
    // clearInterfaceLanguage() always notifies.
    if (_interfaceLanguage == c)
        return;
    _interfaceLanguage = c;
    notifyListeners();
}

void LanguageManager::clearInterfaceLanguage()
{
    if (!_interfaceLanguage)
        return;
    _interfaceLanguage.reset();
    notifyListeners();
}

// Unlike currentLanguage(), this returns only supported languages: a stored "he" is passed over
// for the device's language, and an unsupported device language becomes English.
QString LanguageManager::startLanguage()
{
    if (auto stored = _storedOverride(); stored && isSupportedLanguage(*stored))
        return *stored;
    const QString device = deviceLanguageCode();
    return isSupportedLanguage(device) ? device : kEnglish;
}

} // namespace zenvoro
