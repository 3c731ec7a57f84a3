/*
 * Checks how the light or dark look is chosen, stored and announced. The shared state is the flag
 * under the key "theme" in CacheHelper: while it is absent the device's brightness decides, and
 * once it is stored it wins. Cases that need a model build a ThemeHostFixture first, because the
 * model reads the stored flag and the device brightness as it is constructed and reports to the
 * host at once. The fixture's device then plays brightness changes, and its call log shows what
 * the host was told and in which order. Later cases cover the colours, assets and map style that
 * hang on the same flag.
 */
#include "lib/core/constants/custom_theme_assets.h"
#include "lib/core/constants/custom_theme_colors.h"
#include "lib/core/constants/theme_constants.h"
#include "lib/managers/theme_view_model.h"
#include "lib/utils/theme_service.h"
#include "tests/support/theme_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

// Qt Test runs each private slot as a test, and a slot with a matching _data slot once per row.
// Fixtures are therefore locals of the slot: each row starts with its own, and the model declared
// after it is destroyed before it.
class TestThemeViewModel : public QObject {
    Q_OBJECT
private slots:
    void defaultFollowsPlatformBrightness_data()
    {
        QTest::addColumn<bool>("platformDark");
        QTest::newRow("dark device") << true;
        QTest::newRow("light device") << false;
    }
    void defaultFollowsPlatformBrightness()
    {
        QFETCH(bool, platformDark);
        ThemeHostFixture f;
        // Assigned directly, before the model exists, so this is the brightness found at
        // construction. Cases that need the model to hear a change call setDark() instead.
        f.device.dark = platformDark;
        // A precondition of the case: a flag left in the cache would win over the device, and one
        // of the two rows would fail for the wrong reason.
        QVERIFY(!CacheHelper::instance().read(QStringLiteral("theme")).isValid());
        ThemeViewModel vm;
        QCOMPARE(vm.isDarkMode(), platformDark);
        QCOMPARE(vm.themeMode(), platformDark ? ThemeMode::Dark : ThemeMode::Light);
        QCOMPARE(vm.theme().dark, platformDark);
        // The host learns the look as soon as the model exists.
        QCOMPARE(f.callsOf(QStringLiteral("setNativeTheme")),
                 QStringList{platformDark ? QStringLiteral("dark") : QStringLiteral("light")});
        // Nothing was stored: the platform answers until the user chooses.
        QVERIFY(!CacheHelper::instance().read(QStringLiteral("theme")).isValid());
    }

    void storedChoiceWinsOverPlatform()
    {
        ThemeHostFixture f;
        CacheHelper::instance().write(QStringLiteral("theme"), true);
        // The stored flag says dark and the device says light, so a dark result can only come from
        // the store.
        f.device.dark = false;
        ThemeViewModel vm;
        // The spy is attached after construction and counts only later changes.
        QSignalSpy spy(&vm, &ThemeViewModel::changed);
        QVERIFY(vm.isDarkMode());
        // Flips the device both ways, so that one of the reports disagrees with the stored look.
        // The host log must keep the single "dark" sent at construction.
        f.device.setDark(true);
        f.device.setDark(false);
        QVERIFY(vm.isDarkMode());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(f.callsOf(QStringLiteral("setNativeTheme")), QStringList{QStringLiteral("dark")});
    }

    void followsPlatformChangesWhileNoChoice()
    {
        ThemeHostFixture f;
        ThemeViewModel vm;
        QSignalSpy spy(&vm, &ThemeViewModel::changed);
        // Relies on the fixture's device being light until told otherwise.
        QVERIFY(!vm.isDarkMode());
        f.device.setDark(true);
        QVERIFY(vm.isDarkMode());
        QCOMPARE(spy.count(), 1);
        // A report that does not flip the brightness changes nothing.
        f.device.setDark(true);
        QCOMPARE(spy.count(), 1);
        f.device.setDark(false);
        QCOMPARE(spy.count(), 2);
        // Three entries for two signals: the first "light" comes from construction, when no spy
        // was listening, and the repeated dark report adds nothing to either record.
        QCOMPARE(f.callsOf(QStringLiteral("setNativeTheme")),
                 (QStringList{QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("light")}));
    }

