// Structure of the shell's views, loaded offscreen with test objects.
#include "host/host_runner.h"
#include "lib/app/app_providers.h"
#include "lib/app/my_app.h"
#include "lib/app/snack_bar.h"
#include "lib/generated/asset_catalog.h"
#include "lib/generated/tr.h"
#include "lib/managers/language_manager.h"
#include "lib/ui/organisms/shell_rules.h"
#include "lib/ui/pages/compass_view_controller.h"
#include "lib/utils/screen_util.h"
#include "runtime/testing/qml_harness.h"
#include "tests/support/collaborator_fakes.h"
#include "tests/support/shell_fixture.h"

#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QFile>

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
        for (const char* n : {"themeViewModel", "connectivityManager", "locationManager", "mosqueManager", "maccaFound", "magnetismController", "mapManager"})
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
    // A view (below qrc:/ui/) inside a mirrored layout, as the app shows it
    // in a right-to-left language; the file is written to dir.
    static QUrl mirrored(const QTemporaryDir& dir, const QString& view)
    {
        QFile f(dir.filePath(QStringLiteral("Mirrored.qml")));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("import QtQuick\nItem {\n    LayoutMirroring.enabled: true\n    LayoutMirroring.childrenInherit: true\n"
                "    Loader { anchors.fill: parent; source: \"qrc:/ui/" + view.toUtf8() + "\" }\n}\n");
        return QUrl::fromLocalFile(f.fileName());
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

    // Every title of the floating menu, with all five items shown, is laid
    // out whole in its own item in each of the 16 languages: no label box runs
    // past its item (into the next one) or is cut, and neighbours keep a gap.
    void menuLabelsFitInEveryLanguage()
    {
        constexpr double kLabelGap = 4;
        host::HostRunner::loadFonts();
        QQmlPropertyMap flags; // outlives the views that bind to it
        Views v;
        flags.insert(QStringLiteral("isArActive"), true);
        flags.insert(QStringLiteral("isLiveKaabaActive"), true);
        v.qml.setContextObject("appManager", &flags);
        QQuickItem* menu = v.qml.load(QUrl("qrc:/ui/molecules/FloatingMenu.qml"));
        QVERIFY2(menu, qPrintable(v.qml.errors()));
        // The harness stretched the root over the window: back to the menu's size.
        menu->setSize(QSizeF(v.screen.w(725), v.screen.h(140)));
        const QStringList icons{"map", "compass", "ar", "live", "settings"};
        const QStringList languages = LanguageManager::supportedLanguageCodes();
        QCOMPARE(languages.size(), 16);
        for (const QString& language : languages) {
            LanguageManager::instance().setInterfaceLanguage(language);
            v.qml.grab(); // lays the row and the texts out, as a frame would
            QRectF previous;
            for (const QString& icon : icons) {
                QQuickItem* item = v.find("menuItem_" + icon);
                QVERIFY2(item, qPrintable(icon));
                QQuickItem* title = item->findChild<QQuickItem*>("menuItemTitle");
                QVERIFY(title);
                const QString what = language + " " + icon + " \"" + title->property("text").toString() + "\"";
                QVERIFY2(!title->property("text").toString().isEmpty(), qPrintable(what));
                QVERIFY2(!title->property("truncated").toBool(), qPrintable(what));
                const double w = title->property("contentWidth").toDouble();
                const double h = title->property("contentHeight").toDouble();
                QVERIFY2(w <= title->width() + 0.5, qPrintable(what + QStringLiteral(": %1 wide in %2").arg(w).arg(title->width())));
                QVERIFY2(h <= title->height() + 0.5, qPrintable(what));
                // The painted box, centred in the title, in the menu's frame.
                const QRectF box = title->mapRectToItem(menu, QRectF((title->width() - w) / 2, 0, w, h));
                const QRectF cell = item->mapRectToItem(menu, QRectF(0, 0, item->width(), item->height()));
                QVERIFY2(cell.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box), qPrintable(what));
                // Apart by a visible gap: boxes that only touch (which a
                // plain intersection test lets pass) read as one word.
                QVERIFY2(previous.isNull() || !previous.adjusted(-kLabelGap, 0, kLabelGap, 0).intersects(box),
                         qPrintable(what + QStringLiteral(": %1 from the previous label").arg(std::max(box.left() - previous.right(), previous.left() - box.right()))));
                previous = box;
            }
        }
        LanguageManager::instance().setInterfaceLanguage("en");
    }

    // The locate-me description (its full size 36 design units, three lines
    // allowed) fits in two lines at full size on a phone's width: it is drawn
    // so, not shrunk onto one line.
    void locateMeDescriptionKeepsItsSize()
    {
        host::HostRunner::loadFonts();
        Views v;
        QVERIFY2(v.qml.load(QUrl("qrc:/ui/pages/LocateMeView.qml")), qPrintable(v.qml.errors()));
        v.qml.grab();
        QQuickItem* description = v.find("locateMeDescription");
        QVERIFY(description);
        QCOMPARE(description->property("text").toString(), QStringLiteral("We need your location to show you precise Qibla direction"));
        const int full = int(v.screen.fs(36));
        QCOMPARE(description->property("fullPixelSize").toInt(), full);
        const QString what = QStringLiteral("drawn at %1 px in %2 lines").arg(description->property("font").value<QFont>().pixelSize())
                                 .arg(description->property("lineCount").toInt());
        QVERIFY2(description->property("font").value<QFont>().pixelSize() == full, qPrintable(what));
        QVERIFY2(description->property("lineCount").toInt() == 2, qPrintable(what));
        QVERIFY2(!description->property("truncated").toBool(), qPrintable(what));
    }

    // Small things a person sees, one row each: a view, what is set on it and
    // the properties of its items ("objectName.property") that show them.
    void smallViewDetails_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QVariantMap>("expected");
        // The blocking cards show the location pictures, the dark one on a
        // dark grey circle in the dark theme.
        QTest::newRow("permission card, light")
            << "organisms/NoPermissionPage.qml" << false << QVariantMap{}
            << QVariantMap{{"blockingCardPictureImage.source", QUrl("image://asset/asset/image/location-icon.png")},
                           {"blockingCardPicture.color", QColor(Qt::transparent)}};
        QTest::newRow("permission card, dark")
            << "organisms/NoPermissionPage.qml" << true << QVariantMap{}
            << QVariantMap{{"blockingCardPictureImage.source", QUrl("image://asset/asset/image/locationImage.png")},
                           {"blockingCardPicture.color", QColor("#3A3A3C")}};
        QTest::newRow("location service card")
            << "organisms/NoLocationServicePage.qml" << false << QVariantMap{}
            << QVariantMap{{"blockingCardPictureImage.source", QUrl("image://asset/asset/image/location-icon.png")}};
        // The interference toast keeps 12 design units below the found notice
        // (its lower edge at 80 px; a design unit is half a pixel here).
        QTest::newRow("interference toast below the found notice")
            << "organisms/MagneticToast.qml" << false << QVariantMap{{"clearBelow", 80}}
            << QVariantMap{{"magneticToastBox.y", 86.0}};
        // The sun-shadow found toast lies 135 px below the top on any screen.
        QTest::newRow("sun-shadow found toast")
            << "organisms/ar/IstiwaModeOverlay.qml" << false
            << QVariantMap{{"mode", QVariantMap{{"foundAlert", true}, {"hasReading", false}, {"shadowDeg", 0.0}, {"ready", false}, {"holdProgress", 0.0}}}}
            << QVariantMap{{"qiblaFoundAlert.y", 135.0}, {"qiblaFoundAlert.visible", true}};
    }
    void smallViewDetails()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        QFETCH(QVariantMap, set);
        QFETCH(QVariantMap, expected);
        QQmlPropertyMap theme; // outlives the views that bind to it
        theme.insert(QStringLiteral("isDarkMode"), dark);
        theme.insert(QStringLiteral("scaffoldBackgroundColor"), QColor(dark ? "#000000" : "#FFFFFF"));
        theme.insert(QStringLiteral("textColor"), QColor(dark ? "#FFFFFF" : "#000000"));
        Views v;
        v.qml.setContextObject("themeViewModel", &theme);
        QQuickItem* root = v.qml.load(QUrl(QStringLiteral("qrc:/ui/") + view));
        QVERIFY2(root, qPrintable(v.qml.errors()));
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            root->setProperty(qPrintable(it.key()), it.value());
        v.qml.grab();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QQuickItem* item = v.find(it.key().section(QLatin1Char('.'), 0, 0));
            QVERIFY2(item, qPrintable(it.key()));
            const QVariant actual = item->property(qPrintable(it.key().section(QLatin1Char('.'), 1)));
            QVariant want = it.value();
            QVERIFY2(want.convert(actual.metaType()) && actual == want,
                     qPrintable(it.key() + QStringLiteral(": ") + actual.toString() + QStringLiteral(", not ") + it.value().toString()));
        }
    }

    // The page opens with the list at its start when the chosen design is in
    // sight there (the first design, the default), and a tap on the first
    // tile chooses it.
    void designSelectorOpensAtTheStart()
    {
        Views v;
        FakeDialDesigns designs; // design 1, the default
        CompassViewController::Collaborators c;
        c.designs = &designs;
        CompassViewController::setDefaultCollaborators(c);
        QVERIFY2(v.qml.load(QUrl("qrc:/ui/pages/AppScreenView.qml")), qPrintable(v.qml.errors()));
        AppManager::instance().selectPage(1);
        QTRY_VERIFY(v.find("designTile0"));
        // The page has faded in.
        QQuickItem* pages = v.find("appPages");
        QTRY_VERIFY(pages->property("shownIndex").toInt() == 1 && pages->property("v").toDouble() == 1.0);
        QQuickItem* list = v.find("compassSelector");
        v.qml.grab();
        for (int design : {0, 1}) {
            QQuickItem* tile = v.find(QStringLiteral("designTile%1").arg(design));
            const QRectF r = tile->mapRectToItem(list, QRectF(0, 0, tile->width(), tile->height()));
            QVERIFY2(r.left() >= -0.5 && r.right() <= list->width() + 0.5,
                     qPrintable(QStringLiteral("design %1 at %2..%3 of %4").arg(design).arg(r.left()).arg(r.right()).arg(list->width())));
        }
        QQuickItem* first = v.find("designTile0");
        QTest::mouseClick(v.qml.window(), Qt::LeftButton, {}, first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint());
        QTRY_COMPARE(designs.style, 0);
        CompassViewController::setDefaultCollaborators({});
    }

    // The chosen design's tile is scrolled into view when the page is built
    // with it off screen and when the design changes; a rebuild of the page
    // with the same design leaves the user's scroll alone.
    void designSelectorShowsTheChosenDesign()
    {
        Views v;
        FakeDialDesigns designs;
        designs.style = 8;
        CompassViewController::Collaborators c;
        c.designs = &designs;
        CompassViewController::setDefaultCollaborators(c);
        QVERIFY2(v.qml.load(QUrl("qrc:/ui/pages/AppScreenView.qml")), qPrintable(v.qml.errors()));
        AppManager::instance().selectPage(1);
        QTRY_VERIFY(v.find("compassSelector"));
        QQuickItem* list = v.find("compassSelector");
        auto shown = [&](int design) {
            QQuickItem* tile = v.find(QStringLiteral("designTile%1").arg(design));
            if (!tile)
                return false;
            const QRectF r = tile->mapRectToItem(list, QRectF(0, 0, tile->width(), tile->height()));
            return r.left() >= -0.5 && r.right() <= list->width() + 0.5;
        };
        QTRY_VERIFY(shown(8));
        QVERIFY(!shown(0));

        QObject* state = v.find("compassView")->findChild<QObject*>("compassPageState");
        QVERIFY(state);
        QMetaObject::invokeMethod(state, "selectDesign", Q_ARG(int, 0));
        QTRY_VERIFY(shown(0));
        QVERIFY(!shown(8));

        // The user scrolls to the end; a rebuild with design 0 keeps it there.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(shown(8));
        const double x = list->property("contentX").toDouble();
        QMetaObject::invokeMethod(state, "rebuild");
        QMetaObject::invokeMethod(list, "forceLayout");
        QCOMPARE(list->property("contentX").toDouble(), x);
        CompassViewController::setDefaultCollaborators({});
    }

    // In a right-to-left language the app is mirrored and so is the design
    // row: the first design at the right edge, the row running leftwards, and
    // the chosen design in view when the page opens.
    void designSelectorRunsRightToLeftWhenMirrored_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::newRow("first design") << 0;
        QTest::newRow("last design, off screen at the start") << 8;
    }
    void designSelectorRunsRightToLeftWhenMirrored()
    {
        QFETCH(int, chosen);
        QTemporaryDir dir;
        const QUrl mirrored = Views::mirrored(dir, QStringLiteral("pages/AppScreenView.qml"));
        Views v;
        FakeDialDesigns designs;
        designs.style = chosen;
        CompassViewController::Collaborators c;
        c.designs = &designs;
        CompassViewController::setDefaultCollaborators(c);
        QVERIFY2(v.qml.load(mirrored), qPrintable(v.qml.errors()));
        AppManager::instance().selectPage(1);
        QTRY_VERIFY(v.find("compassSelector") && v.find(QStringLiteral("designTile%1").arg(chosen)));
        QQuickItem* pages = v.find("appPages");
        QTRY_VERIFY(pages->property("shownIndex").toInt() == 1 && pages->property("v").toDouble() == 1.0);
        QQuickItem* list = v.find("compassSelector");
        v.qml.grab();
        auto place = [&](int design) {
            QQuickItem* tile = v.find(QStringLiteral("designTile%1").arg(design));
            return tile ? tile->mapRectToItem(list, QRectF(0, 0, tile->width(), tile->height())) : QRectF();
        };
        auto inView = [&](const QRectF& r) { return r.left() >= -0.5 && r.right() <= list->width() + 0.5; };
        QTRY_VERIFY2(inView(place(chosen)), qPrintable(QStringLiteral("design %1 at %2..%3 of %4")
                                                           .arg(chosen).arg(place(chosen).left()).arg(place(chosen).right()).arg(list->width())));
        const QRectF shown = place(chosen);
        const int next = chosen == 0 ? 1 : chosen - 1;
        QVERIFY2(!place(next).isNull(), "the neighbouring tile is built");
        QVERIFY2((place(std::min(chosen, next)).left() > place(std::max(chosen, next)).left()),
                 qPrintable(QStringLiteral("design %1 at %2, design %3 at %4").arg(chosen).arg(shown.left()).arg(next).arg(place(next).left())));
        if (chosen == 0) // flush with the right edge, its margin kept
            QVERIFY2(shown.right() > list->width() * 0.9, qPrintable(QString::number(shown.right())));
        CompassViewController::setDefaultCollaborators({});
    }

    // In a right-to-left language a text starts at the reading side (the
    // right) even when it is a Latin name: the app's name in the
    // notification preview beside its icon, the mosque's name and address
    // across from the distance and the link.
    void latinTextsStartAtTheRightWhenMirrored_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("text");
        QTest::newRow("notification preview") << "pages/NotificationPermissionView.qml" << "notificationPreviewAppName";
        QTest::newRow("mosque name") << "molecules/MosqueDataHeader.qml" << "mosqueName";
        QTest::newRow("mosque address") << "molecules/MosqueDataHeader.qml" << "mosqueAddress";
    }
    void latinTextsStartAtTheRightWhenMirrored()
    {
        QFETCH(QString, view);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QUrl mirrored = Views::mirrored(dir, view);
        QQmlPropertyMap mosques; // outlives the views that bind to it
        mosques.insert(QStringLiteral("selectedMosque"),
                       QVariantMap{{"name", "Yeni Cami"}, {"distance", "0.54 Km"}, {"address", "Fatih, Istanbul"}});
        Views v;
        v.qml.setContextObject("mosqueManager", &mosques);
        QVERIFY2(v.qml.load(mirrored), qPrintable(v.qml.errors()));
        QTRY_VERIFY(v.find(text));
        QQuickItem* item = v.find(text);
        QVERIFY(!item->property("text").toString().isEmpty());
        QCOMPARE(item->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
    }

    // A compass held still changes nothing the page draws: the dial does not
    // turn, the arrow and the texts stay, so the window gets no frame to draw.
    void stillCompassPageChangesNothingOnScreen()
    {
        Views v;
        FakeCompassFeed compass;
        compass.bearing = 151.6;
        FakeFoundState found;
        FakeDialDesigns designs;
        QiblaFoundGate gate;
        CompassViewController::setDefaultCollaborators({&compass, &gate, &found, &designs});
        AppManager::instance().seedCurrentIndex(1);
        QVERIFY2(v.qml.load(QUrl("qrc:/ui/pages/CompassView.qml")), qPrintable(v.qml.errors()));
        QQuickItem* dial = v.find("compassDial");
        QQuickItem* head = v.find("compassHead");
        QQuickItem* arrowPicture = v.find("compassArrow");
        QQuickItem* degree = v.find("degreeValue");
        QVERIFY(dial && head && arrowPicture && degree);
        auto sample = [&](double h) {
            CompassFeed::Reading r;
            r.heading = h;
            compass.readings.add(r);
            v.frame();
        };
        sample(40);
        QCOMPARE(dial->rotation(), -40.0);
        QSignalSpy turned(dial, &QQuickItem::rotationChanged);
        QSignalSpy arrow(arrowPicture, SIGNAL(sourceChanged(QUrl)));
        QVERIFY(arrow.isValid());
        QSignalSpy text(degree, SIGNAL(textChanged(QString)));
        QSignalSpy shown(head, &QQuickItem::visibleChanged);
        for (int i = 0; i < 50; ++i)
            sample(40);
        QCOMPARE(turned.count() + arrow.count() + text.count() + shown.count(), 0);
        sample(41);
        QCOMPARE(turned.count(), 1);
        QCOMPARE(dial->rotation(), -41.0);
        CompassViewController::setDefaultCollaborators({});
    }

    // The fixed arrow's box is sized from the screen, not from the page that
    // holds it (which the menu and the banner row make shorter).
    void compassArrowSizedFromTheScreen()
    {
        Views v;
        FakeCompassFeed compass;
        FakeFoundState found;
        FakeDialDesigns designs;
        QiblaFoundGate gate;
        CompassViewController::setDefaultCollaborators({&compass, &gate, &found, &designs});
        QVERIFY2(v.qml.load(QUrl("qrc:/ui/pages/CompassView.qml"), QSize(414, 700)), qPrintable(v.qml.errors()));
        QQuickItem* head = v.find("compassHead");
        QVERIFY(head);
        QCOMPARE(head->height(), 896 / 2.5);
        CompassViewController::setDefaultCollaborators({});
    }

    // The compass circle's shadow: faint rings below the circle's rim, lower
    // than the circle, and nothing far inside it (the dial's bezel covers
    // that) or beyond its reach.
    void compassShadowShadesBelowTheRim()
    {
        Views v;
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("Shadow.qml")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("import QtQuick\nimport Zenvoro.Shell 1.0\nRectangle {\n    color: \"white\"\n"
                "    CompassShadow { x: 10; y: 10; width: 216; height: 216; side: 200 }\n}\n");
        f.close();
        QVERIFY2(v.qml.load(QUrl::fromLocalFile(f.fileName()), QSize(240, 240)), qPrintable(v.qml.errors()));
        const QImage shot = v.qml.grab();
        auto shade = [&](int x, int y) { return 255 - qGray(shot.pixel(x, y)); };
        const int cx = 10 + 108, cy = 10 + 108; // the circle's centre
        QVERIFY2(shade(cx, cy + 101) > 0, "below the rim");
        QCOMPARE(shade(cx, cy - 103), 0); // above the rim: the rings lie lower
        QCOMPARE(shade(cx, cy), 0);       // under the bezel
        QCOMPARE(shade(2, 2), 0);         // beyond the reach
    }

    // The selected story card shows a white spinner over its black picture
    // while the video loads, and nothing there once it plays.
    void storyCardSpinnerIsWhite()
    {
        Views v;
        QQuickItem* card = v.qml.load(QUrl("qrc:/ui/molecules/LiveStoryCard.qml"), QSize(200, 200));
        QVERIFY2(card, qPrintable(v.qml.errors()));
        auto whiteInPicture = [&](const QString& overlay) {
            card->setProperty("model", QVariantMap{{"index", 0}, {"selected", true}, {"overlay", overlay}, {"title", ""}});
            v.qml.grab(); // the canvas paints on the frame after it is shown
            QTest::qWait(50);
            const QImage shot = v.qml.grab();
            QQuickItem* ring = v.find("liveCardSpinner")->parentItem();
            // The black picture inside the ring.
            const QRectF box = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
            const double radius = box.width() / 2 - 6;
            int white = 0;
            for (int y = int(box.top()); y < int(box.bottom()); ++y)
                for (int x = int(box.left()); x < int(box.right()); ++x) {
                    if (std::hypot(x + 0.5 - box.center().x(), y + 0.5 - box.center().y()) > radius)
                        continue;
                    const QColor c = shot.pixelColor(x, y);
                    white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
                }
            return white;
        };
        QVERIFY(whiteInPicture(QStringLiteral("spinner")) > 20);
        QCOMPARE(whiteInPicture(QStringLiteral("none")), 0);
    }

    void turnPillFollowsItsReading()
    {
        Views v;
        QQuickItem* root = v.qml.load(QUrl("qrc:/ui/molecules/QiblaTurnPill.qml"));
        QVERIFY2(root, qPrintable(v.qml.errors()));
        root->setProperty("reading", -37);
        QQuickItem* label = v.find("turnPillLabel");
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(),
                 QStringLiteral("Turn left  ") + QChar(0x200E) + QChar(0x2007) + QStringLiteral("37°") + QChar(0x200E));
        root->setProperty("found", true);
        QCOMPARE(label->property("text").toString(), Tr().t("TutorialQiblaDirectionFound"));
        root->setProperty("shown", false);
        QVERIFY(!root->isVisible());
    }

    // In a right-to-left sentence a turn's degrees still read left to right,
    // the sign after the number ("58°"), as laid out for the screen (the
    // map's and the AR page's turn hints share their text).
    void turnDegreesReadLeftToRightInRightToLeftText()
    {
        const QString label = ShellRules::turnPillLabel(-58, false, {}, {}, {}, QStringLiteral("انعطف يسارًا"));
        host::HostRunner::loadFonts();
        QTextLayout layout(label, QFont(QStringLiteral("Montserrat"), 14));
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const int five = int(label.indexOf(QLatin1Char('5'))), eight = five + 1, sign = int(label.indexOf(QChar(0x00B0)));
        QVERIFY(five >= 0 && sign > eight);
        QVERIFY2(line.cursorToX(five) < line.cursorToX(eight) && line.cursorToX(eight) < line.cursorToX(sign),
                 qPrintable(QStringLiteral("5 at %1, 8 at %2, ° at %3").arg(line.cursorToX(five)).arg(line.cursorToX(eight)).arg(line.cursorToX(sign))));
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
        // The notices' texts are made as they show; the notice fits its text.
        QQuickItem* toastText = v.find("toastText");
        QVERIFY(toastText);
        QCOMPARE(toastText->property("text").toString(), QStringLiteral("Saved"));
        QTRY_COMPARE(v.find("toast")->width(), toastText->implicitWidth() + 40);
        QCOMPARE(v.find("toast")->height(), toastText->implicitHeight() + 24);
        QVERIFY(!v.find("snackBarText"));
        SnackBar::instance().show(QStringLiteral("Camera access is off"), true);
        QTRY_VERIFY(v.visible("snackBar"));
        QQuickItem* snackText = v.find("snackBarText");
        QQuickItem* snackAction = v.find("snackBarAction");
        QVERIFY(snackText && snackAction && snackAction->isVisible());
        QCOMPARE(snackText->property("text").toString(), QStringLiteral("Camera access is off"));
        QVERIFY(snackText->width() > 0 && snackText->height() > 0);
        QCOMPARE(v.find("snackBar")->height(), std::max(snackText->height(), snackAction->height()) + 28);
        SnackBar::instance().dismiss();
        QTRY_VERIFY(!v.visible("snackBar"));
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
        // the pages on the navigator are those of the route stack, no more
        QQuickItem* navigator = v.find("navigator");
        auto pages = [navigator] {
            int n = 0;
            for (QQuickItem* child : navigator->childItems())
                n += child->property("route").isValid() ? 1 : 0;
            return n;
        };
        QCOMPARE(pages(), 2);
        // a pop brings the page below back whole and lets the top one go
        NavigationService::instance().pop();
        QTRY_VERIFY(!v.find("locateMeView"));
        QVERIFY(below->isVisible());
        QCOMPARE(below->opacity(), 1.0);
        QCOMPARE(below->x(), 0.0);
        QCOMPARE(pages(), 1);
        // starting over leaves the new page alone, in place
        NavigationService::instance().navigateTo("/calibrateinapp");
        detach(NavigationService::instance().navigateToPageClear("/locateme"), QStringLiteral("[Test]"));
        QTRY_VERIFY(!v.find("splashView"));
        QTRY_COMPARE(pages(), 1);
        QTRY_VERIFY(!navigator->property("busy").toBool());
        QQuickItem* top = v.find("locateMeView");
        QVERIFY(top && top->isVisible());
        QCOMPARE(top->x(), 0.0);
        QCOMPARE(top->width(), navigator->width());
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
