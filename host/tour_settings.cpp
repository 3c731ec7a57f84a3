// Tour steps of the settings page: the marker sheet, the language picker, the
// privacy options and the page in the dark look.
#include "host/host_runner.h"
#include "lib/managers/app_manager.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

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

const bool registered = [] {
    registerSheets(151, QString());
    // Listed only where the consent platform requires it (--set consent=required).
    HostRunner::registerTourStep(153, QStringLiteral("settings-privacy-options"), [](HostRunner& r) {
        call(r, "closeLanguageSheet");
        call(r, "tap", QStringLiteral("privacy"));
    });
    HostRunner::registerTourStep(185, QStringLiteral("dark-settings"), [](HostRunner& r) {
        call(r, "closeLanguageSheet");
        detach(AppManager::instance().changeScreen(3), QStringLiteral("[Tour]"));
    });
    // The sheets in the dark look and right to left too, where every choice
    // must be in reach as well.
    registerSheets(186, QStringLiteral("dark-"));
    registerSheets(211, QStringLiteral("rtl-"));
    return true;
}();

} // namespace

} // namespace zenvoro::host
