/*
 * Builds the app's managers for one QML engine, publishes them to QML as context properties and
 * connects them to each other. Application start registers the QML types; the first use of the
 * ShellRoot singleton then runs create, whose constructor makes the base managers and their
 * wiring, and firstBuild, which adds the compass, live and map managers on top of them. That order
 * is required, since firstBuild takes the earlier objects as arguments. Small adapter classes let
 * managers see the shell, the ads and the theme through interfaces, and state dumps report on the
 * running objects.
 */
#include "lib/app/app_providers.h"
#include "lib/app/app_items.h"
#include "lib/app/app_wiring.h"
#include "lib/app/ar_wiring.h"
#include "lib/app/engage_wiring.h"
#include "lib/app/first_run_wiring.h"
#include "lib/ui/organisms/ar/istiwa_ghost_guide_painter.h"
#include "lib/ui/organisms/ar/istiwa_banner_state.h"
#include "lib/ui/organisms/ar/istiwa_views.h"
#include "lib/ui/pages/istiwa_page_controllers.h"
#include "lib/app/my_app.h"
#include "lib/ui/molecules/compass_shadow.h"
#include "lib/app/snack_bar.h"
#include "runtime/state_dump.h"
#include "lib/managers/ad_load_slot.h"
#include "lib/managers/app_open_ad_manager.h"
#include "lib/managers/banner_ads.h"
#include "lib/managers/deep_link_router.h"
#include "lib/managers/full_screen_ads.h"
#include "lib/managers/interstitial_ads.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/compass_manager.h"
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/device_tier_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/heading_manager.h"
#include "lib/managers/language_manager.h"
#include "lib/managers/live_kaaba_manager_android.h"
#include "lib/managers/live_kaaba_manager_apple.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/macca_found.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/managers/map_fallback_watchdog.h"
#include "lib/managers/map_manager_apple1.h"
#include "lib/managers/mosque_manager_apple.h"
#include "lib/platform/links_platform.h"
#include "lib/managers/ob_analytics.h"
#include "lib/platform/host_lookup_platform.h"
#include "lib/apple_map/apple_map.h"
#include "lib/utils/qibla_line_color.h"
#include "lib/managers/orientation_manager.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/managers/quick_actions_helper.h"
#include "lib/managers/rating_manager.h"
#include "lib/managers/start_experience_resolver.h"
#include "lib/managers/theme_view_model.h"
#include "lib/managers/watch_manager.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/routing/analytics_route_observer.h"
#include "lib/routing/link_launcher.h"
#include "lib/routing/navigation_service.h"
#include "lib/ui/atoms/auto_text_fit.h"
#include "lib/ui/atoms/qibla_rotate_icon.h"
#include "lib/ui/atoms/round_asset_image.h"
#include "lib/ui/atoms/soft_shadow.h"
#include "lib/ui/atoms/shell_icon.h"
#include "lib/ui/organisms/shell_rules.h"
#include "lib/ui/pages/app_screen_controller.h"
#include "lib/ui/pages/compass_view_controller.h"
#include "lib/ui/pages/live_page_state.h"
#include "lib/web_video_player/raw_youtube_player.h"
#include "lib/platform/orientation_platform.h"
#include "lib/utils/cache_helper.h"
#include "lib/managers/permission_util.h"
#include "lib/utils/qibla_found_gate.h"
#include "lib/utils/screen_util.h"
#include "lib/utils/vibration_service.h"
#include "runtime/log.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace zenvoro {

namespace {
// Pages pushed by the navigator belong to the visual tree, not to the
// window's object tree: search the items (the app's own, not a web view's).
QQuickItem* findVisualItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    // The search goes depth first and stops at the first match, so of two items with the same name
    // the one reached earlier in child order is returned.
    for (QQuickItem* child : appChildItems(item))
        if (QQuickItem* found = findVisualItem(child, name))
            return found;
    return nullptr;
}
} // namespace