    void toggleIsAgainstTheEffectiveLookAndThenSticks()
    {
        // First run on a dark device, the user turns dark mode off.
        ThemeHostFixture f;
        f.device.dark = true;
        ThemeViewModel vm;
        QVERIFY(vm.isDarkMode());
        // With nothing stored, the toggle must negate the look on screen, which is dark, and store
        // false. Negating a missing flag read as false would store true, and the user would see no
        // change.
        auto t = vm.changeTheme();
        // The task is already finished when the call returns, so the case needs no event loop.
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(CacheHelper::instance().read(QStringLiteral("theme")), QVariant(false));
        QVERIFY(!vm.isDarkMode());
        QCOMPARE(f.callsOf(QStringLiteral("setNativeTheme")), (QStringList{QStringLiteral("dark"), QStringLiteral("light")}));
        // From now on the device's brightness no longer matters.
        f.device.setDark(false);
        f.device.setDark(true);
        QVERIFY(!vm.isDarkMode());
        QCOMPARE(f.callsOf(QStringLiteral("setNativeTheme")).size(), 2);
        // Two toggles in a row: each works on the value the previous stored.
        vm.toggleDarkMode();
        vm.toggleDarkMode();
        QCOMPARE(CacheHelper::instance().read(QStringLiteral("theme")), QVariant(false));
        QVERIFY(!vm.isDarkMode());
    }

    void storedChoiceSurvivesRestart()
    {
        ThemeHostFixture f;
        {
            ThemeViewModel vm;
            // The device is light and nothing is stored, so this stores true.
            auto t = vm.changeTheme();
            QVERIFY(vm.isDarkMode());
        }
        // Drops the cache held in memory and opens it again on the same directory, as a new
        // process would. The directory is set before the cache is opened, so that it finds the
        // file written above.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(f.dir.path());
        auto open = CacheHelper::instance().initializeHive();
        QVERIFY(open.isDone());
        // A light device makes sure that a dark answer comes from the reopened store.
        f.device.dark = false;
        QVERIFY(ThemeService::instance().isSavedDarkMode());
    }

    void aStoredValueThatIsNotAFlagCountsAsNoChoice()
    {
        ThemeHostFixture f;
        // A string is stored where a bool belongs. QVariant converts the text "dark" to true, so a
        // plain toBool() would report dark on the light device below. Asking on both devices shows
        // that the value is ignored and the device answers.
        CacheHelper::instance().write(QStringLiteral("theme"), QStringLiteral("dark"));
        f.device.dark = false;
        QVERIFY(!ThemeService::instance().isSavedDarkMode());
        f.device.dark = true;
        QVERIFY(ThemeService::instance().isSavedDarkMode());
    }

    void namedColoursFollowTheStoredFlag_data()
    {
        // QRgb is laid out as 0xAARRGGBB, and the comparisons include alpha. For example
        // 0x73000000 is black at 115 of 255, about 45 percent, and 0x00000000 is fully
        // transparent.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRgb>("dark");
        QTest::addColumn<QRgb>("light");
        QTest::newRow("compassBackgroundColor") << "compassBackgroundColor" << QRgb(0xFF242424) << QRgb(0xFFE9E9E9);
        QTest::newRow("compassDegreeText") << "compassDegreeText" << QRgb(0xFF666666) << QRgb(0xFF000000);
        QTest::newRow("bottomNavBarItemUnselectedColor")
            << "bottomNavBarItemUnselectedColor" << QRgb(0xFF999999) << QRgb(0x73000000);
        QTest::newRow("markerBorderColor") << "markerBorderColor" << QRgb(0xFF0D0D0D) << QRgb(0x1A000000);
        QTest::newRow("mosqueButtoncolor") << "mosqueButtoncolor" << QRgb(0xFF4E9F75) << QRgb(0xFF4CAF50);
        QTest::newRow("mapButtonShadowColor") << "mapButtonShadowColor" << QRgb(0xE6000000) << QRgb(0x66000000);
        QTest::newRow("settingsDividerColor") << "settingsDividerColor" << QRgb(0xFF393939) << QRgb(0x26000000);
        QTest::newRow("settingsArrowColor") << "settingsArrowColor" << QRgb(0x4DFFFFFF) << QRgb(0x4D000000);
        QTest::newRow("notificationPermissionCardShadow")
            << "notificationPermissionCardShadow" << QRgb(0x59000000) << QRgb(0x1414281E);
        QTest::newRow("istiwaGuideCardBorder") << "istiwaGuideCardBorder" << QRgb(0x0DFFFFFF) << QRgb(0x00000000);
        QTest::newRow("istiwaShareDownloadBorder") << "istiwaShareDownloadBorder" << QRgb(0x33FFFFFF) << QRgb(0xFFBEC9C0);
    }
    void namedColoursFollowTheStoredFlag()
    {
        QFETCH(QString, name);
        QFETCH(QRgb, dark);
        QFETCH(QRgb, light);
        ThemeHostFixture f;
        f.device.dark = true; // the stored flag must win over this
        ThemeViewModel vm;
        QSignalSpy spy(&vm, &ThemeViewModel::changed);
        const QByteArray prop = name.toLatin1();
        // Goes through the service and not the model, so the flag changes without a changed()
        // signal. The property must still give the new colour, which holds only if it looks at the
        // stored flag on each read and not at a copy refreshed by the signal.
        auto stored = ThemeService::instance().changeTheme(false);
        // Read right after the flag was stored, before anyone was notified.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(vm.property(prop).value<QColor>().rgba(), light);
        stored = ThemeService::instance().changeTheme(true);
        QCOMPARE(vm.property(prop).value<QColor>().rgba(), dark);
        // Without this the loop would pass silently for a name that is missing from the list.
        bool found = false;
        for (const auto& pair : CustomThemeColors::pairs())
            if (pair.name == name) {
                found = true;
                QCOMPARE(pair.dark.rgba(), dark);
                QCOMPARE(pair.light.rgba(), light);
            }
        QVERIFY(found);
    }

