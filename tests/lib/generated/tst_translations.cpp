/*
 * Checks the translation tables, the lookup built on them and the QML object that shows the texts.
 * CodegenLoader hands out one key-to-text map per language; the completeness slots hold each map
 * against the English one, and the key list below holds the English one against what the screens
 * use. The later slots go through translate, tr and Tr, where the language comes from
 * LanguageManager or from the faked device. LanguageManager's state is shared by the whole
 * process, so slots that touch it do so inside a LanguageScope.
 */
#include "lib/generated/tr.h"
#include "lib/generated/translations.h"
#include "lib/managers/language_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/testing/qml_harness.h"
#include "tests/support/fake_device_info.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using zenvoro::testing::FakeDeviceHost;

namespace {

// Every key the app shows, in every language.
const QStringList kKeys{
    "FirstTitle", "LocationDescription", "LocateMeButton", "LocationPermissionDeniedDialogueText",
    "TurnonLocationServices", "CalibrateButtonText", "QiblaDirectionFoundAlert", "FlyingMenuMap",
    "FlyingMenuCompass", "FlyingMenuSettings", "OpenWithMap", "DegreeOfKaaba", "AppBarTitle", "LocationMarker",
    "RateUs", "Feedback", "FAQ", "PrivacyTerms", "AppBarCalibrateTitle", "CalibrateLaterButton",
    "CalibrateMyDevice", "HeaderAlertInternet", "LocationPermissionInternetAlert", "ReadyForUpdate",
    "OptionVibrate", "FlyingMenuLive", "TutorialQiblaDirectionFound", "MagneticToast", "darkMode",
    "LocationRationaleTitle", "LocationRationaleBody", "LocationRationaleBadge", "LocationRationaleButton",
    "arFindingDirection", "arCalibrating", "arCalibrated", "arCalibrationInstruction", "arTurnRight",
    "arTurnLeft", "language", "flyingMenuAR", "arRugColor", "arUprightIntroTitle", "arUprightIntroBody",
    "arUprightIntroCta", "arPattern", "LocationPermissionPromptText", "GoToSettings", "PrivacyOptions",
    "CompassSensorAlert", "Update", "quickActionTitle1", "quickActionTitle2", "ok", "arModeCompass",
    "arStatQibla", "arStatKaaba", "arPreparing", "arCameraNeeded", "arBackCompass", "arTrackingLost",
    "arLowLight", "istiwaShareButton", "istiwaShareCardHeadline", "istiwaEventBrandName", "istiwaEventBadge",
    "istiwaGuideTitle", "istiwaGuideStep1", "istiwaGuideStep2", "istiwaGuideStep3", "istiwaGuideStep3Subtitle",
    "istiwaGuideDatePill", "istiwaHowToFindQibla", "istiwaVerifiedAlignment", "istiwaReturnToDashboard",
    "istiwaDownloadImage", "istiwaDownloadImageSuccess", "istiwaShareSuccessTitle", "istiwaShareSuccessSubtitle", "istiwaShareCaption",
    "kmUnit", "notificationPermissionTitle", "notificationPermissionAppName", "notificationPermissionBody",
    "notificationPermissionDescription", "notificationPermissionAllowButton", "notificationPermissionNotNow",
    "forceUpdateTitle", "forceUpdateBody", "softUpdateTitle", "softUpdateBody", "updateGateCta",
    "updateGateLater", "updateGateClose", "updateGateStoreFailed"};

// What a translation must carry over unchanged: line breaks, placeholders,
// symbols and emoji, the bullet, hashtags, edge white space and the product name.
QStringList markers(const QString& text)
{
    // Each feature becomes one labelled text, so two lists can be compared whole and printed in a
    // failure message. "Calibrated ✓" gives lines=0, sym=✓ and 0 for lead, trail and brand; "Never
    // miss\na sacred moment" gives lines=1 and an empty sym.
    QStringList m;
    m << QStringLiteral("lines=%1").arg(text.count(QLatin1Char('\n')));
    // Covers the forms %1, %s, %d, {name} and $name. The matches stay in order of appearance, so a
    // translation that swaps two different placeholders counts as changed.
    static const QRegularExpression placeholder(QStringLiteral("%\\d+|%[sd]|\\{[A-Za-z0-9_]*\\}|\\$\\w+"));
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        m << QStringLiteral("ph=") + it.next().captured();
    static const QRegularExpression hashtag(QStringLiteral("#\\w+"));
    for (auto it = hashtag.globalMatch(text); it.hasNext();)
        m << QStringLiteral("tag=") + it.next().captured();
    QStringList symbols;
    // Walks whole code points, because an emoji outside the basic plane is two QChars and neither
    // half has a useful category. The bullet is asked for by name since Unicode files it under
    // punctuation, not symbols.
    for (char32_t c : text.toUcs4())
        if (QChar::category(c) == QChar::Symbol_Other || c == U'\u2022')
            symbols << QString::fromUcs4(&c, 1);
    // Sorting lets a translation move its symbols around; only which ones there are, and how many
    // of each, has to match.
    symbols.sort();
    m << QStringLiteral("sym=") + symbols.join(QString());
    // Edge white space matters where the app adds something to a text. "The Degree Of Qibla: "
    // ends in a space, so trail=1 is demanded of its translations too.
    m << QStringLiteral("lead=%1").arg(!text.isEmpty() && text.front().isSpace());
    m << QStringLiteral("trail=%1").arg(!text.isEmpty() && text.back().isSpace());
    m << QStringLiteral("brand=%1").arg(text.contains(QLatin1String("Zenvoro")));
    return m;
}

// Gives one slot a known starting point: cleared settings, no chosen language and a device that
// reports US English. Declare it first in a slot, so that whatever uses the language is destroyed
// before the reset in the destructor.
struct LanguageScope {
    FakeDeviceHost host;
    LanguageScope()
    {
        // The host member is already built when this body runs, and it is still there while the
        // destructor body runs, so both resets happen with the fake device around.
        CacheHelper::resetForTests();
        LanguageManager::resetForTests();
        host.device.languages = {"en-US"};
    }
    ~LanguageScope() { LanguageManager::resetForTests(); }
};

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void tableHoldsExactlyTheSupportedLanguages()
    {
        QStringList supported = LanguageManager::supportedLanguageCodes();
        supported.sort();
        // Only the expected list is sorted, so the loader has to return its languages in sorted
        // order itself.
        QCOMPARE(CodegenLoader::languages(), supported);
    }

