/*
 * Checks the app shell: size conversion, a toast that hides on a timer, the answer to a device
 * locale and the way from the splash route to home. LanguageManager is shared by the whole
 * process, so it is reset before and after each test. Tests that build a MyApp create a
 * ShellFixture first, and time passes only when they advance its clock.
 */
#include "lib/app/my_app.h"
#include "lib/managers/language_manager.h"
#include "lib/utils/screen_util.h"
#include "tests/support/shell_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestMyApp : public QObject {
    Q_OBJECT
private slots:
    void init() { LanguageManager::resetForTests(); }
    void cleanup() { LanguageManager::resetForTests(); }

    void screenUnits()
    {
        ScreenUtil su;
        su.setScreenSize(414, 896);
        // On a 414 by 896 screen 828 gives 414 and 1792 gives 896, so both factors are 0.5.
        QCOMPARE(su.w(828), 414.0);
        QCOMPARE(su.h(1792), 896.0);
        QCOMPARE(su.fs(28), 14.0);
        su.setScreenSize(828, 896); // wide: radius follows the smaller factor
        // The width factor is now 828/828 = 1 and the height factor 896/1792 = 0.5, so 100 becomes
        // 50.
        QCOMPARE(su.r(100), 50.0);
        QSignalSpy spy(&su, &ScreenUtil::changed);
        // A zero width is ignored as a whole: no signal is sent and the width factor stays 1.
        su.setScreenSize(0, 100);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(su.scaleWidth(), 1.0);
    }

    void toastHidesByItself()
    {
        ShellFixture f;
        MyApp app;
        app.showToast("hello", 1000);
        QVERIFY(app.toastVisible());
        f.clock.clock.advance(999);
        QVERIFY(app.toastVisible());
        f.clock.clock.advance(1);
        QVERIFY(!app.toastVisible());
    }

    void localeCallbackKeepsTheShownLanguage()
    {
        ShellFixture f;
        MyApp app;
        LanguageManager::instance().setInterfaceLanguage("tr");
        // the device switches to a supported language: the app stays in Turkish
        app.onDeviceLocaleChanged(QLocale("de_DE"));
        QCOMPARE(LanguageManager::instance().interfaceLanguage().value_or(""), QStringLiteral("tr"));
    }

    void localeCallbackAnswers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("interface");
        QTest::newRow("supported") << "ar_EG" << "ar";
        QTest::newRow("unsupported") << "ja_JP" << "en";
    }
    void localeCallbackAnswers()
    {
        QFETCH(QString, locale);
        QFETCH(QString, interface);
        ShellFixture f;
        MyApp app;
        const QLocale answered = app.localeResolution(QLocale(locale));
        // The answer keeps the device's language in both rows. For ja_JP it is ja, although the
        // interface language falls back to en.
        QCOMPARE(LanguageManager::languageCodeOf(answered), QLocale(locale).name().left(2));
        QCOMPARE(LanguageManager::instance().interfaceLanguage().value_or(""), interface);
    }

    void navigatorStartsAtSplashThenHome()
    {
        ShellFixture f;
        MyApp app;
        QObject view;
        app.startNavigator(&view);
        QCOMPARE(NavigationService::instance().topRouteName(), QStringLiteral("/splash"));
        if (NavigationRoute::instance().generateRoute({QStringLiteral("/"), {}}).hasOwnView())
            QSKIP("the splash flow leads on by itself");
        f.clock.clock.advance(MyApp::kPlaceholderSplashMs);
        QCOMPARE(NavigationService::instance().topRouteName(), QStringLiteral("/home"));
        // A depth of 1 means home took the place of the splash route instead of being pushed on
        // top of it.
        QCOMPARE(NavigationService::instance().depth(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMyApp)
#include "tst_my_app.moc"
