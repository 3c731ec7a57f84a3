// Tour steps of the settings page: the marker sheet, the language picker, the
// privacy options, the page with an update available and the page in the
// dark look.
#include "host/host_runner.h"
#include "host/simulated_platform.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/in_app_update.h"
#include "lib/ui/molecules/privacy_options_settings_button.h"
#include "lib/ui/pages/settings_page.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <optional>

namespace zenvoro::host {

namespace {

QObject* settingsState(HostRunner& r)
{
    QQuickWindow* w = r.window();
    return w ? findNamedObject(w->contentItem(), QStringLiteral("settingsState")) : nullptr;
}

void call(HostRunner& r, const char* method, const QVariant& arg = {})
{
    QObject* s = settingsState(r);
    if (!s)
        return;
    if (arg.isValid())
        QMetaObject::invokeMethod(s, method, Q_ARG(QString, arg.toString()));
    else
        QMetaObject::invokeMethod(s, method);
}

// The marker sheet, then the language picker, as steps `order` and
// `order` + 1 of the tour.
void registerSheets(int order, const QString& prefix)
{
    HostRunner::registerTourStep(order, prefix + QStringLiteral("settings-marker-sheet"), [](HostRunner& r) {
        call(r, "tap", QStringLiteral("marker"));
    });
    HostRunner::registerTourStep(order + 1, prefix + QStringLiteral("settings-language-picker"), [](HostRunner& r) {
        call(r, "closeMarkerSheet");
        call(r, "tap", QStringLiteral("language"));
    });
}

// Scrolls the page's list as far as it goes towards the row's top lying at
// `sceneY` on the window (no row: back to the list's start).
void scrollTo(HostRunner& r, const QString& row, std::optional<qreal> sceneY = std::nullopt)
{
    QQuickWindow* w = r.window();
    auto* item = w ? qobject_cast<QQuickItem*>(findNamedObject(w->contentItem(), QStringLiteral("settingsRow_") + row)) : nullptr;
    QQuickItem* list = item ? item->parentItem() : nullptr;
    while (list && !list->inherits("QQuickFlickable"))
        list = list->parentItem();
    if (!list)
        return;
    const qreal most = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
    const qreal y = list->property("contentY").toReal();
    const qreal to = sceneY ? y + item->mapToScene(QPointF(0, 0)).y() - *sceneY : 0;
    list->setProperty("contentY", std::clamp<qreal>(to, 0, most));
}

// The store holds a newer version than the one installed: the page lists
// the update row (a form left open by the step before is answered first).
void registerUpdateAvailable(int order, const QString& prefix)
{
    HostRunner::registerTourStep(order, prefix + QStringLiteral("settings-update-available"), [](HostRunner& r) {
        simAnswerConsentForm(r.host(), QStringLiteral("accept"));
        call(r, "closeMarkerSheet");
        call(r, "closeLanguageSheet");
        simSetStoreVersion(r.host(), QStringLiteral("99.0.0"));
        detach(InAppUpdate::instance().init(), QStringLiteral("[Tour]"));
        r.waitUntil([] { return InAppUpdate::instance().checkUpdateAvailability(); }, 3000);
        detach(AppManager::instance().changeScreen(3), QStringLiteral("[Tour]"));
        r.settle();
        call(r, "refresh");
        scrollTo(r, QStringLiteral("marker"));
    });
}

const bool registered = [] {
    registerSheets(151, QString());
    // The row is listed only where the consent platform requires it: the
    // step takes the app to such a region, then taps the row, and the
    // picture shows its form (answered by the next step).
    HostRunner::registerTourStep(153, QStringLiteral("settings-privacy-options"), [](HostRunner& r) {
        call(r, "closeLanguageSheet");
        simRequireConsent(r.host());
        auto* state = qobject_cast<SettingsPageState*>(settingsState(r));
        auto* row = state ? qobject_cast<PrivacyOptionsSettingsButton*>(state->privacyRow()) : nullptr;
        if (!row)
            return;
        row->resolve();
        r.waitUntil([row] { return row->isRequired(); }, 3000);
        r.settle();
        call(r, "tap", QStringLiteral("privacy"));
        r.waitUntil([row] { return row->formShowing(); }, 3000);
        // The row in sight just below the form's card.
        auto* form = qobject_cast<QQuickItem*>(findNamedObject(r.window()->contentItem(), QStringLiteral("simConsentForm")));
        const QList<QQuickItem*> cards = form ? form->childItems() : QList<QQuickItem*>{};
        for (QQuickItem* card : cards)
            if (card->inherits("QQuickRectangle"))
                scrollTo(r, QStringLiteral("privacy"), card->mapToScene(QPointF(0, card->height() + 12)).y());
    });
    registerUpdateAvailable(154, QString());
    HostRunner::registerTourStep(185, QStringLiteral("dark-settings"), [](HostRunner& r) {
        call(r, "closeLanguageSheet");
        detach(AppManager::instance().changeScreen(3), QStringLiteral("[Tour]"));
    });
    // The sheets in the dark look and right to left too, where every choice
    // must be in reach as well.
    registerSheets(186, QStringLiteral("dark-"));
    registerUpdateAvailable(191, QStringLiteral("dark-"));
    registerSheets(211, QStringLiteral("rtl-"));
    registerUpdateAvailable(213, QStringLiteral("rtl-"));
    return true;
}();

} // namespace

} // namespace zenvoro::host
