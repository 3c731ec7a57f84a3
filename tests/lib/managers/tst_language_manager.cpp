/*
 * Checks how LanguageManager reads platform locale names, replaces old language codes and picks
 * the current language: the interface language first, then the stored override, then the device
 * language, with English at the end. LanguageFixture supplies these sources through a store in a
 * temporary directory, a fake host whose language list the test fills, and a manager put back to
 * its start state. Store, host and manager are process-wide, so the fixture resets the store and
 * the manager at both ends of its life. The broader rules are data tables whose rows run through
 * one short check function.
 */
#include "lib/managers/language_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"
#include "runtime/testing/test_support.h"
#include "tests/support/fake_device_info.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;
using zenvoro::testing::FakeDeviceHost;

namespace {
// A fresh store, a fresh LanguageManager and a host whose device languages
// the test sets.
struct LanguageFixture {
    // Declared first and so destroyed last: the destructor body has closed the store by the time
    // the directory is removed.
    QTemporaryDir dir;
    FakeClockScope clock;
    FakeDeviceHost host;

    explicit LanguageFixture(bool withDevice = true) : host(withDevice)
    {
        // The order matters: the old store is dropped, the new directory is set, and then the
        // store is opened there. The manager is reset last, so it starts with this test's store in
        // place.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto opened = CacheHelper::instance().initializeHive();
        // Opening has to finish within the call, because the constructor runs no event loop that
        // could complete it later.
        Q_ASSERT(opened.isDone());
        LanguageManager::resetForTests();
    }
    ~LanguageFixture()
    {
        LanguageManager::resetForTests();
        CacheHelper::resetForTests();
    }
    void deviceLanguages(const QStringList& l) { host.device.languages = l; }
    // Passes an empty code on unchanged, so a test can store an empty value, which is a different
    // case from storing nothing.
    void storeOverride(const QString& code) { CacheHelper::instance().setLanguageOverride(code); }
    LanguageManager& manager() { return LanguageManager::instance(); }
};
} // namespace

