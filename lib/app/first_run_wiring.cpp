/*
 * Connects the splash, the onboarding pages, the settings page and the permission code to the
 * app's managers through small adapters. The adapters live in one Impl object and are handed out
 * as raw pointers: the constructor registers those for onboarding, permissions and settings,
 * firstBuild those for the splash. The destructor takes back the constructor's registrations that
 * still point here. install keeps a single wiring at a time. The QML types are registered apart
 * from it, at application start.
 */
#include "lib/app/first_run_wiring.h"
#include "lib/app/app_providers.h"
#include "lib/app/consent_privacy_options.h"
#include "lib/app/engage_wiring.h"
#include "lib/managers/map_manager_apple1.h"
#include "lib/managers/push_optin_manager.h"
#include "lib/managers/push_token_registrar.h"
#include "lib/managers/quick_actions_helper.h"
#include "lib/platform/push_platform.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/banner_ads.h"
#include "lib/managers/interstitial_ads.h"
#include "lib/managers/force_update_manager.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/splash_manager.h"
#include "lib/managers/theme_view_model.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "lib/routing/link_launcher.h"
#include "lib/routing/navigation_route.h"
#include "lib/routing/navigation_service.h"
#include "lib/ui/atoms/figure8_painter.h"
#include "lib/ui/atoms/row_icon.h"
#include "lib/ui/pages/calibration_state.h"
#include "lib/ui/pages/settings_page.h"
#include "lib/core/constants/application_constants.h"
#include "lib/managers/firebase/firestore_service.h"
#include "lib/managers/in_app_update.h"
#include "lib/utils/cache_helper.h"
#include "lib/ui/pages/onboarding_pages.h"
#include "lib/managers/permission_util.h"
#include "runtime/log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

namespace zenvoro {

namespace {

// A guarded pointer: it turns null by itself when the wiring is deleted, and install can then make
// a new one.
QPointer<FirstRunWiring> g_wiring;
const QString kTag = QStringLiteral("[FirstRun] ");

// The version gate: the decision and the gate page of ForceUpdateManager.
class AppUpdateGate : public UpdateGate {
public:
    Task<UpdateGateDecision> evaluate() override { return ForceUpdateManager::instance().evaluate(); }