namespace {
// Falls back to null when the engine deletes the providers as its child, so instance() does not
// hand out a dangling pointer.
QPointer<AppProviders> g_providers;

// Hands the navigator's pushes and pops to the analytics route observer.
class RouteObserverBridge : public NavigatorObserver {
public:
    void didPush(const PageRoute& route, const PageRoute* previous) override
    {
        // The first page has nothing beneath it, which is passed on as an empty optional.
        _observer.didPush(observed(route), previous ? std::optional(observed(*previous)) : std::nullopt);
    }
    void didPop(const PageRoute& route, const PageRoute* previous) override
    {
        // A pop that uncovers no page is not reported, because the observer's didPop takes the
        // uncovered route as a value and there is none to give.
        if (previous)
            _observer.didPop(observed(route), observed(*previous));
    }

private:
    // A route without a name is reported under an empty one rather than left out.
    static ObservedRoute observed(const PageRoute& r) { return {r.settings.name.value_or(QString()), true}; }
    AnalyticsRouteObserver _observer;
};

// What the live-stream manager reads of the shell and the ads.
class AppLiveScreenContext : public LiveScreenContext {
public:
    bool isOnLivePage() const override { return AppManager::instance().currentIndex() == AppManager::Live; }
    bool isInterstitialShowing() const override { return InterstitialAds::isInterstitialShowing(); }
    // An ad that is about to show already counts as showing, so the moment between the decision
    // and its appearance is covered as well.
    bool isAppOpenAdShowing() const override { return AppOpenAdManager::appOpenAdShown() || AppOpenAdManager::appOpenAboutToShow(); }
    bool isAppInFront() const override
    {
        auto* life = platform<LifecyclePlatform>();
        const std::optional<AppLifecycleState> state = life ? life->state() : std::nullopt;
        // With no lifecycle platform, or before it knows a state, the app counts as being in
        // front. Inactive or paused states give false.
        return !state || *state == AppLifecycleState::Resumed;
    }
    Subscription listenReturnToFront(std::function<void()> onReturn) override
    {
        auto* life = platform<LifecyclePlatform>();
        // Without a lifecycle platform the callback is dropped and an empty subscription returned,
        // so the caller needs no special case but will not hear of a return.
        if (!life)
            return Subscription();
        return life->changes().listen([f = std::move(onReturn)](const AppLifecycleState& state) {
            // Other state changes are filtered out here; the callback takes no argument and could
            // not tell them apart.
            if (state == AppLifecycleState::Resumed)
                f();
        });
    }
    // An interstitial load parked while the live page was shown goes on once
    // the player has left full screen.
    void resumeInterstitialAdLoad() override { InterstitialAds::resumeInterstitialAdLoad(); }
};

// What the map needs of the rest of the app.
class AppMapEnvironment : public MapEnvironment {
public:
    explicit AppMapEnvironment(ThemeViewModel* theme) : _theme(theme) {}
    // Light is the answer when the theme is null or has been deleted, which the QPointer makes
    // visible.
    bool isDarkMode() const override { return _theme && _theme->isDarkMode(); }
    int currentPageIndex() const override { return AppManager::instance().currentIndex(); }
    bool isAvailable() const override { return AppManager::isAvailable(); }
    // The screen change is a task, but the interface method is void: it is started and left to
    // run, and the page may not have changed yet when this returns.
    void openLivePage() override { detach(AppManager::instance().changeScreen(AppManager::Live), QStringLiteral("[Map] open live")); }
    void offerTransitionInterstitial() override
    {
        AppManager::instance().showInterstitialIfReady(QStringLiteral("transition_interstitial"));
    }
    QString languageCode() const override
    {
        const QString code = LanguageManager::currentLanguage();
        // An empty language code is replaced, so the map is not given an empty one.
        return code.isEmpty() ? QStringLiteral("TR_tr") : code;
    }

private:
    QPointer<ThemeViewModel> _theme;
};

// The zoom button's face: the map snapshot taken at the first zoom-out.
class MapSnapshotProvider : public QQuickImageProvider {
public:
    MapSnapshotProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString&, QSize* size, const QSize& requested) override
    {
        QImage img = MapManagerApple::snapshotImage();
        // Before a snapshot exists a transparent pixel stands in, since Qt reports a null image
        // from a provider as a loading error.
        if (img.isNull()) {
            img = QImage(1, 1, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
        }
        // Scales until the requested size is covered and does not crop, so one side may come out
        // longer. A 400 x 800 snapshot asked for at 100 x 100 is scaled by 0.25 to 100 x 200.
        if (requested.isValid() && !requested.isEmpty())
            img = img.scaled(requested, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        if (size)
            *size = img.size();
        return img;
    }
};
} // namespace

namespace {

// The root view's bootstrap: making it makes the providers.
class ShellRoot : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl rootUrl READ rootUrl CONSTANT)
public:
    explicit ShellRoot(QQmlEngine& engine)
    {
        // QML has to make this singleton before it can read rootUrl, so the context properties are
        // in place before MyApp.qml is loaded through that address. The providers belong to the
        // engine, not to this object.
        AppProviders::create(engine)->firstBuild();
    }
    QUrl rootUrl() const { return QUrl(QStringLiteral("qrc:/ui/pages/MyApp.qml")); }
};

