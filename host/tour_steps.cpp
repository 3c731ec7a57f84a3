// The shell's tour: walks the main screen's pages, turns the simulated
// compass to the qibla, switches to the dark look and to a right-to-left
// language. Each step is followed by a screenshot (see HostRunner::runTour).
#include "host/host_runner.h"
#include "host/tour_pages.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/language_manager.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

namespace zenvoro::host {

namespace {

// The change is started and left to run, so a step can return from here before the page is up;
// onPage() is what tells that it has become the current one.
void showPage(int index) { detach(AppManager::instance().changeScreen(index), QStringLiteral("[Tour]")); }

// Searches the QObject tree below the root first, then goes down the visual child items, depth
// first. The second pass is needed because a Quick item's visual parent need not be its QObject
// parent, so findChild alone can miss what is on screen. The first match wins; a null root gives
// null.
QObject* findByName(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (QObject* o = root->findChild<QObject*>(name))
        return o;
    for (QQuickItem* c : appChildItems(root))
        if (QObject* o = findByName(c, name))
            return o;
    return nullptr;
}

// Presses the simulated compass's turn keys (5 degrees each) until the dial
// shows the qibla bearing.
void turnToQibla(HostRunner& runner)
{
    QQuickWindow* w = runner.window();
    if (!w)
        return;
    // Each round reads the dial anew after the last turn has settled and corrects what is left.
    // Three rounds at most, so a heading that does not come near cannot hold up the tour.
    for (int round = 0; round < 3; ++round) {
        QObject* page = findByName(w->contentItem(), QStringLiteral("compassPageState"));
        if (!page)
            return;
        const double heading = page->property("heading").toDouble();
        const double bearing = page->property("qiblaBearing").toDouble();
        // The shorter way round, from -180 up to 180, positive to the right. With heading 350 and
        // bearing 10: 10 - 350 + 540 = 200, less 180 is 20, so four presses right; plain
        // subtraction would give -340 and turn the long way.
        double diff = std::fmod(bearing - heading + 540.0, 360.0) - 180.0;
        const int presses = int(std::lround(diff / 5.0));
        // Less than half a key step off, under 2.5 degrees: another press would not bring it
        // nearer.
        if (presses == 0)
            break;
        const int key = presses > 0 ? Qt::Key_Right : Qt::Key_Left;
        for (int i = 0; i < std::abs(presses); ++i) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &release);
        }
        runner.settle();
    }
}

void setDarkMode(HostRunner& runner, bool dark)
{
    if (!runner.host().engine)
        return;
    QObject* theme = runner.host().engine->rootContext()->contextProperty(QStringLiteral("themeViewModel")).value<QObject*>();
    // The view model is driven by a toggle, so the look is compared first: a call for the look
    // already on would otherwise flip it.
    if (theme && theme->property("isDarkMode").toBool() != dark)
        QMetaObject::invokeMethod(theme, "toggleDarkMode");
}

bool isDark(HostRunner& r)
{
    QObject* theme = r.host().engine
                         ? r.host().engine->rootContext()->contextProperty(QStringLiteral("themeViewModel")).value<QObject*>()
                         : nullptr;
    return theme && theme->property("isDarkMode").toBool();
}

bool onPage(int index) { return AppManager::instance().currentIndex() == index; }

// The compass page's state property `name` (nothing before the page is built).
QVariant compassPage(HostRunner& r, const char* name)
{
    // The invalid QVariant reads as false or 0, so a condition on "found" or on design 3 fails
    // while there is no page.
    QObject* page = r.window() ? findByName(r.window()->contentItem(), QStringLiteral("compassPageState")) : nullptr;
    return page ? page->property(name) : QVariant();
}