    Task<std::optional<UpdateGateResult>> showGate(const UpdateGateDecision& d) override
    {
        // The coroutine stays suspended until the gate page's task finishes. The result is then
        // wrapped in the optional, so this gate never answers with an empty one.
        Task<UpdateGateResult> closed = ForceUpdateManager::showGatePage(d);
        const UpdateGateResult result = co_await closed;
        co_return result;
    }
};

// The splash's ads: the interstitial slot and the main screen's banner.
class AppSplashAds : public SplashAds {
public:
    void loadInterstitialAd(const QString& key) override { AppManager::instance().loadInterstitialAd(key); }
    void createBannerAd() override { BannerAds::instance().createBannerAd(); }
    bool hasLoadedBanner() override { return BannerAds::instance().loadedBanner().has_value(); }
    QObject* notifier() override { return &BannerAds::instance(); }
};

// The location manager as the splash and the onboarding pages see it.
class LocationAccessAdapter : public SplashLocation, public OnboardingLocation {
public:
    explicit LocationAccessAdapter(LocationManager* m) : _m(m) {}
    bool permissionGranted() override { return _m && _m->permissionGranted(); }
    Task<bool> checkPermission() override
    {
        if (!_m)
            return Task<bool>::fromValue(false);
        return _m->checkPermission();
    }
    Task<void> getLocation() override
    {
        if (!_m)
            return Task<void>::done();
        return _m->getLocation();
    }
    void recheckPermission() override
    {
        if (_m)
            detach(_m->checkPermission(), kTag + QStringLiteral("permission check"));
    }
    void locateMeButton(QObject* page) override
    {
        if (_m)
            detach(_m->locateMeButton(page), kTag + QStringLiteral("locate me"));
    }
    void navigateHomeFromRationale() override
    {
        if (_m)
            detach(_m->navigateHomeFromRationale(), kTag + QStringLiteral("rationale"));
    }
    QObject* notifier() override { return _m; }

private:
    // Not owned, and the manager may be destroyed first. The methods therefore allow for null:
    // permission queries answer false, actions do nothing and notifier gives null.
    QPointer<LocationManager> _m;
};

// Home-screen quick actions.
class AppQuickActions : public QuickActionsSetup {
public:
    void initializeQuickActions() override { QuickActionsHelper::instance().initializeQuickActions(); }
    void setQuickActionsShortCuts() override { QuickActionsHelper::instance().setQuickActionsShortCuts(); }
};

// Push messaging's part of a notification answer: the token, the opt-in
// tracking and the token registration.
class AppPushFollowUps : public PushPermissionFollowUps {
public:
    Task<void> requestPushToken() override
    {
        // Asking for the token makes the device register for push; the
        // answer itself is used by the registrar.
        if (auto* push = platform<PushMessagingPlatform>())
            (void)co_await push->token();
    }
    void trackSystemResult(bool granted) override { PushOptinManager::instance().trackSystemResult(granted); }
    void registerPushToken(const QString& reason, bool force) override
    {
        detach(PushTokenRegistrar::instance().registerToken(reason, force), kTag + QStringLiteral("push token"));
    }
};

// The marker style: the map's manager when the map is built (it redraws its
// markers), else stored where the map reads it at its start.
class AppMarkerStyles : public QObject, public MarkerStyles {
    Q_OBJECT
public:
    // Empty unless the wiring's parent is an AppProviders, and even when set it may return null.
    // It is asked at each change rather than once, so a map built later is still found.
    std::function<MapManagerApple*()> map;
    int markerStyle() override { return CacheHelper::instance().getSelectedAvatar(); }
    void changeAvatar(int style) override
    {
        // Valid styles run from 0 to markerStyleCount - 1. If the count were 4, both 4 and -1
        // would be ignored, with nothing stored and no signal.
        if (style < 0 || style >= ApplicationConstants::markerStyleCount)
            return;
        if (MapManagerApple* m = map ? map() : nullptr)
            m->changeAvatar(style);
        else
            CacheHelper::instance().setSelectedAvatar(style);
        // Sent after either branch, so listeners run once the change has been handed over.
        // Choosing the current style again also signals.
        emit changed();
    }
    QObject* notifier() override { return this; }
signals:
    void changed();
};

// The store: the review sheet, the listing and the update check.
class AppStore : public StoreActions {
public:
    Task<bool> isReviewAvailable() override { return EngageWiring::isReviewAvailable(); }
    Task<void> requestReview() override { return EngageWiring::requestReview(); }
    Task<bool> openStoreListing() override { return EngageWiring::openStoreListing(); }
    bool updateAvailable() override { return InAppUpdate::instance().checkUpdateAvailability(); }
};

// The remote values of a new language: a fresh document store sync.
class FirestoreReload : public RemoteReload {
public:
    Task<void> reloadForLanguage() override { return FirestoreService::languageSync(); }
};

// The blocking cards' Settings buttons: the system settings through the
// platform; a failure is a short message, never a crash.
class SystemSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void openAppSettings() { open(SettingsPage::App); }
    Q_INVOKABLE void openLocationSettings() { open(SettingsPage::LocationService); }

private:
    void open(SettingsPage page) { LinkLauncher::instance().guardTask(openTask(page), kTag + QStringLiteral("settings")); }
    // Static, with the page passed by value: the coroutine keeps its own copy and touches no
    // member, so it does not depend on this object while it waits.
    static Task<void> openTask(SettingsPage page)
    {
        auto* links = platform<LinksPlatform>();
        if (!links)
            throw std::runtime_error("no settings service");
        const bool opened = co_await links->openSettings(page);
        // A plain false becomes an exception, so that guardTask gets a refusal the same way as any
        // other failure.
        if (!opened)
            throw std::runtime_error("the system settings did not open");
    }
};

void registerTypes()
{
    qmlRegisterType<LocateMePageState>("Zenvoro.FirstRun", 1, 0, "LocateMePageState");
    qmlRegisterType<LocationRationaleState>("Zenvoro.FirstRun", 1, 0, "LocationRationaleState");
    qmlRegisterType<RowIcon>("Zenvoro.FirstRun", 1, 0, "RowIcon");
    qmlRegisterType<CalibrationState>("Zenvoro.FirstRun", 1, 0, "CalibrationState");
    qmlRegisterType<SettingsPageState>("Zenvoro.FirstRun", 1, 0, "SettingsPageState");
    qmlRegisterType<Figure8Painter>("Zenvoro.FirstRun", 1, 0, "Figure8Painter");
    // Each engine calls the factory once, on first use, and owns the object returned, so nothing
    // is deleted here.
    qmlRegisterSingletonType<SystemSettings>("Zenvoro.FirstRun", 1, 0, "SystemSettings",
                                             [](QQmlEngine*, QJSEngine*) -> QObject* { return new SystemSettings(); });
}

} // namespace