// The names and versions given here are what the QML files import; several differ from the C++
// class name, as with AppScreenController, known to QML as AppScreenState.
void registerShellTypes()
{
    qmlRegisterType<AppScreenController>("Zenvoro.Shell", 1, 0, "AppScreenState");
    qmlRegisterType<CompassViewController>("Zenvoro.Shell", 1, 0, "CompassPageState");
    qmlRegisterType<ShellIcon>("Zenvoro.Shell", 1, 0, "ShellIcon");
    qmlRegisterType<AutoTextFit>("Zenvoro.Shell", 1, 0, "AutoTextFit");
    qmlRegisterType<QiblaRotateIcon>("Zenvoro.Shell", 1, 0, "QiblaRotateIcon");
    qmlRegisterType<RoundAssetImage>("Zenvoro.Shell", 1, 0, "RoundAssetImage");
    qmlRegisterType<CompassShadow>("Zenvoro.Shell", 1, 0, "CompassShadow");
    qmlRegisterType<SoftShadow>("Zenvoro.Shell", 1, 0, "SoftShadow");
    qmlRegisterType<LivePageState>("Zenvoro.Shell", 1, 0, "LivePageState");
    qmlRegisterType<RawYoutubePlayerState>("Zenvoro.Shell", 1, 0, "YoutubePlayerPageState");
    qmlRegisterType<AppleMap>("Zenvoro.Map", 1, 0, "AppleMap");
    qmlRegisterType<IstiwaGuideController>("Zenvoro.Shell", 1, 0, "IstiwaGuideState");
    qmlRegisterType<IstiwaShareSuccessController>("Zenvoro.Shell", 1, 0, "IstiwaShareSuccessState");
    qmlRegisterType<IstiwaIcon>("Zenvoro.Shell", 1, 0, "IstiwaIcon");
    qmlRegisterType<IstiwaRoundedAsset>("Zenvoro.Shell", 1, 0, "IstiwaRoundedAsset");
    qmlRegisterType<IstiwaShareCard>("Zenvoro.Shell", 1, 0, "IstiwaShareCard");
    qmlRegisterType<IstiwaGhostGuide>("Zenvoro.Shell", 1, 0, "IstiwaGhostGuide");
    qmlRegisterType<IstiwaBannerState>("Zenvoro.Shell", 1, 0, "IstiwaBannerState");
    qmlRegisterSingletonType<SnackBar>("Zenvoro.Shell", 1, 0, "SnackBar", [](QQmlEngine*, QJSEngine*) -> QObject* {
        // The engine would otherwise take ownership of the singleton object and delete it at its
        // end, although it belongs to SnackBar::instance().
        QQmlEngine::setObjectOwnership(&SnackBar::instance(), QQmlEngine::CppOwnership);
        return &SnackBar::instance();
    });
    qmlRegisterSingletonType<ShellRoot>("Zenvoro.Shell", 1, 0, "ShellRoot", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
        // This one is left to the engine, which deletes it; a second engine gets a ShellRoot of
        // its own.
        return new ShellRoot(*engine);
    });
}
} // namespace

} // namespace zenvoro

// The startup macro builds a new identifier from its argument, so it needs a plain function name
// and cannot take one qualified with a namespace.
static void zenvoroRegisterShellTypes() { zenvoro::registerShellTypes(); }
// Runs while the application object is being constructed, so the types are known before any QML
// that imports them is loaded.
Q_COREAPP_STARTUP_FUNCTION(zenvoroRegisterShellTypes)