class TestLanguageManager : public QObject {
    Q_OBJECT
private slots:
    void parsesPlatformLocaleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // empty: nothing
        QTest::newRow("region") << "pt_BR" << "pt";
        QTest::newRow("encoding") << "en_US.UTF-8" << "en";
        QTest::newRow("dash and script") << "zh-Hant-TW" << "zh";
        // Codes of two and of three letters are accepted, while "C" with one letter and "POSIX"
        // with five further down give nothing.
        QTest::newRow("three letters") << "fil_PH" << "fil";
        QTest::newRow("upper case") << "TR_tr" << "tr";
        QTest::newRow("spaces") << " de " << "de";
        // Parsing also replaces withdrawn codes, so callers receive "id" although the platform
        // said "in".
        QTest::newRow("old Indonesian") << "in_ID" << "id";
        QTest::newRow("old Hebrew") << "iw_IL" << "he";
        QTest::newRow("old Yiddish") << "ji" << "yi";
        QTest::newRow("C locale") << "C" << "";
        QTest::newRow("POSIX") << "POSIX" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only encoding") << ".UTF-8" << "";
        QTest::newRow("digit") << "e1_US" << "";
        // These are Cyrillic characters that look like Latin ones. A check that accepts letters of
        // any script would let them through as a code.
        QTest::newRow("non-latin letters") << "ру_RU" << "";
    }
    void parsesPlatformLocaleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const auto code = LanguageManager::parseLanguageCode(name);
        // An absent result becomes "<nothing>" in the comparison, so a failing row shows the
        // difference between no code and an empty one.
        if (expected.isEmpty())
            QVERIFY2(!code, qPrintable(code.value_or(QString())));
        else
            QCOMPARE(code.value_or(QStringLiteral("<nothing>")), expected);
    }

    void deviceLanguageFromFirstPreferredLanguage_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first wins") << QStringList{"tr-TR", "en-US"} << "tr";
        // The device language is not limited to the supported list: Urdu is kept here, whereas
        // startLanguage turns it into English.
        QTest::newRow("unsupported kept") << QStringList{"ur_PK"} << "ur";
        QTest::newRow("old code") << QStringList{"iw-IL"} << "he";
        // The search does not go on to later entries. "C" gives no code, so the result is English
        // although "de" follows.
        QTest::newRow("unreadable first") << QStringList{"C", "de"} << "en";
        QTest::newRow("none") << QStringList{} << "en";
    }
    void deviceLanguageFromFirstPreferredLanguage()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, expected);
        LanguageFixture f;
        f.deviceLanguages(preferred);
        QCOMPARE(LanguageManager::deviceLanguageCode(), expected);
    }

    void deviceLanguageIsEnglishWhenThePlatformFailsOrIsMissing()
    {
        {
            LanguageFixture f;
            f.host.device.failLanguages = true;
            QCOMPARE(LanguageManager::deviceLanguageCode(), QStringLiteral("en"));
            QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("en"));
        }
        {
            LanguageFixture f(/*withDevice=*/false);
            QCOMPARE(LanguageManager::deviceLanguageCode(), QStringLiteral("en"));
        }
        {
            // Here no host is installed at all, a step beyond the block above, where a host exists
            // but was built without a device.
            Host::setCurrent(nullptr);
            QCOMPARE(LanguageManager::deviceLanguageCode(), QStringLiteral("en"));
        }
    }

    // The rows fix the precedence. With interface "fr", stored "ar" and device "ur" the result is
    // "fr", and the direction follows that winner: left to right, although both losing languages
    // are written right to left.
    void resolvesCurrentLanguage_data()
    {
        QTest::addColumn<QString>("interface"); // empty: no view tree
        QTest::addColumn<QString>("stored");    // "-": absent
        QTest::addColumn<QStringList>("device");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("device supported") << "" << "-" << QStringList{"de-DE"} << "de" << false;
        QTest::newRow("device unsupported Urdu") << "" << "-" << QStringList{"ur_PK"} << "ur" << true;
        QTest::newRow("device old Hebrew code") << "" << "-" << QStringList{"iw_IL"} << "he" << true;
        QTest::newRow("nothing known") << "" << "-" << QStringList{} << "en" << false;
        QTest::newRow("stored wins over device") << "" << "ar" << QStringList{"de-DE"} << "ar" << true;
        // An empty stored value counts as no choice, so the device's "fa" comes through instead of
        // an empty language.
        QTest::newRow("empty stored ignored") << "" << "" << QStringList{"fa-IR"} << "fa" << true;
        QTest::newRow("stored old code") << "" << "iw" << QStringList{"de"} << "he" << true;
        QTest::newRow("interface wins") << "fr" << "ar" << QStringList{"ur"} << "fr" << false;
        QTest::newRow("interface Persian") << "fa" << "-" << QStringList{"en"} << "fa" << true;
    }
    void resolvesCurrentLanguage()
    {
        QFETCH(QString, interface);
        QFETCH(QString, stored);
        QFETCH(QStringList, device);
        QFETCH(QString, expected);
        QFETCH(bool, rtl);
        LanguageFixture f;
        f.deviceLanguages(device);
        // "-" skips the setter altogether, while an empty string is really written to the store.
        if (stored != QLatin1String("-"))
            f.storeOverride(stored);
        if (!interface.isEmpty())
            f.manager().setInterfaceLanguage(interface);
        QCOMPARE(LanguageManager::currentLanguage(), expected);
        QCOMPARE(LanguageManager::isRtl(), rtl);
        // The instance's values must agree with the static functions, since both answer the same
        // question from the same sources.
        QCOMPARE(f.manager().language(), expected);
        QCOMPARE(f.manager().rtl(), rtl);
    }

    void pickedLanguageOutlivesTheViewTree()
    {
        LanguageFixture f;
        f.deviceLanguages({"en-US"});
        // What the language picker does when Arabic is chosen.
        f.manager().setInterfaceLocale(QLocale(QStringLiteral("ar")));
        // This is what keeps Arabic after the interface language is cleared. Without it the result
        // would fall to the device's "en", because the locale set in the next step is not
        // consulted for the current language.
        f.storeOverride(QStringLiteral("ar"));
        f.manager().setCurrentLocale(QLocale(QStringLiteral("ar")));
        QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("ar"));
        QVERIFY(LanguageManager::isRtl());
        f.manager().clearInterfaceLanguage();
        QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("ar"));
        QVERIFY(LanguageManager::isRtl());
    }

    // Device and interface both say "ur", yet the result is "en". The interface setter replaces an
    // unsupported code at once, and that replacement still outranks the device, which alone would
    // have given "ur".
    void unsupportedInterfaceLanguageFallsBackToEnglish()
    {
        LanguageFixture f;
        f.deviceLanguages({"ur"});
        f.manager().setInterfaceLanguage(QStringLiteral("ur"));
        QCOMPARE(f.manager().interfaceLanguage().value_or(QString()), QStringLiteral("en"));
        QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("en"));
        QVERIFY(!LanguageManager::isRtl());
        f.manager().setInterfaceLocale(QLocale(QStringLiteral("in"))); // Qt's old Indonesian code
        QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("id"));
    }

    void startLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("device");
        QTest::addColumn<QString>("expected");
        QTest::newRow("saved choice") << "tr" << QStringList{"de"} << "tr";
        QTest::newRow("device supported") << "-" << QStringList{"ms-MY"} << "ms";
        QTest::newRow("device unsupported") << "-" << QStringList{"ur-PK"} << "en";
        QTest::newRow("device old Indonesian") << "-" << QStringList{"in_ID"} << "id";
        // An unsupported saved value is skipped rather than turned into English, so the device's
        // "bg" still gets its turn.
        QTest::newRow("unsupported saved value") << "xx" << QStringList{"bg"} << "bg";
        QTest::newRow("nothing") << "-" << QStringList{} << "en";
    }
    void startLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, device);
        QFETCH(QString, expected);
        LanguageFixture f;
        f.deviceLanguages(device);
        if (stored != QLatin1String("-"))
            f.storeOverride(stored);
        QCOMPARE(LanguageManager::startLanguage(), expected);
    }

    void rightToLeftTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("rtl");
        // Direction does not depend on support: "he", "ps" and "ur" are not among the supported
        // languages but still count as right to left. "iw" checks that an old code is understood
        // without the caller converting it first.
        const QStringList rtl{"ar", "he", "fa", "ps", "ur", "iw"};
        for (const QString& c : rtl)
            QTest::newRow(qPrintable(c)) << c << true;
        // The rows come from the supported list itself, so a newly added language is expected to
        // be left to right unless it is also entered in the list above.
        for (const QString& c : LanguageManager::supportedLanguageCodes())
            if (!rtl.contains(c))
                QTest::newRow(qPrintable(c)) << c << false;
        QTest::newRow("in") << "in" << false;
        QTest::newRow("zh") << "zh" << false;
        QTest::newRow("empty") << "" << false;
    }
    void rightToLeftTable()
    {
        QFETCH(QString, code);
        QFETCH(bool, rtl);
        QCOMPARE(LanguageManager::isRtlLanguage(code), rtl);
    }

    void oldCodesMapToCurrentOnes()
    {
        QCOMPARE(LanguageManager::canonicalLanguageCode("iw"), QStringLiteral("he"));
        QCOMPARE(LanguageManager::canonicalLanguageCode("in"), QStringLiteral("id"));
        QCOMPARE(LanguageManager::canonicalLanguageCode("ji"), QStringLiteral("yi"));
        // A code that is already current passes through unchanged, so converting twice does no
        // harm.
        QCOMPARE(LanguageManager::canonicalLanguageCode("id"), QStringLiteral("id"));
        QCOMPARE(LanguageManager::languageCodeOf(QLocale(QStringLiteral("iw"))), QStringLiteral("he"));
        QVERIFY(LanguageManager::isSupportedLanguage("in"));
    }

    void supportedLocalesInPickerOrderAndFreshEachCall()
    {
        LanguageFixture f;
        // The order is part of the check, so moving a language in the manager's list means
        // changing it here too.
        const QStringList expected{"en", "tr", "ar", "az", "bg", "bn", "de", "es",
                                   "fa", "fr", "hi", "id", "nl", "pt", "ru", "ms"};
        QList<QLocale> locales = f.manager().supportedLocales();
        QStringList codes;
        for (const QLocale& l : locales)
            codes << LanguageManager::languageCodeOf(l);
        QCOMPARE(codes, expected);
        QCOMPARE(LanguageManager::supportedLanguageCodes(), expected);
        // Changes the returned list at both ends. The next call must still give sixteen entries
        // starting with English.
        locales.removeFirst();
        locales.append(QLocale(QStringLiteral("zh")));
        QCOMPARE(f.manager().supportedLocales().size(), 16);
        QCOMPARE(LanguageManager::languageCodeOf(f.manager().supportedLocales().first()), QStringLiteral("en"));
    }

    void nativeNames_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("en") << "en" << "English";
        QTest::newRow("tr") << "tr" << "Türkçe";
        QTest::newRow("ar") << "ar" << "العربية";
        QTest::newRow("bn") << "bn" << "বাংলা";
        QTest::newRow("hi") << "hi" << "हिन्दी";
        QTest::newRow("with region") << "pt_BR" << "Português";
        QTest::newRow("old Indonesian") << "in" << "Bahasa Indonesia";
        QTest::newRow("ms") << "ms" << "Bahasa Melayu";
        QTest::newRow("unsupported") << "zh" << "zh";
        // For an unsupported language the name is the code itself, after conversion, hence "he"
        // and not "iw".
        QTest::newRow("unsupported old code") << "iw" << "he";
    }
    void nativeNames()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        LanguageFixture f;
        QCOMPARE(f.manager().nativeNameOf(QLocale(locale)), name);
    }

    void everySupportedLanguageHasItsOwnName()
    {
        LanguageFixture f;
        QSet<QString> names;
        for (const QLocale& l : f.manager().supportedLocales()) {
            const QString name = f.manager().nativeNameOf(l);
            // A name equal to the code is the fallback for a missing entry, so this catches a
            // supported language without a name. The set then catches two languages sharing one.
            QVERIFY2(name != LanguageManager::languageCodeOf(l), qPrintable(name));
            names.insert(name);
        }
        QCOMPARE(names.size(), 16);
    }

    void containsSupportedLanguageByCodeOnly()
    {
        LanguageFixture f;
        const QList<QLocale> supported = f.manager().supportedLocales();
        QVERIFY(f.manager().containsSupportedLanguage(QLocale(QStringLiteral("pt_BR")), supported));
        QVERIFY(f.manager().containsSupportedLanguage(QLocale(QStringLiteral("ar_SA")), supported));
        QVERIFY(f.manager().containsSupportedLanguage(QLocale(QStringLiteral("in")), supported));
        QVERIFY(!f.manager().containsSupportedLanguage(QLocale(QStringLiteral("zh_CN")), supported));
        QVERIFY(!f.manager().containsSupportedLanguage(QLocale(QStringLiteral("ur")), supported));
        QVERIFY(!f.manager().containsSupportedLanguage(QLocale(QStringLiteral("en")), {}));
        // The region is ignored on both sides: "en_GB" is found in a list that holds just "en_US".
        QVERIFY(f.manager().containsSupportedLanguage(QLocale(QStringLiteral("en_GB")), {QLocale(QStringLiteral("en_US"))}));
    }

    void currentLocaleStartsEnglishAndIsNotConsulted()
    {
        LanguageFixture f;
        f.deviceLanguages({"de"});
        QCOMPARE(LanguageManager::languageCodeOf(f.manager().currentLocale()), QStringLiteral("en"));
        f.manager().setCurrentLocale(QLocale(QStringLiteral("fr")));
        QCOMPARE(LanguageManager::languageCodeOf(f.manager().currentLocale()), QStringLiteral("fr"));
        // The locale is now "fr", but the language still comes from the device.
        QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("de"));
    }

    void notifiesOnEveryChangeAndOnlyThen()
    {
        LanguageFixture f;
        QSignalSpy spy(&f.manager(), &LanguageManager::changed);
        f.manager().setCurrentLocale(QLocale(QStringLiteral("ar")));
        QCOMPARE(spy.count(), 1);
        f.manager().setCurrentLocale(QLocale(QStringLiteral("ar")));
        QCOMPARE(spy.count(), 1);
        f.manager().setInterfaceLanguage(QStringLiteral("tr"));
        QCOMPARE(spy.count(), 2);
        // Reduces to "tr", which is already set, so no signal follows even though the locale has a
        // region.
        f.manager().setInterfaceLocale(QLocale(QStringLiteral("tr_TR")));
        QCOMPARE(spy.count(), 2);
        f.manager().setInterfaceLanguage(QStringLiteral("ur")); // falls back to English: a change
        QCOMPARE(spy.count(), 3);
        // The "ur" above was kept as "en", so this sets the same value again and the count stays
        // at 3.
        f.manager().setInterfaceLanguage(QStringLiteral("en"));
        QCOMPARE(spy.count(), 3);
        f.manager().clearInterfaceLanguage();
        QCOMPARE(spy.count(), 4);
        // Clearing what is already clear is no change.
        f.manager().clearInterfaceLanguage();
        QCOMPARE(spy.count(), 4);
    }

    void neverFailsWithoutAStore()
    {
        QTemporaryDir dir;
        FakeDeviceHost host;
        host.device.languages = {"fa-IR"};
        // Set up by hand, because LanguageFixture would open a store. The stored override then
        // counts as absent, and the device's "fa" decides.
        CacheHelper::resetForTests(); // never opened: reads as absent
        LanguageManager::resetForTests();
        QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("fa"));
        QVERIFY(LanguageManager::isRtl());
        LanguageManager::resetForTests();
        CacheHelper::resetForTests();
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
QTEST_GUILESS_MAIN(TestLanguageManager)
#include "tst_language_manager.moc"
