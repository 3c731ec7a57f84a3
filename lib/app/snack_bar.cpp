/*
 * Holds the one message the app shows at a time: show() replaces whatever is up, and the timer, a
 * tap and the action all end in dismiss(), which signals a change only if the bar was visible.
 */
#include "lib/app/snack_bar.h"
#include "lib/generated/translations.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "runtime/task.h"

namespace zenvoro {

SnackBar& SnackBar::instance()
{
    static SnackBar* bar = new SnackBar();
    return *bar;
}

void SnackBar::show(const QString& text, bool settingsAction)
{
    _text = text;
    _settingsAction = settingsAction;
    _visible = true;
    // A timer left from an earlier message would otherwise close this one too soon, or close one
    // with an action, which has to stay.
    _timer.cancel();
    if (!settingsAction)
        _timer.start(kDisplayMs, [this] { dismiss(); });
    emit changed();
}

void SnackBar::dismiss()
{
    _timer.cancel();
    if (!_visible)
        return;
    _visible = false;
    emit changed();
}

void SnackBar::triggerAction()
{
    if (_visible && _settingsAction)
        if (auto* links = platform<LinksPlatform>())
            detach(links->openSettings(SettingsPage::App), QStringLiteral("[SnackBar] settings"));
    dismiss();
}

QString SnackBar::actionText() const { return _settingsAction ? zenvoro::tr(QStringLiteral("GoToSettings")) : QString(); }

} // namespace zenvoro
