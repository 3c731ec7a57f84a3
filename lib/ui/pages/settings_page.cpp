/*
 * Turns remote flags, store state and consent state into the list of settings rows, and turns a
 * tapped row's id back into an action. SettingsPageState holds the row list and the sheet and
 * dialog flags, and emits one shared changed signal for all of them; longer work runs in detached
 * coroutines of SettingsUtils and LanguageSelector. Outside services are reached through one
 * file-wide set of plain pointers, each checked for null before use, so a missing one disables its
 * action or selects a fallback. That set should be installed before a page is built, because the
 * marker notifier is connected only in the constructor.
 */
#include "lib/ui/pages/settings_page.h"
#include "lib/core/constants/application_constants.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/language_manager.h"
#include "lib/collaborators/missing.h"
#include "lib/managers/splash_manager.h"
#include "lib/managers/theme_view_model.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/routing/link_launcher.h"
#include "lib/routing/navigation_route.h"
#include "lib/routing/navigation_service.h"
#include "lib/ui/molecules/privacy_options_settings_button.h"
#include "lib/utils/app_info_manager.h"
#include "lib/utils/cache_helper.h"
#include "lib/managers/permission_util.h"
#include "lib/utils/vibration_service.h"
#include "runtime/log.h"

#include <QRegularExpression>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Settings] ");
// Holds plain pointers and owns none of them, so the objects must outlive every use from the pages
// and running coroutines.
SettingsPages::Collaborators g_c;

void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), kTag + name);
}

// Builds the map that the page binds to. The texts are read as Latin-1, and the id must match a
// branch of SettingsPageState::tap() for the row to act on a tap.
QVariantMap row(const char* id, const char* title, const char* icon, const char* trailing, bool divider = true)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
            {QStringLiteral("title"), QString::fromLatin1(title)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("trailing"), QString::fromLatin1(trailing)},
            {QStringLiteral("divider"), divider}};
}
} // namespace

// --- collaborators ------------------------------------------------------------

QStringList SettingsPages::Collaborators::missing() const
{
    // Pairs each pointer with the name it is listed under. A collaborator added to the struct has
    // to be added here as well to be covered.
    return missingCollaborators({{"MarkerStyles", markers},
                                 {"StoreActions", store},
                                 {"PrivacyOptions", privacy},
                                 {"RemoteReload", reload},
                                 {"PushPermissionFollowUps", push},
                                 {"QuickActionsSetup", quickActions},
                                 {"ThemeViewModel", theme}});
}

// Replaces the whole set: a pointer left null in the argument also clears the one installed
// before.
void SettingsPages::setCollaborators(const Collaborators& c) { g_c = c; }
const SettingsPages::Collaborators& SettingsPages::collaborators() { return g_c; }

// --- rows -----------------------------------------------------------------------

QVariantList SettingsRows::rows(const Flags& f)
{
    QVariantList out;
    out << row("marker", "LocationMarker", "place", "arrow");
    out << row("language", "language", "language", "language");
    out << row("vibration", "OptionVibrate", "vibration", "vibrationSwitch");
    out << row("darkMode", "darkMode", "sunny", "darkSwitch");
    if (f.calibrateDevice || f.calibrateSession)
        out << row("calibration", "CalibrateMyDevice", "calibration", "arrow");
    // Update and feedback share one place in the list. While the store reports an update, the
    // feedback row is not offered.
    if (f.updateAvailable)
        out << row("update", "ReadyForUpdate", "update", "updatePill");
    else
        out << row("feedback", "Feedback", "mail", "");
    out << row("rate", "RateUs", "rate", "");
    out << row("faq", "FAQ", "faq", "");
    if (f.privacyRequired)
        out << row("privacy", "PrivacyOptions", "privacy", "");
    // The last row passes false for the divider, since nothing follows it. A row appended after
    // this one would need that changed.
    out << row("privacyTerms", "PrivacyTerms", "verified", "", false);
    return out;
}

