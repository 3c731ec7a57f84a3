/*
 * Drives the toast, the waiting dialog, the language in force and the hand-over from splash to
 * main screen. Toast and dialog each pair a visible flag with a timer: showing sets the flag and
 * starts the timer, and the timer calls the matching hide method. Locale changes go through
 * LanguageManager, which holds the chosen language. Once a navigator view is attached, the splash
 * opens, and a timed coroutine leaves it if that route has no view of its own.
 */
#include "lib/app/my_app.h"
#include "runtime/state_dump.h"
#include "lib/managers/force_update_manager.h"
#include "lib/managers/language_manager.h"
#include "lib/routing/navigation_service.h"
#include "runtime/log.h"

#include <QJsonObject>
#include <QPointer>

namespace zenvoro {

namespace {
QPointer<MyApp> g_instance;
}

MyApp::MyApp(QObject* parent) : QObject(parent)
{
    g_instance = this;
    StateDump::add(QStringLiteral("myApp"), [this] {
        return QJsonValue(QJsonObject{{QStringLiteral("waitingDialogVisible"), _waitingDialogVisible},
                                      {QStringLiteral("waitingDialogsShown"), _waitingDialogsShown}});
    }, this);
}

MyApp* MyApp::instance() { return g_instance.data(); }

void MyApp::showToast(const QString& text, int durationMs)
{
    _toastText = text;
    _toastVisible = true;
    emit toastChanged();
    // Durations under 500 ms are raised: a call with 100 keeps the toast up for 500 ms.
    _toastTimer.start(std::max(500, durationMs), [this] { hideToast(); });
}

void MyApp::hideToast()
{
    _toastTimer.cancel();
    if (!_toastVisible)
        return;
    _toastVisible = false;
    emit toastChanged();
}

void MyApp::showWaitingDialog(qint64 durationMs)
{
    // Counts calls, not appearances: two calls in a row give 2 in the state dump but emit one
    // change signal.
    ++_waitingDialogsShown;
    _waitingDialogTimer.start(std::max<qint64>(0, durationMs), [this] { hideWaitingDialog(); });
    if (_waitingDialogVisible)
        return;
    _waitingDialogVisible = true;
    emit waitingDialogChanged();
}

void MyApp::hideWaitingDialog()
{
    _waitingDialogTimer.cancel();
    if (!_waitingDialogVisible)
        return;
    _waitingDialogVisible = false;
    emit waitingDialogChanged();
}

QLocale MyApp::localeResolution(const std::optional<QLocale>& locale)
{
    auto& lm = LanguageManager::instance();
    // With no locale given, the language is only read; nothing is stored.
    if (!locale)
        return QLocale(lm.interfaceLanguage().value_or(LanguageManager::currentLanguage()));
    QString code = LanguageManager::languageCodeOf(*locale);
    if (lm.containsSupportedLanguage(QLocale(code), lm.supportedLocales())) {
        if (lm.interfaceLanguage() != code)
            lm.setInterfaceLanguage(code);
    } else {
        log::d(QStringLiteral("Selected Language (%1) is not supported.").arg(code));
        if (lm.interfaceLanguage() != QStringLiteral("en"))
            lm.setInterfaceLanguage(QStringLiteral("en"));
    }
    // For an unsupported code the interface language is now "en", yet the returned locale still
    // carries the requested code.
    return QLocale(code);
}

void MyApp::onDeviceLocaleChanged(const QLocale& device)
{
    auto& lm = LanguageManager::instance();
    // The app view's own locale as it was last built.
    const QString shown = lm.interfaceLanguage().value_or(LanguageManager::startLanguage());
    // May overwrite the interface language, so shown is read first. With "tr" in force and a
    // supported device language "de", this sets "de" and the next call restores "tr".
    localeResolution(device);
    localeResolution(QLocale(shown));
}

void MyApp::startNavigator(QObject* navigatorView)
{
    auto& nav = NavigationService::instance();
    nav.attachNavigator(navigatorView);
    // A view attached while pages are already on the stack keeps them; the splash is not opened
    // again.
    if (nav.depth() > 0)
        return;
    detach(nav.navigateToPage(QString::fromLatin1(NavigationRoute::splash)), QStringLiteral("[Navigation]"));
    // Until the splash flow is built the stand-in splash hands over to the
    // main screen on its own.
    if (!NavigationRoute::instance().generateRoute({QStringLiteral("/"), {}}).hasOwnView())
        _splashTimer.start(kPlaceholderSplashMs, [this] { detach(_leavePlaceholderSplash(), QStringLiteral("[Navigation]")); });
}

Task<void> MyApp::_leavePlaceholderSplash()
{
    co_await bindTo(this);
    // The version gate comes before anything else of the splash.
    co_await ForceUpdateManager::instance().runSplashGate();
    if (_placeholderSplashStep) {
        try {
            co_await _placeholderSplashStep();
        } catch (const TaskCancelled&) {
            // Cancellation ends the coroutine before it navigates; other failures are logged and
            // the main screen still opens.
            throw;
        } catch (...) {
            log::d(QStringLiteral("[Splash] location checks failed: ") + describeException(std::current_exception()));
        }
    }
    co_await ForceUpdateManager::instance().softGateClosed();
    detach(NavigationService::instance().navigateToPageClear(QString::fromLatin1(NavigationRoute::home)),
           QStringLiteral("[Navigation]"));
}

} // namespace zenvoro
