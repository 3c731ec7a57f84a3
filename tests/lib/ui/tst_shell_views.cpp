// Structure of the shell's views, loaded offscreen with test objects.
#include "lib/app/app_providers.h"
#include "lib/app/my_app.h"
#include "lib/generated/asset_catalog.h"
#include "lib/generated/tr.h"
#include "lib/ui/organisms/shell_rules.h"
#include "lib/ui/pages/compass_view_controller.h"
#include "lib/utils/screen_util.h"
#include "runtime/testing/qml_harness.h"
#include "tests/support/shell_fixture.h"

#include <QQmlContext>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
struct Views : ShellFixture {
    ScreenUtil screen;
    ShellRules rules;
    MyApp app;
    QmlHarness qml; // goes first, before the objects it shows
    Views()
    {
        Tr::install(qml.engine());
        qml.engine().addImageProvider(QStringLiteral("asset"), new AssetImageProvider);
        screen.setScreenSize(414, 896);
        for (const char* n : {"themeViewModel", "connectivityManager", "locationManager", "mosqueManager", "maccaFound", "magnetismController"})
            qml.setContextObject(QString::fromLatin1(n), nullptr);
        qml.setContextObject("appManager", &AppManager::instance());
        qml.setContextObject("screenUtil", &screen);
        qml.setContextObject("shellRules", &rules);
        qml.setContextObject("myApp", &app);
        qml.setContextObject("navigationService", &NavigationService::instance());
        CompassViewController::setDefaultCollaborators({});
    }
    // By objectName through the visual tree too (delegates of lists).
    QQuickItem* find(const QString& name)
    {
        if (QQuickItem* i = qml.find(name))
            return i;
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* it) -> QQuickItem* {
            if (!it)
                return nullptr;
            if (it->objectName() == name)
                return it;
            for (QQuickItem* c : it->childItems())
                if (QQuickItem* r = walk(c))
                    return r;
            return nullptr;
        };
        return walk(qml.window()->contentItem());
    }
    bool visible(const QString& name)
    {
        QQuickItem* i = find(name);
        return i && i->isVisible();
    }
};
} // namespace

class TestShellViews : public QObject {
    Q_OBJECT
private slots:
    void mainScreenShowsMenuAndStartPage()
    {
        Views v;
        QVERIFY2(v.qml.load(QUrl("qrc:/ui/pages/AppScreenView.qml")), qPrintable(v.qml.errors()));
        QVERIFY(v.visible("floatingMenu"));
        QVERIFY(v.find("menuItem_map"));
        QVERIFY(v.find("menuItem_compass"));
        QVERIFY(v.find("menuItem_settings"));
        QCOMPARE(bool(v.find("menuItem_live")), AppManager::isLiveKaabaActive());
        QVERIFY(v.find("mapPage"));
        QVERIFY(!v.find("compassView")); // built on its first visit only
        QVERIFY(!v.visible("noInternetCard"));
    }

    void compassPageBuiltOnSelectionAndKept()
    {
        Views v;
        QVERIFY2(v.qml.load(QUrl("qrc:/ui/pages/AppScreenView.qml")), qPrintable(v.qml.errors()));
        AppManager::instance().selectPage(1);
        QTRY_VERIFY(v.find("compassView"));
        QVERIFY(v.find("compassDial"));
        QVERIFY(v.find("compassHead"));
        QVERIFY(v.find("designTile0"));
        QVERIFY(!v.visible("qiblaFoundNotice"));
        AppManager::instance().selectPage(3);
        QTRY_VERIFY(v.find("settingsPage"));
        QVERIFY(v.find("compassView")); // kept alive
        AppManager::instance().selectPage(4);
        QTRY_VERIFY(v.find("arPage"));
        AppManager::instance().selectPage(0);
        QTRY_VERIFY(!v.find("arPage")); // the AR page goes at once
    }

    void turnPillFollowsItsReading()
    {
        Views v;
        QQuickItem* root = v.qml.load(QUrl("qrc:/ui/molecules/QiblaTurnPill.qml"));
        QVERIFY2(root, qPrintable(v.qml.errors()));
        root->setProperty("reading", -37);
        QQuickItem* label = v.find("turnPillLabel");
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Turn left  ") + QChar(0x2007) + QStringLiteral("37°"));
        root->setProperty("found", true);
        QCOMPARE(label->property("text").toString(), Tr().t("TutorialQiblaDirectionFound"));
        root->setProperty("shown", false);
        QVERIFY(!root->isVisible());
    }

    void appRootMirrorsTheRouteStack()
    {
        Views v;
        QVERIFY2(v.qml.load(QUrl("qrc:/ui/pages/MyApp.qml")), qPrintable(v.qml.errors()));
        QCOMPARE(NavigationService::instance().topRouteName(), QStringLiteral("/splash"));
        QVERIFY(v.find("navigator"));
        QTRY_VERIFY(v.find("placeholderPage") || v.find("splashView"));
        v.app.showToast("Saved");
        QTRY_VERIFY(v.visible("toast"));
        // the in-app calibration fades in over the page below, which stays painted
        QQuickItem* below = v.find("splashView");
        QVERIFY(below);
        NavigationService::instance().navigateTo("/calibrateinapp");
        QTRY_COMPARE(NavigationService::instance().depth(), 2);
        QTest::qWait(400);
        QVERIFY(below->isVisible());
        // an opaque page hides what is below once it is in
        NavigationService::instance().pop();
        NavigationService::instance().navigateTo("/locateme");
        QTest::qWait(500);
        QVERIFY(!below->isVisible());
    }

    // The whole root: the providers are made when AppRoot is created and
    // every name is handed out (null for what is not part of the build).
    void appRootBuildsTheProvidersAndTheMainScreen()
    {
        ShellFixture f;
        QmlHarness qml;
        Tr::install(qml.engine());
        qml.engine().addImageProvider(QStringLiteral("asset"), new AssetImageProvider);
        QVERIFY2(qml.load(QUrl("qrc:/ui/pages/AppRoot.qml")), qPrintable(qml.errors()));
        QVERIFY(AppProviders::instance());
        for (const QString& n : AppProviders::providedNames())
            QVERIFY2(qml.context()->contextProperty(n).isValid(), qPrintable(n));
        QVERIFY(qml.context()->contextProperty("appManager").value<QObject*>() == &AppManager::instance());
        QCOMPARE(NavigationService::instance().topRouteName(), QStringLiteral("/splash"));
    }
};

QTEST_MAIN(TestShellViews)
#include "tst_shell_views.moc"