SettingsRows::Flags SettingsRows::currentFlags()
{
    auto& rc = RemoteConfigHelper::instance();
    Flags f;
    f.calibrateDevice = rc.getBool(QStringLiteral("calibrate_device_screen"));
    f.calibrateSession = rc.getBool(QStringLiteral("calibrate_session_screen"));
    // Without a store no update is reported, so the feedback row is shown. The privacyRequired
    // flag stays false here because it depends on the page's own button state; refresh() fills it
    // in.
    f.updateAvailable = g_c.store && g_c.store->updateAvailable();
    return f;
}

// --- actions ----------------------------------------------------------------------

bool SettingsUtils::isPlainAddress(const QString& address)
{
    // One plain mail address: nothing that could add recipients, headers or a body.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}$"));
    return address.size() <= 254 && re.match(address).hasMatch();
}

QString SettingsUtils::feedbackRecipient(const QString& remote, const QString& fallback)
{
    // Surrounding spaces are forgiven before the check. An empty remote value falls back silently,
    // and only a non-empty one that fails is logged; the log line leaves the value itself out.
    const QString trimmed = remote.trimmed();
    if (isPlainAddress(trimmed))
        return trimmed;
    if (!trimmed.isEmpty())
        log::console(kTag + QStringLiteral("feedback_mail is not one plain address; using the app's own"));
    return fallback;
}

QString SettingsUtils::feedbackSubject(const QString& version, const QString& machine)
{
    return QStringLiteral("Zenvoro Feedback ") + version + QStringLiteral(" - Device: ") + machine;
}

QString SettingsUtils::feedbackBody(const QString& deviceId, const QString& appInstanceId)
{
    // An empty id is written as "unknown", so every label in the mail still has a value. The blank
    // lines in front leave room for the user's own text.
    auto known = [](const QString& v) { return v.isEmpty() ? QStringLiteral("unknown") : v; };
    return QStringLiteral("\n \n \n ") + QStringLiteral(" \nDevice ID: ") + known(deviceId) + QStringLiteral(" \nFirebase ID: ")
        + known(appInstanceId) + QStringLiteral(" \nToken  ");
}