    void everyNamedColourIsAPropertyOfTheModel()
    {
        ThemeHostFixture f;
        ThemeViewModel vm;
        const QList<CustomThemeColors::Pair> pairs = CustomThemeColors::pairs();
        // Adding or removing a named colour means changing this count, and a new one also needs a
        // property on the model.
        QCOMPARE(pairs.size(), 41);
        for (const auto& pair : pairs) {
            const int idx = vm.metaObject()->indexOfProperty(pair.name.toLatin1());
            QVERIFY2(idx >= 0, qPrintable(pair.name));
            // A QML binding is evaluated again only when the property's notify signal fires, so a
            // colour without one would keep its old value after a theme change.
            QVERIFY(vm.metaObject()->property(idx).hasNotifySignal());
            // Nothing is stored and the fixture's device is light, so the light half of each pair
            // is expected.
            QCOMPARE(vm.property(pair.name.toLatin1()).value<QColor>(), pair.light);
        }
    }

    void themedAssetsAndRootThemeFollowTheFlag()
    {
        ThemeHostFixture f;
        ThemeViewModel vm;
        // The pin paths are asked for without passing the model, yet they must follow the flag it
        // stores.
        QCOMPARE(CustomThemeAssets::mosquePinSelectedString(), QStringLiteral("asset/image/mosquePinSelected.png"));
        QCOMPARE(CustomThemeAssets::miniMosquePinString(), QStringLiteral("asset/image/miniMosquePin.png"));
        QCOMPARE(vm.property("scaffoldBackgroundColor").value<QColor>().rgba(), QRgb(0xFFF6F6F6));
        QCOMPARE(vm.property("textColor").value<QColor>().rgba(), QRgb(0xFF000000));
        auto t = vm.changeTheme();
        QCOMPARE(CustomThemeAssets::mosquePinSelectedString(), QStringLiteral("asset/image/dark_mosquePinSelected.png"));
        QCOMPARE(CustomThemeAssets::miniMosquePinString(), QStringLiteral("asset/image/dark_miniMosquePin.png"));
        QCOMPARE(vm.property("miniMosquePinSource").toString(), QStringLiteral("image://asset/asset/image/dark_miniMosquePin.png"));
        QCOMPARE(vm.property("scaffoldBackgroundColor").value<QColor>().rgba(), QRgb(0xFF242424));
        QCOMPARE(vm.property("textColor").value<QColor>().rgba(), QRgb(0xFFFFFFFF));
        QCOMPARE(vm.property("themeMode").toString(), QStringLiteral("dark"));
        QCOMPARE(vm.property("fontFamily").toString(), QStringLiteral("Montserrat"));
        QCOMPARE(vm.property("accentColor").value<QColor>().rgba(), QRgb(0xFF4E9F75));
        QCOMPARE(vm.property("titleSmallFont").value<QFont>().pixelSize(), 12);
        QCOMPARE(vm.property("titleSmallColor").value<QColor>().rgba(), QRgb(0xFF999999));
    }