    // Works by subtraction: from all English keys it takes away those the area folders bring, and
    // what is left must be exactly the listed keys plus one message. A new screen text therefore
    // needs an entry in kKeys and a new count here.
    void englishHoldsEveryKey()
    {
        const auto en = CodegenLoader::mapFor(QStringLiteral("en"));
        QVERIFY(en);
        // Guards the list itself, so an entry dropped by accident is noticed here and not only as
        // a puzzling difference further down.
        QCOMPARE(kKeys.size(), 95);
        // The language file itself; each area of the app adds its own keys
        // from a folder of its own, which the next test checks for every
        // language.
        QStringList keys = en->keys();
        const QDir areas(QStringLiteral(":/assets/translations"));
        for (const QString& area : areas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(areas.filePath(area + QStringLiteral("/en.json")));
            // A folder without an English file fails at once, since its keys could not be told
            // apart from the language file's.
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(area + QStringLiteral(" has no English file")));
            const QJsonObject areaKeys = QJsonDocument::fromJson(f.readAll()).object();
            QVERIFY(!areaKeys.isEmpty());
            // An area may also carry a text of the language file (it wins).
            for (const QString& k : areaKeys.keys())
                if (!kKeys.contains(k))
                    keys.removeAll(k);
        }
        // The map's key order carries no meaning here, so both sides are sorted before they are
        // compared.
        keys.sort();
        // The 95 texts of the screens plus the app's own messages.
        QStringList expected = kKeys + QStringList{QStringLiteral("actionFailed")};
        expected.sort();
        QCOMPARE(keys, expected);
        // Three samples with easily lost details: a space at the end, a line break inside and a
        // check mark.
        QCOMPARE(en->value("DegreeOfKaaba"), QStringLiteral("The Degree Of Qibla: "));
        QCOMPARE(en->value("notificationPermissionTitle"), QStringLiteral("Never miss\na sacred moment"));
        QCOMPARE(en->value("arCalibrated"), QStringLiteral("Calibrated ✓"));
    }

    void everyLanguageIsComplete_data()
    {
        QTest::addColumn<QString>("code");
        for (const QString& code : LanguageManager::supportedLanguageCodes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void everyLanguageIsComplete()
    {
        QFETCH(QString, code);
        const auto en = CodegenLoader::mapFor(QStringLiteral("en"));
        const auto map = CodegenLoader::mapFor(code);
        QVERIFY(map);
        // Comparing the sorted key lists finds missing and surplus keys alike. It comes first
        // because the loop below looks up English keys only.
        QStringList keys = map->keys();
        keys.sort();
        QStringList enKeys = en->keys();
        enKeys.sort();
        QCOMPARE(keys, enKeys);
        int sameAsEnglish = 0;
        for (const QString& key : enKeys) {
            const QString text = map->value(key);
            const QString english = en->value(key);
            // Trimmed before the test, so a text of nothing but spaces also counts as empty.
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(code + ": " + key + " is empty"));
            QVERIFY2(markers(text) == markers(english),
                     qPrintable(code + ": " + key + " changes " + markers(english).join(' ') + " into " +
                                markers(text).join(' ')));
            // Counts instead of failing, since a single text may rightly be the same in two
            // languages.
            if (text == english)
                ++sameAsEnglish;
        }
        // Product name, units and shared words may stay; a copy of English may not.
        if (code != QLatin1String("en"))
            QVERIFY2(sameAsEnglish <= 12, qPrintable(QStringLiteral("%1: %2 texts left in English").arg(code).arg(sameAsEnglish)));
    }

    // One row per language, so a wrong direction in one does not hide the others.
    void scriptDirectionMatchesTheLanguage_data()
    {
        QTest::addColumn<QString>("code");
        for (const QString& code : LanguageManager::supportedLanguageCodes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void scriptDirectionMatchesTheLanguage()
    {
        QFETCH(QString, code);
        // The manager's answer sets the expectation and the texts are the evidence, so a language
        // flagged wrongly fails on its first text.
        const bool rtl = LanguageManager::isRtlLanguage(code);
        const auto map = CodegenLoader::mapFor(code);
        QVERIFY(map);
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            // Only a text that is nothing but the name is skipped. A sentence that contains it is
            // still checked, and as Qt goes by the first character with a direction, a
            // right-to-left sentence that opens with Latin letters fails.
            if (it.value() == QLatin1String("Zenvoro"))
                continue; // the product name is written alike everywhere
            QVERIFY2(it.value().isRightToLeft() == rtl, qPrintable(code + ": " + it.key() + " = " + it.value()));
        }
    }

    void loaderAnswersAtOnce()
    {
        CodegenLoader loader;
        // The path is a dummy, because the tables are compiled in and the locale alone decides.
        // The region is dropped as well: tr_TR finds the table for tr.
        auto tr = loader.load(QStringLiteral("ignored/path"), QLocale(QStringLiteral("tr_TR")));
        QVERIFY(tr.isDone());
        QVERIFY(tr.result().has_value());
        QCOMPARE(tr.result()->value("FlyingMenuCompass"), QStringLiteral("Pusula"));
        auto zh = loader.load(QString(), QLocale(QStringLiteral("zh")));
        QVERIFY(zh.isDone());
        // A language without a table is no error: the task finishes normally with an empty
        // optional, and falling back is left to the caller.
        QVERIFY(!zh.result().has_value());
        // The old code for Indonesian has to reach a table as well; the lookup rows below show its
        // text.
        auto id = loader.load(QString(), QLocale(QStringLiteral("in")));
        QVERIFY(id.isDone() && id.result().has_value());
    }

    void lookupFallsBackToEnglishThenTheKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("German") << "FlyingMenuMap" << "de" << "Karte";
        QTest::newRow("Arabic") << "FlyingMenuMap" << "ar" << "الخريطة";
        QTest::newRow("old Indonesian code") << "FlyingMenuMap" << "in" << "Peta";
        // An unsupported or empty language falls back to the English text, while an unknown key
        // comes back as itself, so a gap shows on screen as a readable name and not as a blank.
        QTest::newRow("unsupported language") << "FlyingMenuMap" << "ur" << "Map";
        QTest::newRow("empty language") << "RateUs" << "" << "Rate us";
        QTest::newRow("unknown key") << "NoSuchKey" << "de" << "NoSuchKey";
    }
    void lookupFallsBackToEnglishThenTheKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QCOMPARE(translate(key, language), text);
    }

    void trFollowsTheCurrentLanguage()
    {
        LanguageScope s;
        // Needs the namespace in front: inside a QObject class plain tr means QObject's own static
        // function.
        QCOMPARE(zenvoro::tr("FlyingMenuSettings"), QStringLiteral("Settings"));
        // Changing the device list is enough and no signal is sent, so tr has to look the language
        // up on each call while none has been chosen.
        s.host.device.languages = {"fr-FR"};
        QCOMPARE(zenvoro::tr("FlyingMenuSettings"), QStringLiteral("Réglages"));
        s.host.device.languages = {"ur-PK"}; // unsupported device language: English texts
        QCOMPARE(zenvoro::tr("FlyingMenuSettings"), QStringLiteral("Settings"));
        // The device still reports Urdu here, so a Russian answer proves that the chosen language
        // outranks the device's.
        LanguageManager::instance().setInterfaceLanguage(QStringLiteral("ru"));
        QCOMPARE(zenvoro::tr("FlyingMenuSettings"), QStringLiteral("Настройки"));
    }

    void qmlTextsFollowALanguageChange()
    {
        // Comes before the QML engine so that it is destroyed after it: the probe and its bindings
        // are gone when the manager is reset.
        LanguageScope s;
        zenvoro::testing::QmlHarness qml;
        // Must run before the component is created, because the probe's bindings read Tr as soon
        // as they are first evaluated.
        Tr* tr = Tr::install(qml.engine());
        QQmlComponent component(&qml.engine());
        // A binding runs again only when a property it has read announces a change, and a function
        // call offers none. Passing Tr.revision to t ties the label to such a property; without it
        // the label would keep its first text.
        component.setData(R"(
            import QtQuick
            Item {
                property string label: Tr.t("FlyingMenuCompass", Tr.revision)
                property bool mirrored: Tr.rtl
                property string lang: Tr.language
            }
        )", QUrl(QStringLiteral("qrc:/test/Probe.qml")));
        // create hands ownership to the caller, and being declared last the probe is deleted
        // before its component and engine. It is null when the QML does not load, and the check
        // below then prints the reason.
        std::unique_ptr<QObject> probe(component.create(qml.context()));
        QVERIFY2(probe, qPrintable(component.errorString()));
        QCOMPARE(probe->property("label").toString(), QStringLiteral("Compass"));
        QCOMPARE(probe->property("mirrored").toBool(), false);

        QSignalSpy spy(tr, &Tr::changed);
        LanguageManager::instance().setInterfaceLanguage(QStringLiteral("ar"));
        // Exactly one signal per change: none would leave the texts stale, and a second would
        // evaluate the bindings twice.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(probe->property("label").toString(), QStringLiteral("البوصلة"));
        QCOMPARE(probe->property("mirrored").toBool(), true);
        QCOMPARE(probe->property("lang").toString(), QStringLiteral("ar"));

        // Going back to a left-to-right language shows that mirroring is switched off again and
        // does not stick once set.
        LanguageManager::instance().setInterfaceLanguage(QStringLiteral("de"));
        QCOMPARE(probe->property("label").toString(), QStringLiteral("Kompass"));
        QCOMPARE(probe->property("mirrored").toBool(), false);
    }
};

// Creates the application object before the slots run, and the QML engine needs one.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