// Gathers the device, app and analytics details in separate try blocks, so that one failing source
// does not keep the mail from opening. Whatever could not be read stays empty; cancellation alone
// ends the whole action.
Task<bool> SettingsUtils::launchURL()
{
    send(QStringLiteral("feedback"));
    QString machine, version, deviceId, instanceId;
    try {
        if (auto* device = platform<DeviceInfoPlatform>()) {
            const DeviceInfo info = co_await device->deviceInfo();
            machine = info.machine;
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    try {
        // The version and the device id share one try block: when the version throws, the id is
        // not asked for and appears as "unknown" in the body.
        version = co_await AppInfoManager::instance().version();
        const std::optional<QString> id = co_await AppInfoManager::instance().getDeviceId();
        deviceId = id.value_or(QString());
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    try {
        if (auto* analytics = platform<AnalyticsPlatform>()) {
            const std::optional<QString> id = co_await analytics->appInstanceId();
            instanceId = id.value_or(QString());
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    auto& links = LinkLauncher::instance();
    const QString to = feedbackRecipient(RemoteConfigHelper::instance().getString(QStringLiteral("feedback_mail")),
                                         links.feedbackAddress());
    // The recipient has to be set before the mail is opened, because openFeedbackMail() is given
    // only the subject and the body.
    links.setFeedbackAddress(to);
    const bool opened = co_await links.openFeedbackMail(feedbackSubject(version, machine.isEmpty() ? QStringLiteral("unknown") : machine),
                                                        feedbackBody(deviceId, instanceId));
    co_return opened;
}

Task<bool> SettingsUtils::launchWeb(const QString& link, const QString& tag)
{
    // The link comes from remote values, so it is checked before anything is opened. A refused
    // link is reported under the caller's tag and gives false.
    if (!LinkLauncher::isSafeRemoteLink(link)) {
        LinkLauncher::instance().reportFailure(tag, QStringLiteral("Could not launch a link that is not https"));
        co_return false;
    }
    const bool opened = co_await LinkLauncher::instance().openRemoteLink(link, tag);
    co_return opened;
}

Task<bool> SettingsUtils::rateApp()
{
    if (RemoteConfigHelper::instance().getBool(QStringLiteral("review_mode")))
        co_return false;
    send(QStringLiteral("rate_us"));
    StoreActions* store = g_c.store;
    if (!store)
        co_return false;
    bool available = false;
    try {
        available = co_await store->isReviewAvailable();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A failed availability check counts as no review prompt, so the user still reaches the
        // store listing below.
        available = false;
    }
    if (available) {
        Task<void> asked = store->requestReview();
        co_await asked;
        // True means only that the prompt was requested and the request finished; it does not tell
        // whether the user left a rating.
        co_return true;
    }
    const bool opened = co_await store->openStoreListing();
    if (!opened)
        LinkLauncher::instance().reportFailure(kTag + QStringLiteral("rate"), QStringLiteral("the store did not open"));
    co_return false;
}

Task<bool> SettingsUtils::updateApp()
{
    send(QStringLiteral("update_button"));
    if (!g_c.store)
        co_return false;
    const bool opened = co_await g_c.store->openStoreListing();
    co_return opened;
}

void SettingsUtils::changeVibrationStatus(bool on)
{
    auto& app = AppManager::instance();
    CacheHelper::instance().changeVibration(on);
    app.setVibrationOn(on);
    app.notifyListeners();
    if (on)
        VibrationService::instance().vibrate(50);
    send(QStringLiteral("settings_vibration_") + (on ? QStringLiteral("true") : QStringLiteral("false")));
}

// --- language -------------------------------------------------------------------

QString LanguageSelector::flagSource(const QString& code)
{
    // Only the 16 languages name a flag file.
    if (!LanguageManager::isSupportedLanguage(code))
        return QString();
    return QStringLiteral("image://asset/asset/image/flags/") + code + QStringLiteral(".png");
}

// Runs in two parts: the switch itself with the remote reload, then follow-ups that each have
// their own try block, so one failure does not stop the next. An ordinary error or a timeout in
// the first part still leads to the follow-ups, whereas cancellation skips them. The code is taken
// by reference, so the caller must keep the string alive until the task ends.
Task<void> LanguageSelector::changeLanguage(const QString& code)
{
    // Read before the switch; afterwards the report below could no longer name the language the
    // user came from.
    const QString from = LanguageManager::currentLanguage();
    try {
        LanguageManager::instance().setInterfaceLanguage(code);
        CacheHelper::instance().setLanguageOverride(code);
        LanguageManager::instance().setCurrentLocale(QLocale(code));
        if (g_c.reload) {
            // Only this wait is capped. When 10000 ms pass, the TimeoutError handler logs it and
            // the sequence goes on with the language already switched.
            Task<void> reload = timeout(g_c.reload->reloadForLanguage(), kReloadCapMs);
            co_await reload;
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const TimeoutError&) {
        log::d(kTag + QStringLiteral("remote values of the new language still loading; going on"));
    } catch (...) {
        log::console(kTag + QStringLiteral("language change: ") + describeException(std::current_exception()));
    }
    try {
        AppManager::instance().refreshBannerCard();
    } catch (...) {
    }
    try {
        AppManager::instance().refreshInAppEvent();
    } catch (...) {
    }
    send(QStringLiteral("language_changed"),
         {{QStringLiteral("from"), from}, {QStringLiteral("to"), code}, {QStringLiteral("source"), QStringLiteral("settings_button")}});
    try {
        if (g_c.push)
            g_c.push->registerPushToken(QStringLiteral("language_changed"), false);
    } catch (...) {
    }
    try {
        if (g_c.quickActions)
            g_c.quickActions->setQuickActionsShortCuts();
    } catch (...) {
    }
}

// --- page state -------------------------------------------------------------------

SettingsPageState::SettingsPageState(QObject* parent) : QObject(parent), _privacy(new PrivacyOptionsSettingsButton(this))
{
    // Connected before resolve() is called, so that a result of resolve(), even an immediate one,
    // rebuilds the rows. The button is a child of this object and is deleted with it.
    connect(_privacy, &PrivacyOptionsSettingsButton::changed, this, &SettingsPageState::refresh);
    refresh();
    _privacy->resolve();
    connect(&AppManager::instance(), &AppManager::changed, this, &SettingsPageState::refresh);
    // A language change only passes the signal on: the rows hold translation keys, not translated
    // text, so they need no rebuilding, while the language properties are read again by the
    // bindings.
    connect(&LanguageManager::instance(), &LanguageManager::changed, this, &SettingsPageState::changed);
    if (g_c.markers)
        if (QObject* n = g_c.markers->notifier())
            connect(n, SIGNAL(changed()), this, SIGNAL(changed()));
}

// Builds the list from scratch on each call and emits changed even when the rows came out the
// same.
void SettingsPageState::refresh()
{
    SettingsRows::Flags flags = SettingsRows::currentFlags();
    flags.privacyRequired = _privacy->isRequired();
    _rows = SettingsRows::rows(flags);
    emit changed();
}

QObject* SettingsPageState::privacyRow() const { return _privacy; }

bool SettingsPageState::vibrationOn() const { return AppManager::instance().vibrationOn(); }
// Without the marker collaborator the style stored in the cache is shown.
int SettingsPageState::markerStyle() const { return g_c.markers ? g_c.markers->markerStyle() : CacheHelper::instance().getSelectedAvatar(); }
QString SettingsPageState::languageCode() const { return LanguageManager::currentLanguage(); }
QString SettingsPageState::languageName() const { return LanguageManager::instance().nativeNameOfCode(languageCode()); }

QStringList SettingsPageState::markerImages()
{
    QStringList out;
    for (const MarkerUIModel& m : ApplicationConstants::markerImages())
        out << QStringLiteral("image://asset/") + m.plainImage.path();
    return out;
}

QVariantList SettingsPageState::languages() const
{
    QVariantList out;
    const QString current = languageCode();
    for (const QString& code : LanguageManager::supportedLanguageCodes())
        out << QVariantMap{{QStringLiteral("code"), code},
                           {QStringLiteral("name"), LanguageManager::instance().nativeNameOfCode(code)},
                           {QStringLiteral("flag"), LanguageSelector::flagSource(code)},
                           {QStringLiteral("current"), code == current}};
    return out;
}

void SettingsPageState::tap(const QString& id)
{
    // The gate covers every row that acts through this method. The vibration and darkMode rows
    // have no branch below, because their switches call setVibration() and toggleDarkMode(); an
    // unknown id does nothing either.
    if (!AppManager::isAvailable())
        return;
    if (id == QLatin1String("marker")) {
        _markerSheetOpen = true;
        emit changed();
        send(QStringLiteral("screen_view_location_marker"));
    } else if (id == QLatin1String("language")) {
        _languageSheetOpen = true;
        emit changed();
    } else if (id == QLatin1String("calibration")) {
        detach(NavigationService::instance().navigateToPage(QString::fromLatin1(NavigationRoute::calibrateInApp)), kTag + id);
    } else if (id == QLatin1String("update")) {
        detach(SettingsUtils::updateApp(), kTag + id);
    } else if (id == QLatin1String("feedback")) {
        detach(SettingsUtils::launchURL(), kTag + id);
    } else if (id == QLatin1String("rate")) {
        // rateApp() makes the same check, but it has to come first here as well, or the dialog
        // would open in review mode with no action behind it.
        if (RemoteConfigHelper::instance().getBool(QStringLiteral("review_mode")))
            return;
        _showRateDialog();
        detach(SettingsUtils::rateApp(), kTag + id);
    } else if (id == QLatin1String("faq")) {
        send(QStringLiteral("faq"));
        // The link is read from the remote values at each tap, so a value that was reloaded
        // meanwhile is used without rebuilding the page.
        detach(SettingsUtils::launchWeb(RemoteConfigHelper::instance().getString(QStringLiteral("faq_link")), kTag + id), kTag + id);
    } else if (id == QLatin1String("privacy")) {
        // Only a listed row takes taps.
        if (_privacy->isRequired())
            _privacy->tap();
    } else if (id == QLatin1String("privacyTerms")) {
        send(QStringLiteral("privacyterms"));
        detach(SettingsUtils::launchWeb(RemoteConfigHelper::instance().getString(QStringLiteral("privacy_link")), kTag + id),
               kTag + id);
    }
}

void SettingsPageState::_showRateDialog()
{
    _rateDialogOpen = true;
    emit changed();
    // Closes itself once; when the user closed it before, nothing more.
    _rateDialogTimer.start(SettingsUtils::kRateDialogSeconds * 1000, [this] { closeRateDialog(); });
}

void SettingsPageState::closeRateDialog()
{
    // Serves both the user's close and the timer, which fires after 2 * 1000 = 2000 ms. The timer
    // is cancelled first, so an early close leaves no callback pending, and a second call finds
    // the flag false and emits nothing.
    _rateDialogTimer.cancel();
    if (!_rateDialogOpen)
        return;
    _rateDialogOpen = false;
    emit changed();
}

void SettingsPageState::setVibration(bool on) { SettingsUtils::changeVibrationStatus(on); }

void SettingsPageState::toggleDarkMode()
{
    if (g_c.theme)
        g_c.theme->toggleDarkMode();
}

void SettingsPageState::selectMarker(int style)
{
    send(QStringLiteral("marker_style_select"), {{QStringLiteral("style"), style}});
    if (g_c.markers)
        g_c.markers->changeAvatar(style);
    // Emitted here too, because the marker collaborator may have no notifier to announce the new
    // style.
    emit changed();
}

void SettingsPageState::closeMarkerSheet()
{
    if (!_markerSheetOpen)
        return;
    _markerSheetOpen = false;
    emit changed();
}

void SettingsPageState::closeLanguageSheet()
{
    // While a language change is running the sheet stays open; _chooseLanguage() closes it at the
    // end.
    if (!_languageSheetOpen || _languageBusy)
        return;
    _languageSheetOpen = false;
    emit changed();
}

void SettingsPageState::chooseLanguage(const QString& code)
{
    if (_languageBusy)
        return;
    // Picking the current language just closes the sheet, with no reload, report or token
    // registration.
    if (code == LanguageManager::currentLanguage()) {
        closeLanguageSheet();
        return;
    }
    detach(_chooseLanguage(code), kTag + QStringLiteral("language"));
}

// Takes the code by value on purpose: the copy lives in the coroutine frame and outlasts the
// awaits, and changeLanguage() only refers to it. A reference to the caller's string could dangle
// once chooseLanguage() has returned.
Task<void> SettingsPageState::_chooseLanguage(QString code)
{
    co_await bindTo(this);
    _languageBusy = true;
    emit changed();
    Task<void> change = LanguageSelector::changeLanguage(code);
    co_await change;
    // Exactly the waiting dialog and the sheet this picker opened close.
    _languageBusy = false;
    // The flag is cleared directly and not through closeLanguageSheet(), so that one signal
    // announces both the end of the wait and the closed sheet. Ordinary failures are handled
    // inside changeLanguage(), so they also end up here.
    _languageSheetOpen = false;
    emit changed();
}

} // namespace zenvoro