// Runs during static initialisation, which has no set order between files; the step numbers
// therefore carry the order, as with 150 here before the settings sheets at 151.
const bool registered = [] {
    HostRunner::registerTourStep(110, QStringLiteral("compass"), [](HostRunner&) { showPage(1); },
                                 {QStringLiteral("the compass page"), [](HostRunner&) { return onPage(1); }});
    HostRunner::registerTourStep(120, QStringLiteral("compass-qibla-found"), [](HostRunner& r) {
        // turnToQibla() gives up at once when the page is not built yet, so its state object is
        // awaited first.
        r.waitUntil([&r]() -> bool { return r.window() && findByName(r.window()->contentItem(), QStringLiteral("compassPageState")); });
        turnToQibla(r);
    }, {QStringLiteral("the qibla found on the compass page"),
        [](HostRunner& r) { return onPage(1) && compassPage(r, "found").toBool(); }});
    HostRunner::registerTourStep(130, QStringLiteral("compass-design"), [](HostRunner& r) {
        // The index counts from zero: 3 is the design labelled 4.
        if (QQuickWindow* w = r.window())
            if (QObject* page = findByName(w->contentItem(), QStringLiteral("compassPageState")))
                QMetaObject::invokeMethod(page, "selectDesign", Q_ARG(int, 3));
    }, {QStringLiteral("the compass in design 4"), [](HostRunner& r) { return onPage(1) && compassPage(r, "design").toInt() == 3; }});
    HostRunner::registerTourStep(150, QStringLiteral("settings"), [](HostRunner&) { showPage(3); },
                                 {QStringLiteral("the settings page"), [](HostRunner&) { return onPage(3); }});
    HostRunner::registerTourStep(160, QStringLiteral("ar"), [](HostRunner& r) {
        // Step 155 leaves the sun-shadow guide pushed over the main screen; it has to be popped
        // for the AR page to show.
        backToMainScreen(r);
        showPage(4);
    }, {QStringLiteral("the AR page"), [](HostRunner&) { return onPage(4); }});
    HostRunner::registerTourStep(175, QStringLiteral("map"), [](HostRunner& r) {
        // Also leaves the full AR view and resets the scene's light after the AR steps.
        backToMainScreen(r);
        showPage(0);
    }, {QStringLiteral("the map page"), [](HostRunner&) { return onPage(0); }});
    HostRunner::registerTourStep(180, QStringLiteral("dark-compass"), [](HostRunner& r) {
        backToMainScreen(r);
        setDarkMode(r, true);
        showPage(1);
        if (QQuickWindow* w = r.window())
            if (QObject* page = findByName(w->contentItem(), QStringLiteral("compassPageState")))
                QMetaObject::invokeMethod(page, "selectDesign", Q_ARG(int, 5));
    }, {QStringLiteral("the compass page in the dark look"), [](HostRunner& r) { return onPage(1) && isDark(r); }});
    // Does not set the look itself: it builds on step 180 having turned it dark, and its condition
    // checks that.
    HostRunner::registerTourStep(190, QStringLiteral("dark-map"), [](HostRunner&) { showPage(0); },
                                 {QStringLiteral("the map page in the dark look"), [](HostRunner& r) { return onPage(0) && isDark(r); }});
    HostRunner::registerTourStep(200, QStringLiteral("rtl-compass"), [](HostRunner& r) {
        // The event modal opened by step 193 may still lie over the map; it is closed before
        // language and page change.
        backToMainScreen(r);
        LanguageManager::instance().setInterfaceLanguage(QStringLiteral("ar"));
        // In the light look again, also when a part of the tour starts here.
        setDarkMode(r, false);
        showPage(1);
    }, {QStringLiteral("the compass page right to left"),
        [](HostRunner& r) { return onPage(1) && !isDark(r) && LanguageManager::isRtl(); }});
    HostRunner::registerTourStep(210, QStringLiteral("rtl-settings"), [](HostRunner& r) {
        // The dark look's sheets were left open: the page comes back plain.
        if (QQuickWindow* w = r.window())
            if (QObject* settings = findByName(w->contentItem(), QStringLiteral("settingsState"))) {
                QMetaObject::invokeMethod(settings, "closeMarkerSheet");
                QMetaObject::invokeMethod(settings, "closeLanguageSheet");
            }
        showPage(3);
    });
    return true;
}();

} // namespace

} // namespace zenvoro::host