namespace zenvoro {

// Null before create and again once the engine has gone, so callers need to test it.
AppProviders* AppProviders::instance() { return g_providers.data(); }

AppProviders* AppProviders::create(QQmlEngine& engine)
{
    // A repeated call for the same engine returns the existing object. For another engine a new
    // one is made and becomes the current instance, while the earlier one stays a child of its own
    // engine.
    if (g_providers && &g_providers->_engine == &engine)
        return g_providers.data();
    g_providers = new AppProviders(engine);
    return g_providers.data();
}

QStringList AppProviders::providedNames()
{
    // The constructor sets these names to null, so a name passed to _provide belongs in this list
    // too; otherwise a view that tests for it early meets an undefined name. compassManager,
    // liveKaabaManager and mapManager stay null until firstBuild.
    return {QStringLiteral("themeViewModel"),   QStringLiteral("connectivityManager"), QStringLiteral("deviceTierManager"),
            QStringLiteral("orientationManager"), QStringLiteral("mosqueManager"),     QStringLiteral("locationManager"),
            QStringLiteral("maccaFound"),       QStringLiteral("appManager"),          QStringLiteral("headingManager"),
            QStringLiteral("splashManager"),    QStringLiteral("mapManager"),          QStringLiteral("compassManager"),
            QStringLiteral("liveKaabaManager"), QStringLiteral("magnetismController"), QStringLiteral("navigationService"),
            QStringLiteral("screenUtil"),       QStringLiteral("myApp"),               QStringLiteral("shellRules"),
            QStringLiteral("bannerAds")};
}

void AppProviders::_provide(const char* name, QObject* object)
{
    // Replaces the null set by the constructor, and bindings that read the name are evaluated
    // again. A context property does not own its object, so lifetime rests with the parent given
    // at creation.
    _engine.rootContext()->setContextProperty(QString::fromLatin1(name), object);
}

AppProviders::AppProviders(QQmlEngine& engine) : QObject(&engine), _engine(engine)
{
    // Every name exists from the start, null until its object is made, so
    // views can test for it.
    for (const QString& n : providedNames())
        _engine.rootContext()->setContextProperty(n, static_cast<QObject*>(nullptr));

    // Made at construction, in this order.
    _themeViewModel = new ThemeViewModel(this);
    _provide("themeViewModel", _themeViewModel);
    _connectivityManager = new ConnectivityManager(nullptr, this);
    _provide("connectivityManager", _connectivityManager);
    _orientationManager = new OrientationManager(this);
    _provide("orientationManager", _orientationManager);
    // Kept in a local of its exact type because MaccaFound, FirstRunWiring and the AR services
    // take it further down.
    auto* location = new LocationManager(this);
    _locationManager = location;
    _provide("locationManager", location);
    _maccaFound = new MaccaFound(location, this);
    _provide("maccaFound", _maccaFound);
    // Needs the theme made above. The mosque manager receives it as a plain pointer here and the
    // map manager in firstBuild, while ownership stays with this object.
    _mapEnvironment = std::make_unique<AppMapEnvironment>(qobject_cast<ThemeViewModel*>(_themeViewModel));
    _mosqueManager = new MosqueManagerApple(_mapEnvironment.get(), platform<LinksPlatform>(), this);
    _provide("mosqueManager", _mosqueManager);
    // A process-wide singleton: published like the others, but not made a child here, so it is not
    // deleted together with the providers.
    _provide("appManager", &AppManager::instance());
    _headingManager = new HeadingManager(this);
    _provide("headingManager", _headingManager);
    _magnetismController = &MagnetismController::instance();
    _provide("magnetismController", _magnetismController);
    _deviceTierManager = new DeviceTierManager(nullptr, this);
    _provide("deviceTierManager", _deviceTierManager);
    _provide("navigationService", &NavigationService::instance());
    _screenUtil = new ScreenUtil(this);
    // The window's size from the start: the app's view and its first page
    // are built before the view is laid out in the window, and a page's
    // sizes are taken from the scale as it is when the page is made.
    if (Host* host = Host::current(); host && host->window)
        _screenUtil->setScreenSize(host->window->size());
    _provide("screenUtil", _screenUtil);
    _myApp = new MyApp(this);
    _provide("myApp", _myApp);
    _shellRules = new ShellRules(this);
    _provide("shellRules", _shellRules);
    _provide("bannerAds", &BannerAds::instance());

    NavigationService::instance().addObserver(std::make_shared<RouteObserverBridge>());
    // Has to come before firstBuild, which uses FirstRunWiring::instance() without testing it.
    FirstRunWiring::install(_engine, location, this);
    // Placed after the objects above because it casts and connects the location manager,
    // MaccaFound and MyApp without null tests.
    _wire();
    installArServices(location, _myApp);
    // A collaborator left unset is a wiring fault of this build, not a state
    // to skip in silence. Checked once every wiring step (the engage and AR
    // ones included) has run, so a late install is not reported as missing.
    for (const QString& name : _wiring->errors())
        log::e(QStringLiteral("collaborator not wired: ") + name);

    // Captures nothing and reads the singletons at the time of the dump, so it shows the current
    // state and not the one at registration.
    StateDump::add(QStringLiteral("shell"), [] {
        auto& app = AppManager::instance();
        QJsonArray routes;
        for (const auto& r : NavigationService::instance().routes())
            routes.append(r.settings.name.value_or(QString()));
        // The floating menu as the screen shows it (its items follow the
        // remote flags when the app root refreshes it).
        QJsonValue menu;
        // Stays a JSON null when there is no window yet or no item named floatingMenu in it, which
        // differs from an empty menu, shown as an empty list.
        Host* host = Host::current();
        if (host && host->window && host->window->contentItem())
            if (QQuickItem* m = findVisualItem(host->window->contentItem(), QStringLiteral("floatingMenu")))
            {
                QVariant items = m->property("items");
                // A script array held in a QML property arrives wrapped in a QJSValue, which the
                // JSON conversion does not unpack; toVariant turns it into a plain list first.
                if (items.metaType() == QMetaType::fromType<QJSValue>())
                    items = items.value<QJSValue>().toVariant();
                menu = QJsonValue::fromVariant(items);
            }
        return QJsonObject{{QStringLiteral("currentIndex"), app.currentIndex()},
                           {QStringLiteral("isHomeMounted"), app.isHomeMounted()},
                           {QStringLiteral("isAppOpenCycleFinished"), app.isAppOpenCycleFinished()},
                           {QStringLiteral("routes"), routes},
                           {QStringLiteral("menu"), menu},
                           {QStringLiteral("hasBannerCard"), !app.bannerCard().isNull()},
                           {QStringLiteral("hasInAppEvent"), !app.inAppEvent().isNull()},
                           {QStringLiteral("bannerCard"), QJsonValue::fromVariant(app.bannerCard())},
                           {QStringLiteral("inAppEvent"), QJsonValue::fromVariant(app.inAppEvent())},
                           {QStringLiteral("vibrationOn"), app.vibrationOn()},
                           {QStringLiteral("newFeatureIndex"), app.newFeatureIndex()}};
    }, this);
}

AppProviders::~AppProviders()
{
    // The map manager reads its environment until it goes.
    delete _mapFallbackWatchdog.data();
    // Deleted by hand because members are destroyed before QObject deletes the children: left to
    // that, the map manager would outlive _mapEnvironment. The watchdog goes first, since it was
    // given the map manager.
    delete _mapManager.data();
}

void AppProviders::startMapFallbackWatchdog()
{
    // A second call while a watchdog exists changes nothing; after disposeMapFallbackWatchdog a
    // new one can be started.
    if (_mapFallbackWatchdog)
        return;
    // Null until firstBuild has made the map manager, so starting the watchdog earlier would give
    // it no map to work with.
    auto* map = qobject_cast<MapManagerApple*>(_mapManager.data());
    _mapFallbackWatchdog = new MapFallbackWatchdog(qobject_cast<ConnectivityManager*>(_connectivityManager), map,
                                                   platform<HostLookupPlatform>(), this);
    _mapFallbackWatchdog->start();
}

void AppProviders::disposeMapFallbackWatchdog()
{
    if (_mapFallbackWatchdog) {
        _mapFallbackWatchdog->dispose();
        // Deletion is put off to the event loop, so that this may be called from one of the
        // watchdog's own signals without destroying it in the middle of the call.
        _mapFallbackWatchdog->deleteLater();
    }
    // Cleared at once, not when the deferred deletion happens; otherwise a start in between would
    // find the old watchdog and return without making a new one.
    _mapFallbackWatchdog = nullptr;
}

void AppProviders::firstBuild()
{
    if (_built)
        return;
    // Set before the work begins, so a nested call made during the build returns at once instead
    // of making the managers twice.
    _built = true;
    FirstRunWiring::instance()->firstBuild();
    // The cast is unchecked and relies on the constructor having stored a LocationManager in this
    // field.
    auto* compass = new CompassManager(static_cast<LocationManager*>(_locationManager), nullptr, this);
    _compassManager = compass;
    _provide("compassManager", compass);
    // The compass view takes its values from several managers, so a change in one of them is
    // announced through this shared static call; _wire does the same for MaccaFound and the
    // location.
    connect(compass, &CompassManager::changed, this, [] { CompassViewController::notifyExternalChange(); });
    // Static because the adapter has no state of its own: one object serves the live manager of
    // whichever AppProviders is built.
    static AppLiveScreenContext liveContext;
    auto* live = new LiveKaabaManagerApple(liveContext, this);
    _liveKaabaManager = live;
    _provide("liveKaabaManager", live);
    StateDump::add(QStringLiteral("live"), [m = QPointer<LiveKaabaManagerApple>(live)] {
        // The dump entry can be asked after the manager has been deleted; it then answers an empty
        // object.
        if (!m)
            return QJsonObject();
        return QJsonObject{{QStringLiteral("selectedStoryIndex"), m->selectedStoryIndex()},
                           {QStringLiteral("storyCount"), m->storyCount()},
                           {QStringLiteral("streamId"), m->currentStreamId().value_or(QString())},
                           {QStringLiteral("showFallback"), m->showFallback()},
                           {QStringLiteral("isPlaying"), m->isPlaying()},
                           {QStringLiteral("isVideoLoading"), m->isVideoLoading()},
                           {QStringLiteral("playerReady"), m->playerController().value().isReady}};
    }, this);
    new LiveKaabaManagerAndroid(this); // made with the root; nothing reads it

    auto* map = new MapManagerApple(static_cast<LocationManager*>(_locationManager), static_cast<MaccaFound*>(_maccaFound),
                                    _mapEnvironment.get(), this);
    // From here on startMapFallbackWatchdog finds a map, and the destructor has one to delete.
    _mapManager = map;
    _provide("mapManager", map);
    // After a change of look the mosque pins follow, then the native map's
    // style; with no page on screen yet both wait for the next change.
    if (auto* theme = qobject_cast<ThemeViewModel*>(_themeViewModel))
        theme->setMosqueMarkerReloader([mosques = QPointer<QObject>(_mosqueManager)]() -> std::optional<Task<void>> {
            // An empty optional means that no reload was begun, unlike the finished task below,
            // which means there is nothing to wait for.
            if (NavigationService::instance().depth() == 0)
                return std::nullopt;
            if (auto* m = qobject_cast<MosqueManagerApple*>(mosques.data()))
                return m->reloadMarkersForThemeChange();
            // Reached when the mosque manager no longer exists: a task that is already done lets
            // the caller continue as after a real reload.
            return Task<void>::done();
        });
    if (auto* mosques = qobject_cast<MosqueManagerApple*>(_mosqueManager.data())) {
        map->setMosqueSource(mosques);
        // With the map as context object the connection ends when the map is deleted, so the
        // captured plain pointer is not used after that. The change is passed on both as a Qt
        // signal and to the map's own listeners, which are separate channels.
        connect(mosques, &MosqueManagerApple::changed, map, [map] {
            emit map->layerChanged();
            map->notifyListeners();
        });
    }
    // The engine owns its image providers and keeps them by name, so the test leaves one that is
    // already registered in place.
    if (!_engine.imageProvider(QStringLiteral("mapsnapshot")))
        _engine.addImageProvider(QStringLiteral("mapsnapshot"), new MapSnapshotProvider);
    StateDump::add(QStringLiteral("map"), [p = QPointer<MapManagerApple>(map), locRef = QPointer<QObject>(_locationManager),
                                           foundRef = QPointer<QObject>(_maccaFound)]() -> QJsonValue {
        // A JSON null says that the map manager has gone, where the live dump gives an empty
        // object.
        if (!p)
            return QJsonValue();
        const auto* loc = qobject_cast<LocationManager*>(locRef.data());
        const std::optional<LatLng> target = p->cameraTarget();
        // Falls back in steps: the camera's target if the map has one, else the user's location,
        // else 0. A dump of 0, 0 can therefore mean that neither was there to ask.
        const double lat = target ? target->latitude : (loc ? loc->latitude() : 0);
        const double lng = target ? target->longitude : (loc ? loc->longitude() : 0);
        const int level = p->lineLevel();
        const auto* macca = qobject_cast<MaccaFound*>(foundRef.data());
        const bool found = macca && macca->found();
        // The line's state is picked in order of rank: found wins over any level, then
        // kQiblaLineMaxLevel or more is aligned, a level above 0 is turning, and the rest is away.
        // With a level of 1 below the maximum and found false it reads turning; once found is true
        // it reads found at that same level.
        return QJsonObject{
            {QStringLiteral("displayMode"), p->displayModeName()},
            {QStringLiteral("interactionMode"), p->interactionModeText()},
            {QStringLiteral("heading"), p->heading()},
            {QStringLiteral("hasNativeView"), p->hasController()},
            {QStringLiteral("camera"), QJsonObject{{QStringLiteral("latitude"), lat},
                                                    {QStringLiteral("longitude"), lng},
                                                    {QStringLiteral("zoom"), p->commandedZoom()},
                                                    {QStringLiteral("bearing"), p->cameraBearing()}}},
            {QStringLiteral("qiblaLine"), QJsonObject{{QStringLiteral("level"), level},
                                                       {QStringLiteral("color"), QColor::fromRgba(qiblaLineColorForLevel(level)).name(QColor::HexArgb)},
                                                       {QStringLiteral("found"), found},
                                                       {QStringLiteral("state"), found ? QStringLiteral("found")
                                                                                       : (level >= kQiblaLineMaxLevel ? QStringLiteral("aligned")
                                                                                          : level > 0 ? QStringLiteral("turning")
                                                                                                      : QStringLiteral("away"))}}},
            {QStringLiteral("markerStyle"), p->markerStyle()},
            {QStringLiteral("zoomedIn"), p->zoomedIn()},
            {QStringLiteral("turnPillShown"), p->showTurnPill()},
            {QStringLiteral("turnHint"), p->turnHint() ? QJsonValue(*p->turnHint()) : QJsonValue()},
        };
    }, map);
}

void AppProviders::_wire()
{
    // The launcher is a singleton and may outlive this MyApp, so it is given a guarded pointer; a
    // toast asked for after that is dropped.
    LinkLauncher::instance().setToaster([p = QPointer<MyApp>(_myApp)](const QString& text) {
        if (p)
            p->showToast(text);
    });

    // Runs while the constructor is still at work, so the compass, live and map managers do not
    // exist yet and wiring that needs them must look them up later. The object is kept because the
    // constructor reads its errors() after the remaining wiring steps.
    _wiring = new AppWiring(*this);
    _wiring->install();

    // These two connections use this as context, so they end with the providers, and they need the
    // objects already made, since the casts are unchecked.
    connect(static_cast<MaccaFound*>(_maccaFound), &MaccaFound::changed, this, [] { CompassViewController::notifyExternalChange(); });
    connect(static_cast<LocationManager*>(_locationManager), &LocationManager::changed, this,
            [] { CompassViewController::notifyExternalChange(); });

    EngageWiring::wire(static_cast<LocationManager*>(_locationManager));

    QPointer<LocationManager> loc(static_cast<LocationManager*>(_locationManager));
    // The order of the steps counts: listening begins first, so a change of the location service
    // during the later waits can be noticed; then come the service status, the permission and
    // finally the position.
    _myApp->setPlaceholderSplashStep([loc]() -> Task<void> {
        if (!loc)
            co_return;
        loc->listenLocationService();
        co_await loc->checkServiceStatus();
        // The user is asked when the check finds no permission. The outcome of the request is not
        // read here, and getLocation follows in either case.
        if (!co_await loc->checkPermission())
            co_await loc->requestLocationPermission(true);
        co_await loc->getLocation();
    });
}

} // namespace zenvoro

#include "app_providers.moc"