// The adapters' addresses are given out, so they sit in one heap object that does not move. The
// location adapter is allocated separately because its constructor needs the manager; the others
// are default-constructed.
struct FirstRunWiring::Impl {
    AppUpdateGate updateGate;
    AppSplashAds splashAds;
    std::unique_ptr<LocationAccessAdapter> location;
    AppQuickActions quickActions;
    AppPushFollowUps push;
    AppMarkerStyles markers;
    AppStore store;
    ConsentPrivacyOptions privacy;
    FirestoreReload reload;
};

FirstRunWiring* FirstRunWiring::instance() { return g_wiring.data(); }

QStringList FirstRunWiring::pending() { return {}; }

// While a wiring exists, a further call returns it and ignores the arguments, even a different
// engine or location manager.
FirstRunWiring* FirstRunWiring::install(QQmlEngine& engine, LocationManager* location, QObject* parent)
{
    if (g_wiring)
        return g_wiring.data();
    g_wiring = new FirstRunWiring(engine, location, parent);
    return g_wiring.data();
}

FirstRunWiring::FirstRunWiring(QQmlEngine& engine, LocationManager* location, QObject* parent)
    : QObject(parent), _engine(engine), _location(location), _impl(std::make_unique<Impl>())
{
    _impl->location = std::make_unique<LocationAccessAdapter>(location);
    // The lambda holds a QPointer, so a call after the root is gone yields null instead of reading
    // a dead object. A map manager of another type also gives null, and the style then goes to the
    // cache.
    if (auto* root = qobject_cast<AppProviders*>(parent))
        _impl->markers.map = [root = QPointer<AppProviders>(root)] {
            return root ? qobject_cast<MapManagerApple*>(root->mapManager()) : nullptr;
        };
    OnboardingPages::setLocation(_impl->location.get());
    PermissionUtil::setPushFollowUps(&_impl->push);
    SettingsPages::Collaborators settings;
    settings.markers = &_impl->markers;
    settings.store = &_impl->store;
    settings.privacy = &_impl->privacy;
    settings.reload = &_impl->reload;
    settings.push = &_impl->push;
    settings.quickActions = &_impl->quickActions;
    // With a parent of another type the theme keeps the default of Collaborators.
    if (auto* root = qobject_cast<AppProviders*>(parent))
        settings.theme = qobject_cast<ThemeViewModel*>(root->themeViewModel());
    SettingsPages::setCollaborators(settings);

}

// This body runs before _impl is destroyed, so the addresses compared are still valid. A
// registration is withdrawn if it still points to this wiring's adapter; one set by other code
// since then stays in place.
FirstRunWiring::~FirstRunWiring()
{
    if (OnboardingPages::location() == _impl->location.get())
        OnboardingPages::setLocation(nullptr);
    if (PermissionUtil::pushFollowUps() == &_impl->push)
        PermissionUtil::setPushFollowUps(nullptr);
    // The markers pointer stands for the whole set: if it is this wiring's, all collaborators are
    // replaced by an empty set.
    if (SettingsPages::collaborators().markers == &_impl->markers)
        SettingsPages::setCollaborators({});
}

// Creates the splash manager on the first call and returns the same one afterwards, so a repeated
// call does not start a second splash.
SplashManager* FirstRunWiring::firstBuild()
{
    if (_splash)
        return _splash;
    _splash = new SplashManager(this);
    SplashManager::Collaborators c;
    c.updateGate = &_impl->updateGate;
    c.ads = &_impl->splashAds;
    c.location = _impl->location.get();
    c.quickActions = &_impl->quickActions;
    _splash->setCollaborators(c);
    // Published last, so QML that finds splashManager meets an object that already has its
    // collaborators.
    _engine.rootContext()->setContextProperty(QStringLiteral("splashManager"), _splash);
    return _splash;
}

} // namespace zenvoro

// The startup macro builds identifiers from the function's name, so it needs a plain name and not
// one qualified by a namespace; hence this wrapper. Qt runs it while the QCoreApplication is
// constructed, so the types are known before the app loads QML that imports Zenvoro.FirstRun.
static void zenvoroRegisterFirstRunTypes() { zenvoro::registerTypes(); }
Q_COREAPP_STARTUP_FUNCTION(zenvoroRegisterFirstRunTypes)

#include "first_run_wiring.moc"