    void rootThemesHoldTheirValues()
    {
        // Both themes are fetched side by side, so neither depends on the flag and the case needs
        // no fixture.
        const AppTheme& light = ThemeConstants::lightTheme();
        const AppTheme& dark = ThemeConstants::darkTheme();
        QCOMPARE(light.fontFamily, QStringLiteral("Montserrat"));
        QCOMPARE(dark.fontFamily, QStringLiteral("Montserrat"));
        QCOMPARE(light.accent.rgba(), QRgb(0xFF4E9F75));
        QCOMPARE(light.onInverseSurface.rgba(), QRgb(0xFF223366));
        QCOMPARE(dark.onTertiary.rgba(), QRgb(0xFFFFFFFF));
        QCOMPARE(light.onTertiary.rgba(), QRgb(0xFF000000));
        QCOMPARE(light.appBarIconColor.rgba(), QRgb(0xDD000000));
        QCOMPARE(dark.buttonDisabledBackground.rgba(), QRgb(0xFF9E9E9E));
        QCOMPARE(light.textButtonText.rgba(), QRgb(0xFF4E9F75));
        QCOMPARE(dark.tabUnselectedLabel.rgba(), QRgb(0x334E9F75));
        // For doubles QCOMPARE allows a small relative difference, so 0.6 needs no exact binary
        // match.
        QCOMPARE(light.bodyMedium.letterSpacing, 0.6);
        QCOMPARE(dark.displayLarge.size, 24.0);
        QCOMPARE(dark.displayLarge.weight, 600);
    }

    void afterAChangeMosquePinsReloadThenTheMapStyleFollows()
    {
        ThemeHostFixture f;
        ThemeViewModel vm;
        // The test completes this by hand, which holds the reload open and lets the state in the
        // middle of a change be examined.
        Completer<void> reload;
        int reloads = 0;
        // The reloader returns a task to wait for, or nullopt when there is no page to reload for.
        vm.setMosqueMarkerReloader([&]() -> std::optional<Task<void>> {
            ++reloads;
            return reload.task();
        });
        auto t = vm.changeTheme();
        QCOMPARE(reloads, 1);
        // The change waits for the pins, and only its last step, the map style, is still to come.
        QVERIFY(!t.isDone());
        // The look and the host's theme do not wait for the pins.
        QVERIFY(vm.isDarkMode());
        QCOMPARE(f.callsOf(QStringLiteral("setNativeTheme")).last(), QStringLiteral("dark"));
        QVERIFY(f.callsOf(QStringLiteral("forceMapStyle")).isEmpty());
        reload.complete();
        // Completing the reload resumes the waiting change within the call, so the result can be
        // checked at once.
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(f.callsOf(QStringLiteral("forceMapStyle")), QStringList{QStringLiteral("dark")});
    }

    void withoutAPageContextTheMapStyleIsNotSent()
    {
        ThemeHostFixture f;
        ThemeViewModel vm;
        // With nullopt the change must still finish without an error and leave the map style out.
        vm.setMosqueMarkerReloader([]() -> std::optional<Task<void>> { return std::nullopt; });
        auto t = vm.changeTheme();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(vm.isDarkMode());
        QVERIFY(f.callsOf(QStringLiteral("forceMapStyle")).isEmpty());
    }

    void modelDestroyedWhileReloadingSendsNothingMore()
    {
        ThemeHostFixture f;
        // On the heap, so that the model can be deleted while its change is still waiting.
        auto* vm = new ThemeViewModel;
        Completer<void> reload;
        vm->setMosqueMarkerReloader([&]() -> std::optional<Task<void>> { return reload.task(); });
        auto t = vm->changeTheme();
        delete vm;
        // Resumes whatever still waits for the reload after its model is gone. It may not send the
        // map style or use the model.
        reload.complete();
        QVERIFY(f.callsOf(QStringLiteral("forceMapStyle")).isEmpty());
        // The brightness stream no longer reaches the deleted model.
        f.device.setDark(true);
    }

    void hostFailuresNeverUndoTheChange()
    {
        ThemeHostFixture f;
        f.hostAnswers = false;
        ThemeViewModel vm;
        // A reload that is already done lets the change run on to the map style at once.
        vm.setMosqueMarkerReloader([]() -> std::optional<Task<void>> { return Task<void>::done(); });
        auto t = vm.changeTheme();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(vm.isDarkMode());
        // The call is logged although the host does not answer, which proves that it was attempted
        // and that its failure did not reach the task.
        QCOMPARE(f.callsOf(QStringLiteral("forceMapStyle")), QStringList{QStringLiteral("dark")});
    }

    void noHostSideAtAllIsFine()
    {
        ThemeHostFixture f(false);
        ThemeViewModel vm;
        auto t = vm.changeTheme();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(vm.isDarkMode());
    }

    void disposeStopsFollowingThePlatform()
    {
        ThemeHostFixture f;
        ThemeViewModel vm;
        // The model stays readable after dispose() and keeps its light look. The one host call is
        // from construction.
        vm.dispose();
        f.device.setDark(true);
        QVERIFY(!vm.isDarkMode());
        QCOMPARE(f.callsOf(QStringLiteral("setNativeTheme")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestThemeViewModel)
#include "tst_theme_view_model.moc"
