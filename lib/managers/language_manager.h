#pragma once
// Which language the app speaks: the 16 supported languages (English first,
// in the order of the language picker), the current language, right-to-left
// detection, the device's own language and each language's own name.
//
// The current language is the active interface language while the view tree
// shows one; before that, and after it is gone, it is the language chosen in
// the language picker (stored override), else the device's language (even an
// unsupported one, so that right-to-left detection follows the device), else
// English. It never fails: every source that cannot be read falls through.
//
// Language codes are always current ISO codes: deprecated ones ("iw", "in",
// "ji") are read as "he", "id" and "yi" wherever a code comes in, so a Hebrew
// device reporting "iw_IL" is detected as right to left.
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace zenvoro {

class LanguageManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentLanguage READ language NOTIFY changed)
    Q_PROPERTY(bool rtl READ rtl NOTIFY changed)
    Q_PROPERTY(QLocale currentLocale READ currentLocale WRITE setCurrentLocale NOTIFY changed)
    Q_PROPERTY(QStringList supportedLanguages READ supportedLanguageCodes CONSTANT)

public:
    static LanguageManager& instance();
    // Tests: drop the process-wide instance.
    static void resetForTests();

    // A new list of the 16 supported locales (language only), English first.
    QList<QLocale> supportedLocales() const;
    // Their language codes, in the same order.
    static QStringList supportedLanguageCodes();
    static bool isSupportedLanguage(const QString& code);

    // Language code of the language in use; never fails.
    static QString currentLanguage();
    // True when the current language is written right to left.
    static bool isRtl();
    static bool isRtlLanguage(const QString& code);

    // The device's language code (its first preferred language), "en" when
    // none can be made out.
    static QString deviceLanguageCode();
    // A platform locale name ("pt_BR", "en_US.UTF-8", "zh-Hant-TW") to its
    // language code ("pt", "en", "zh"), or nothing when it holds none.
    static std::optional<QString> parseLanguageCode(const QString& localeName);
    // Deprecated codes to their current ones ("iw" -> "he"); others unchanged.
    static QString canonicalLanguageCode(const QString& code);
    // The (canonical) language code of a locale.
    static QString languageCodeOf(const QLocale& locale);

    // The language's name in its own language; the code for other languages.
    Q_INVOKABLE QString nativeNameOf(const QLocale& locale) const;
    Q_INVOKABLE QString nativeNameOfCode(const QString& code) const;
    // True when some supported locale has the same language code.
    bool containsSupportedLanguage(const QLocale& locale, const QList<QLocale>& supported) const;

    // The locale last chosen in the app: English until the language picker
    // changes it; not stored, not consulted by currentLanguage.
    QLocale currentLocale() const { return _currentLocale; }
    void setCurrentLocale(const QLocale& locale);

    // The active interface language of the view tree (the language whose
    // texts are shown), absent while no view tree shows one.
    std::optional<QString> interfaceLanguage() const { return _interfaceLanguage; }
    // Makes a supported language the interface language (an unsupported one
    // falls back to English) and notifies. Loading its texts is immediate.
    void setInterfaceLocale(const QLocale& locale);
    void setInterfaceLanguage(const QString& code);
    // The view tree is gone: the current language falls back to the stored
    // override and the device's language.
    void clearInterfaceLanguage();

    // The language to start the interface in: the one chosen in the picker
    // on an earlier run, else the device's when it is supported, else English.
    static QString startLanguage();

    // QML-facing readers of the static getters.
    QString language() const { return currentLanguage(); }
    bool rtl() const { return isRtl(); }

    void notifyListeners() { emit changed(); }

signals:
    void changed();

private:
    LanguageManager();
    static std::optional<QString> _storedOverride();

    QLocale _currentLocale;
    std::optional<QString> _interfaceLanguage;
};

} // namespace zenvoro
