/*
 * Connects the app's managers, platform services and helpers to the small interfaces through which
 * the shell's controllers call them. Building an AppWiring makes the adapters and gathers their
 * pointers in _p; install() copies those pointers into the consumers, and the destructor takes
 * them back. Many adapters only forward to singletons. Those that need an object of the root
 * either keep a guarded pointer taken at construction or ask the root again at each call, because
 * some of its objects are made later, at the first build. The location manager and the found state
 * must therefore exist on the root before the wiring is built. unset() and errors() read the
 * consumers back and name what they still lack.
 */
#include "lib/app/app_wiring.h"
#include "lib/platform/orientation_platform.h"
#include "lib/managers/deep_link_router.h"
#include "lib/managers/permission_util.h"
#include "lib/app/app_providers.h"
#include "runtime/state_dump.h"
#include "lib/app/engage_wiring.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/managers/quick_actions_helper.h"
#include "lib/generated/translations.h"
#include "lib/managers/ad_load_slot.h"
#include "lib/managers/app_open_ad_manager.h"
#include "lib/managers/banner_ads.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/compass_manager.h"
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/device_tier_manager.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/language_manager.h"
#include "lib/managers/live_kaaba_manager_apple.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/macca_found.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/managers/map_manager_apple1.h"
#include "lib/managers/ob_analytics.h"
#include "lib/managers/rating_manager.h"
#include "lib/managers/start_experience_resolver.h"
#include "lib/managers/user_information_manager.h"
#include "lib/managers/watch_manager.h"
#include "lib/platform/host.h"
#include "lib/routing/navigation_service.h"
#include <QQuickWindow>
#include "lib/ui/pages/app_screen_controller.h"
#include "lib/ui/pages/compass_view_controller.h"
#include "lib/ui/pages/istiwa_page_controllers.h"
#include "lib/ui/pages/settings_page.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

#include <QJsonObject>
#include <QPointer>
#include <algorithm>

namespace zenvoro {

namespace {

class RemoteValuesImpl : public RemoteValues {
public:
    bool getBool(const QString& key) override { return RemoteConfigHelper::instance().getBool(key); }
    int getInt(const QString& key) override { return RemoteConfigHelper::instance().getInt(key); }
    QString getString(const QString& key) override { return RemoteConfigHelper::instance().getString(key); }
};

// A sync that changes what the menu, the banner card or the in-app event
// show refreshes them; a rebuild that comes before the main screen is up
// waits for it.
class RemoteValueListenerImpl : public RemoteValueListener {
public:
    // There is no narrower refresh for this value: the general notification makes the listeners of
    // AppManager read their state again.
    void arQiblaChanged() override { AppManager::instance().notifyListeners(); }
    void refreshBannerCard() override { AppManager::instance().refreshBannerCardWhenMounted(); }
    void refreshInAppEvent() override { AppManager::instance().refreshInAppEventWhenMounted(); }
};

class CurrentPageImpl : public CurrentPage {
public:
    int currentPageIndex() override { return AppManager::instance().currentIndex(); }
};

class NavigatorImpl : public Navigator {
public:
    bool hasContext() override { return NavigationService::instance().hasNavigator(); }
    void pushRoute(const QString& route) override
    {
        // The navigation is started and not awaited, so the call returns before the page is up.
        // The route in the label tells one navigation from another.
        detach(NavigationService::instance().navigateToPage(route), QStringLiteral("[Navigation] ") + route);
    }
    void pushRouteClearingStack(const QString& route) override
    {
        detach(NavigationService::instance().navigateToPageClear(route), QStringLiteral("[Navigation] ") + route);
    }
};

class TranslatorImpl : public Translator {
public:
    QString translate(const QString& key) override { return tr(key); }
    bool isRtl() override { return LanguageManager::isRtl(); }
};

class MagnetometerImpl : public MagnetometerControl {
public:
    void setPageIndex(int index) override { m().setPageIndex(index); }
    // Running and paused are two separate flags, so isRunning alone does not say that readings are
    // coming in; both have to be checked.
    bool isRunningUnpaused() override { return m().isRunning && !m().isPaused; }
    void startMagnetometer() override { m().startMagnetometer(); }
    void pauseMagnetometer() override { m().pause(); }
    void stopMagnetometer() override { m().stop(); }
    void cancelCheckTimer() override { m().cancelCheckTimer(); }

private:
    static MagnetismController& m() { return MagnetismController::instance(); }
};

// The location record of each main-screen start, with what the location
// manager holds at the moment the record is built.
class UserRecordsImpl final : public UserRecords {
public:
    explicit UserRecordsImpl(LocationManager* l) : _l(l) {}
    // Hands over a function instead of finished values, so the location state is read when the
    // record is built and not when the save is asked for. If the location manager is gone by then,
    // the record gets a default LocationState.
    void saveUserInformation() override
    {
        // The lambda captures this local guarded pointer and not the adapter, so it stays valid
        // even if the adapter is destroyed while the save is still under way.
        QPointer<LocationManager> l = _l;
        auto source = [l] {
            UserInformationManager::LocationState s;
            if (l) {
                s.position = l->position();
                s.permission = l->permission();
                s.isFetching = l->isFetching();
                s.fixFromThisRun = l->hasFixFromThisRun();
            }
            return s;
        };
        detach(UserInformationManager::instance().saveUserInformation(source), QStringLiteral("[AppWiring] location record"));
    }

private:
    QPointer<LocationManager> _l;
};

// Each call copes with a location manager that is gone or was never there: the tasks finish
// without doing anything, the yes/no answers are false and the position is empty.
class LocationAccessImpl : public LocationAccess {
public:
    explicit LocationAccessImpl(LocationManager* l) : _l(l) {}
    Task<void> checkPermission() override
    {
        // The pointer is copied into the coroutine's own frame, so nothing after the suspension
        // reaches back into the adapter. The two other tasks below do the same.
        QPointer<LocationManager> l = _l;
        if (l)
            co_await l->checkPermission();
    }
    Task<void> requestLocationPermission() override
    {
        QPointer<LocationManager> l = _l;
        if (l)
            co_await l->requestLocationPermission(false);
    }
    Task<void> updateLocation() override
    {
        QPointer<LocationManager> l = _l;
        if (l)
            co_await l->updateLocation();
    }
    bool permissionGranted() override { return _l && _l->permissionGranted(); }
    bool serviceEnabled() override { return _l && _l->serviceEnabled(); }
    // Empty only when the manager is gone. A value is no proof of a fix: before a fix or a stored
    // position the manager reports the Kaaba's own coordinates, which is why degreeOfQibla()
    // further down tests hasPosition() first.
    std::optional<std::pair<double, double>> position() override
    {
        if (!_l)
            return std::nullopt;
        return std::make_pair(_l->position().latitude, _l->position().longitude);
    }
    void refreshOnMapEntry() override
    {
        if (_l)
            detach(_l->refreshOnMapEntry(), QStringLiteral("[Location] map entry"));
    }
    // The watchdog is set going by the availability check itself. The check runs for that effect
    // only, and its answer is dropped.
    void startCompassWatchdog() override
    {
        if (_l)
            detach(_l->isCompassAvailable(), QStringLiteral("[Location] compass watchdog"));
    }
    bool isAccuracyUnreliable() override { return _l && _l->isAccuracyUnreliable(); }

private:
    QPointer<LocationManager> _l;
};

// The live-stream manager is made at the root's first build.
class LiveVideoImpl : public LiveVideoControl {
public:
    // Keeps the root and not the manager: when the wiring is built the live manager may not exist
    // yet, and a pointer taken then would stay null. m() looks it up afresh at each call, so the
    // adapter starts working as soon as the first build is done.
    explicit LiveVideoImpl(AppProviders& root) : _root(root) {}
    std::optional<QVariantMap> liveViewDuration() override { return m() ? m()->getLiveViewDuration() : std::nullopt; }
    void pauseLiveVideo(bool mute) override
    {
        if (auto* l = m())
            l->pauseLiveVideo(mute);
    }
    void resumeLiveVideo() override
    {
        if (auto* l = m())
            l->resumeLiveVideo();
    }
    void startLiveViewTracking(const QString& contentType) override
    {
        if (auto* l = m())
            l->startLiveViewTracking(contentType);
    }
    // Without a manager the answer is 0, which cannot be told from a selected index of 0. The
    // stream id is empty in that case.
    int liveStreamPosition() override { return m() ? m()->selectedStoryIndex() : 0; }
    QString currentStreamId() override { return m() ? m()->currentStreamId().value_or(QString()) : QString(); }

private:
    // The cast gives null both for a manager that is not made yet and for an object of another
    // type, so one null check in the callers covers both.
    LiveKaabaManagerApple* m() { return qobject_cast<LiveKaabaManagerApple*>(_root.liveKaabaManager()); }
    AppProviders& _root;
};

class AdSlotsImpl : public AdSlots {
public:
    void resumeAllAdSlots(const QString& reason) override { AdLoadSlots::resumeAll(reason); }
    void resumeBanner(const QString& reason) override { BannerAds::instance().resumeBanner(reason); }
    void createBannerAd() override { BannerAds::instance().createBannerAd(); }
    std::optional<qint64> takeLastBannerClickAtMs() override { return BannerAds::instance().takeLastBannerClickAt(); }
};

// The ads SDK's foreground/background stream follows the app's life cycle.
class AppStateSourceImpl : public AppStateSource {
public:
    // Reduces the life cycle to two values: Resumed gives true and Paused gives false. Other
    // states are dropped, so a listener keeps its last value through them. Without a life-cycle
    // platform the subscription is empty and onChange is not called at all.
    Subscription listenAppState(std::function<void(bool)> onChange) override
    {
        auto* life = platform<LifecyclePlatform>();
        if (!life)
            return Subscription();
        return life->changes().listen([f = std::move(onChange)](const AppLifecycleState& st) {
            if (st == AppLifecycleState::Resumed)
                f(true);
            else if (st == AppLifecycleState::Paused)
                f(false);
        });
    }
};

class FullScreenAdStateImpl : public FullScreenAdState {
public:
    // Any one of three conditions is enough. The middle one covers an app-open ad that is due but
    // not on screen yet; without it, callers would be told that the screen is free just before the
    // ad takes it.
    bool fullScreenAdShowing() override
    {
        FullScreenAds& ads = FullScreenAds::app();
        return ads.appOpenAdShown() || AppOpenAdManager::appOpenAboutToShow() || ads.isInterstitialShowing();
    }
};

// What the ads need of the screen: the live video, the orientation lock and
// the navigator's screen.
class ScreenLinkForAds : public AdScreenLink {
public:
    // The live control is used without a null check, so it has to be passed in already made and
    // must live as long as this link.
    explicit ScreenLinkForAds(LiveVideoControl* live) : _live(live) {}
    // The argument is the mute flag: a pause made for an ad also mutes the stream.
    void pauseLiveVideo() override { _live->pauseLiveVideo(true); }
    void resumeLiveVideo() override
    {
        // As when the live page is entered; nothing plays behind another
        // page. An ad that closes while the app is away leaves the resume
        // with the live manager, which carries it out on the return.
        if (AppManager::instance().currentIndex() == AppManager::Live && AppManager::isAvailable())
            _live->resumeLiveVideo();
    }
    void lockPortraitAndNotify() override
    {
        // A full-screen ad takes the screen in portrait (the live player may
        // have turned it); the views are told to re-read the app state.
        if (auto* o = platform<OrientationPlatform>())
            o->setPreferredOrientations({DeviceOrientation::portraitUp});
        AppManager::instance().notifyListeners();
    }
    // A run started from a home-screen quick action shows no app-open ad.
    bool launchedFromQuickAction() const override { return QuickActionsHelper::isLaunchedFromQuickAction(); }
    bool hasMountedScreen() const override { return NavigationService::instance().hasNavigator(); }
    // A result of 0 means that there is no host or no window yet. It is not a real width, so a
    // caller that sizes an ad from it has to expect 0.
    int screenWidth() const override
    {
        Host* host = Host::current();
        return host && host->window ? int(host->window->width()) : 0;
    }

private:
    LiveVideoControl* _live;
};

// The main screen locks portrait when it is shown again (the live player
// may have turned the screen for full screen).
class ScreenOrientationImpl : public ScreenOrientation {
public:
    void lockPortrait() override
    {
        if (auto* o = platform<OrientationPlatform>())
            o->setPreferredOrientations({DeviceOrientation::portraitUp});
    }
};

// A deep link to the AR page that came before the main screen was up.
class DeepLinksImpl : public DeepLinks {
public:
    void consumePendingArDeepLink() override { DeepLinkRouter::instance().consumePendingArDeepLink(); }
};

class EngagementContentImpl : public EngagementContent {
public:
    QVariant bannerCardModel() override { return EngageWiring::bannerCardModel(); }
    QVariant inAppEventModel() override { return EngageWiring::inAppEventModel(); }
    void showInAppEventModal() override { InAppEventManager::instance().maybeShowOnAppOpen(); }
    bool inAppEventModalOpen() override { return InAppEventManager::instance().modalOpen(); }
};

class ReviewPromptImpl : public ReviewPrompt {
public:
    Task<bool> isReviewAvailable() override { return EngageWiring::isReviewAvailable(); }
    Task<void> requestReview() override { return EngageWiring::requestReview(); }
};

class QuickActionsImpl : public QuickActions {
public:
    void setQuickActions() override { QuickActionsHelper::instance().setQuickActionsShortCuts(); }
    bool isLaunchedFromQuickAction() override { return QuickActionsHelper::isLaunchedFromQuickAction(); }
};

class ReviewFlowImpl : public ReviewFlow {
public:
    Task<void> reviewApp(std::function<void()> onShown) override { return AppManager::reviewApp(std::move(onShown)); }
    bool isOnReview() override { return AppManager::isOnReview(); }
};

class ReviewTriggersImpl : public ReviewTriggers {
public:
    void onColdStartAppOpen() override { RatingManager::instance().onColdStartAppOpen(); }
    void onQiblaFound() override { RatingManager::instance().onQiblaFound(); }
};

// The map manager is made at the root's first build.
class MapControlImpl : public MapControl {
public:
    // As with the live manager, the root is kept and the map manager is looked up at each call.
    // Before the first build isCompassMode() is false and the camera calls do nothing.
    explicit MapControlImpl(AppProviders& root) : _root(root) {}
    bool isCompassMode() override { return m() && m()->interactionMode() == MapModes::compassMode; }
    void recenterKeepingZoom() override
    {
        if (auto* map = m())
            detach(map->recenterKeepingZoom(), QStringLiteral("[Map] recenter"));
    }
    void animateCameraNorth(double lat, double lon) override
    {
        if (auto* map = m()) {
            // The return to the app brings the camera back to the user.
            map->followUser();
            // The 0.0 is the bearing, so the map ends north up, centered on the given point. The
            // movement is not awaited: the call returns before the camera has arrived.
            detach(map->animateCamera(LatLng{lat, lon}, 0.0), QStringLiteral("[Map] camera north"));
        }
    }
    // The watchdog belongs to the root and not to the map manager, so starting and disposing it do
    // not go through m().
    void startFallbackWatchdog() override { _root.startMapFallbackWatchdog(); }
    void disposeFallbackWatchdog() override { _root.disposeMapFallbackWatchdog(); }
    // Two cases leave the map as it is: a mode text that does not parse, and a map manager that is
    // not made yet. In the second case the seed is not kept for later, so the call has effect only
    // after the first build.
    void seedDisplayMode(const QString& mode) override
    {
        const std::optional<MapDisplayMode> parsed = parseMapDisplayMode(mode);
        if (auto* map = m(); map && parsed)
            map->seedMapDisplayMode(*parsed);
    }

private:
    MapManagerApple* m() { return qobject_cast<MapManagerApple*>(_root.mapManager()); }
    AppProviders& _root;
};

class StartExperienceImpl : public StartExperience {
public:
    StartExperienceImpl(AppProviders& root, const AppWiring::Provided& p) : _root(root), _p(p) {}
    // Fills a context with the two managers and three callbacks and passes it to the resolver,
    // which decides the opening page and map mode through them. Nothing here chooses a mode; a
    // missing manager is passed on as null.
    void resolveStartExperience() override
    {
        ExperienceResolver::Context ctx;
        ctx.connectivity = qobject_cast<ConnectivityManager*>(_root.connectivityManager());
        ctx.tier = qobject_cast<DeviceTierManager*>(_root.deviceTierManager());
        // Copied out of _p so that the callback captures the plain pointer and does not depend on
        // this adapter.
        MapControl* map = _p.map;
        ctx.seedMapDisplayMode = [map](const QString& mode) {
            if (map)
                map->seedDisplayMode(mode);
        };
        // The initializers copy the two pointers out of ctx, so the callback does not refer to the
        // local context. A missing connectivity manager is reported as offline and a missing tier
        // manager as mid. The two unnamed texts are not reported. The pointers are unguarded, so
        // the callback must not be kept longer than the managers live.
        ctx.modeSelected = [conn = ctx.connectivity, tier = ctx.tier](const QString& experience, const QString&, const QString&,
                                                                       const QString& reason) {
            ObAnalytics::modeSelected(conn ? conn->band() : NetworkBand::offline, experience, reason,
                                      tier ? tier->tier() : DeviceTier::mid);
        };
        ctx.setCurrentIndex = [](int index) { AppManager::instance().seedCurrentIndex(index); };
        ExperienceResolver::resolveOnce(ctx);
    }

private:
    AppProviders& _root;
    // A reference to the wiring's own set and not a copy: the map is read when the start is
    // resolved, so this adapter sees what _p holds at that time. The set must outlive the adapter.
    const AppWiring::Provided& _p;
};

class WatchLinkImpl : public WatchLink {
public:
    void sendWatchEvents() override { detach(WatchManager::instance().sendWatchEvent(), QStringLiteral("[Watch] events")); }
};

class CompassFeedImpl : public CompassFeed {
public:
    explicit CompassFeedImpl(LocationManager* l) : _l(l) {}
    // Turns each compass event into a Reading and each stream error into a text. The heading is
    // passed on as it came; smoothing it is a separate call to filterHeading(). With no location
    // manager the subscription is empty and neither callback runs.
    Subscription listen(std::function<void(const Reading&)> onReading, std::function<void(const QString&)> onError) override
    {
        if (!_l)
            return Subscription();
        QPointer<LocationManager> loc = _l;
        return _l->compassEvents().listen(
            [loc, onReading](const CompassEvent& e) {
                Reading r;
                r.heading = e.heading;
                // The anomaly check is not run here but packed with a copy of the event, so the
                // receiver decides whether and when it runs. The guarded pointer turns it into a
                // no-op if the manager has gone in the meantime.
                r.trackAnomalies = [loc, e] {
                    if (loc)
                        loc->trackCompassAnomalies(e);
                };
                onReading(r);
            },
            [onError](const StreamError& err) { onError(errorText(err)); });
    }
    std::optional<QString> currentError() override
    {
        if (!_l || !_l->compassError())
            return std::nullopt;
        return errorText(*_l->compassError());
    }
    // Without a manager the heading comes back unfiltered: 123.4 stays 123.4.
    double filterHeading(double h) override { return _l ? _l->filterHeading(h) : h; }
    void resetHeadingFilter() override
    {
        if (_l)
            _l->resetHeadingFilter();
    }
    // Without a manager this is 0.0, so adding it to a heading changes nothing.
    double declination() override { return _l ? _l->declination() : 0.0; }
    std::optional<double> degreeOfQibla() override
    {
        // Before a fix or a stored position the position is the Kaaba's own:
        // no bearing at all rather than a bearing of 0.
        if (!_l || !_l->hasPosition())
            return std::nullopt;
        return _l->degreeOfQibla();
    }
    Subscription listenPosition(std::function<void()> onChange) override
    {
        if (!_l)
            return Subscription();
        // The manager is both sender and context object, so the connection ends with it. The
        // subscription ends it earlier, and disconnecting a connection that is already gone does
        // no harm. onChange gets no value: the listener reads the position or the bearing itself.
        const QMetaObject::Connection c = QObject::connect(_l.data(), &LocationManager::changed, _l.data(), [f = std::move(onChange)] { f(); });
        return Subscription([c] { QObject::disconnect(c); });
    }

private:
    // Prefers the readable message and falls back to the code, so an error that carries only a
    // code still shows something.
    static QString errorText(const StreamError& err) { return err.message.isEmpty() ? err.code : err.message; }
    QPointer<LocationManager> _l;
};

// Without the found-state object both answers are false, so nothing ever counts as found.
class FoundStateImpl : public FoundState {
public:
    explicit FoundStateImpl(MaccaFound* m) : _m(m) {}
    bool isFound(bool found, double peakDelta) override { return _m && _m->isFound(found, peakDelta); }
    bool found() override { return _m && _m->found(); }

private:
    QPointer<MaccaFound> _m;
};

// The design store is made at the root's first build.
class DialDesignsImpl : public DialDesigns {
public:
    explicit DialDesignsImpl(AppProviders& root) : _root(root) {}
    int compassStyle() override
    {
        auto* cm = qobject_cast<CompassManager*>(_root.compassManager());
        // Before the first build there is no design store to ask, so the style comes from the
        // cached selection and the dial need not wait for the store.
        return cm ? cm->style() : CacheHelper::instance().getSelectedCompass();
    }
    // Does nothing before the first build. The new index is not written to the cache from here, so
    // a change asked for that early is lost.
    Task<void> changeCompassUi(int index) override
    {
        QPointer<QObject> cm = _root.compassManager();
        if (auto* m = qobject_cast<CompassManager*>(cm.data()))
            co_await m->changeCompassUi(index);
    }

private:
    AppProviders& _root;
};

// The main screen's notification poll and the rating flow's ask, through
// the permission helper that also drives the system prompt.
class NotificationPermissionImpl final : public NotificationPermission {
public:
    // Returns at once and gives no result. A caller that has to know whether the system prompt is
    // still up asks notificationPromptShowing().
    void requestNotificationPermission() override
    {
        detach(PermissionUtil::requestNotificationPermission(), QStringLiteral("[AppWiring] notification permission"));
    }
    bool notificationPromptShowing() override { return PermissionUtil::isNotificationPromptShowing(); }
};

// Location permission through the permission helper, which shows the
// system prompt and remembers a refusal of this run for the rationale page.
class PermissionUtilLocationHelper final : public LocationPermissionHelper {
public:
    // Returns the helper's own task and is no coroutine itself, so a pending check holds nothing
    // of this adapter. The callback is moved on and belongs to the helper from then on.
    Task<bool> checkLocationPermission(Callback onState) override
    {
        return PermissionUtil::checkLocationPermission(std::move(onState));
    }
    Task<bool> requestLocationPermission(bool userGesture, Callback onState) override
    {
        return PermissionUtil::requestLocationPermission(userGesture, std::move(onState));
    }
};

// Gives each name its owner: with the owner RatingManager, a name review becomes
// RatingManager.review. An empty list gives an empty list, so a consumer that lacks nothing adds
// no entry.
QStringList prefixed(const QString& owner, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << owner + QLatin1Char('.') + n;
    return out;
}

} // namespace

// A key added here must be spelled as unset() builds it, owner, dot and member, because errors()
// looks the names up in that form.
QMap<QString, QString> AppWiring::waiting()
{
    // Collaborator name -> what it waits for: every collaborator is built.
    return {};
}

// Only builds the adapters; no consumer sees them before install(). The wiring is a child of the
// root and is deleted with it, which is what lets adapters hold a reference to the root.
AppWiring::AppWiring(AppProviders& root) : QObject(&root), _root(root)
{
    // Taken once and given to three adapters. If the root has no location manager at this point
    // they hold null for good, even if one is made later.
    auto* location = qobject_cast<LocationManager*>(root.locationManager());
    _p.remoteValues = make<RemoteValuesImpl>();
    _p.remoteValueListener = make<RemoteValueListenerImpl>();
    _p.currentPage = make<CurrentPageImpl>();
    _p.navigator = make<NavigatorImpl>();
    _p.translator = make<TranslatorImpl>();
    _p.magnetometer = make<MagnetometerImpl>();
    _p.location = make<LocationAccessImpl>(location);
    _p.userRecords = make<UserRecordsImpl>(location);
    _p.locationPermissionHelper = make<PermissionUtilLocationHelper>();
    _p.notificationPermission = make<NotificationPermissionImpl>();
    _p.liveVideo = make<LiveVideoImpl>(root);
    // This one is not made here: it is the app-wide object, and it is the same for every wiring.
    _p.fullScreenAds = &FullScreenAds::app();
    _p.adSlots = make<AdSlotsImpl>();
    _p.appState = make<AppStateSourceImpl>();
    _p.fullScreenAd = make<FullScreenAdStateImpl>();
    // Must come after liveVideo is set, since the link takes the pointer as it is now and uses it
    // unchecked.
    _p.adScreenLink = make<ScreenLinkForAds>(_p.liveVideo);
    _p.orientation = make<ScreenOrientationImpl>();
    _p.deepLinks = make<DeepLinksImpl>();
    _p.reviewFlow = make<ReviewFlowImpl>();
    _p.reviewPrompt = make<ReviewPromptImpl>();
    _p.engagement = make<EngagementContentImpl>();
    _p.quickActions = make<QuickActionsImpl>();
    _p.reviewTriggers = make<ReviewTriggersImpl>();
    _p.map = make<MapControlImpl>(root);
    // Gets the set itself while it is still being filled. That works because the adapter only
    // keeps the reference and reads it when the start is resolved.
    _p.startExperience = make<StartExperienceImpl>(root, _p);
    _p.watch = make<WatchLinkImpl>();
    _p.compassFeed = make<CompassFeedImpl>(location);
    _p.foundState = make<FoundStateImpl>(qobject_cast<MaccaFound*>(root.maccaFound()));
    _p.dialDesigns = make<DialDesignsImpl>(root);
    // One gate shared by two sides: install() hands it to the compass page, and the found state is
    // attached to it below. Giving either side a gate of its own would break that link.
    _p.compassGate = make<QiblaFoundGate>();
    // The compass page's gate forgets with the found state when the sensor
    // fails, built page or not.
    if (auto* macca = qobject_cast<MaccaFound*>(root.maccaFound()))
        _compassGateLink = macca->attachGate(*_p.compassGate);
    // The synced remote values as the app reads them (host runs check them).
    StateDump::add(QStringLiteral("syncedRemoteValues"), [] { return QJsonValue(QJsonObject::fromVariantMap(FirestoreCacheHelper::values())); }, this);
}

// The destructor's body runs before the members are destroyed, so the consumers drop their
// pointers while the objects behind them still exist.
AppWiring::~AppWiring() { _uninstall(); }

// Copies the pointers of _p into each consumer's own struct. The consumers do not own them, so the
// wiring has to stay alive while they are in use. A second call merely sets the same pointers
// again. A new collaborator has to be made in the constructor and also handed out here.
void AppWiring::install()
{
    // Marks that there is something to take back; without it _uninstall() would return early and
    // leave the pointers in place.
    _installed = true;
    AppManager::Collaborators app;
    app.magnetometer = _p.magnetometer;
    app.location = _p.location;
    app.liveVideo = _p.liveVideo;
    app.fullScreenAds = _p.fullScreenAds;
    app.adSlots = _p.adSlots;
    app.reviewPrompt = _p.reviewPrompt;
    app.engagement = _p.engagement;
    AppManager::instance().setCollaborators(app);

    AppScreenController::Collaborators screen;
    screen.startExperience = _p.startExperience;
    screen.remoteValues = _p.remoteValues;
    screen.reviewTriggers = _p.reviewTriggers;
    // Asked from the platform directly, so it is what is registered at the moment of install() and
    // may be null.
    screen.lifecycle = platform<LifecyclePlatform>();
    screen.magnetometer = _p.magnetometer;
    screen.location = _p.location;
    screen.liveVideo = _p.liveVideo;
    screen.map = _p.map;
    screen.appState = _p.appState;
    screen.adSlots = _p.adSlots;
    screen.fullScreenAd = _p.fullScreenAd;
    screen.notificationPermission = _p.notificationPermission;
    screen.quickActions = _p.quickActions;
    screen.userRecords = _p.userRecords;
    screen.watch = _p.watch;
    screen.engagement = _p.engagement;
    screen.deepLinks = _p.deepLinks;
    screen.orientation = _p.orientation;
    // Set on the class and not on one object, so it needs no controller to exist yet. The compass
    // page's set below works in the same way.
    AppScreenController::setDefaultCollaborators(screen);

    CompassViewController::Collaborators page;
    page.compass = _p.compassFeed;
    page.gate = _p.compassGate;
    page.foundState = _p.foundState;
    page.designs = _p.dialDesigns;
    CompassViewController::setDefaultCollaborators(page);

    MagnetismController::Collaborators magnet;
    magnet.fullScreenAd = _p.fullScreenAd;
    magnet.navigator = _p.navigator;
    magnet.translator = _p.translator;
    MagnetismController::instance().setCollaborators(magnet);

    FullScreenAds::setScreenLink(_p.adScreenLink);

    RatingManager::Collaborators rating;
    rating.fullScreenAds = _p.fullScreenAds;
    rating.engagement = _p.engagement;
    rating.notificationPermission = _p.notificationPermission;
    rating.location = _p.location;
    rating.remoteValues = _p.remoteValues;
    rating.review = _p.reviewFlow;
    RatingManager::instance().setCollaborators(rating);

    // The location manager belongs to the root and is no singleton, so it may be absent. It is
    // then skipped here, and unset() reports it.
    if (auto* location = qobject_cast<LocationManager*>(_root.locationManager())) {
        LocationManager::Collaborators loc;
        loc.permissionHelper = _p.locationPermissionHelper;
        loc.navigator = _p.navigator;
        loc.fullScreenAds = _p.fullScreenAds;
        loc.quickActions = _p.quickActions;
        location->setCollaborators(loc);
    }

    FirestoreCacheHelper::setListener(_p.remoteValueListener);
}

// Before clearing a manager it compares one pointer to see whether the manager still holds this
// wiring's set, so a set installed since by another wiring is kept. One member is enough because
// install() sets them together, but it must be one made by this wiring: fullScreenAds is the same
// object for every wiring and would match each time.
void AppWiring::_uninstall()
{
    // A wiring that was built but never installed has given nothing out, so it must not clear what
    // others have set.
    if (!_installed)
        return;
    _installed = false;
    // Managers outlive the root in tests: they must not keep pointers to
    // what dies with it.
    if (AppManager::instance().collaborators().adSlots == _p.adSlots)
        AppManager::instance().setCollaborators({});
    AppScreenController::setDefaultCollaborators({});
    CompassViewController::setDefaultCollaborators({});
    if (MagnetismController::instance().collaborators().navigator == _p.navigator)
        MagnetismController::instance().setCollaborators({});
    if (FullScreenAds::screenLink() == _p.adScreenLink)
        FullScreenAds::setScreenLink(nullptr);
    if (RatingManager::instance().collaborators().remoteValues == _p.remoteValues)
        RatingManager::instance().setCollaborators({});
    if (FirestoreCacheHelper::listener() == _p.remoteValueListener)
        FirestoreCacheHelper::setListener(nullptr);
}

// Asks the consumers what they hold now and does not look at _p, so it also finds a collaborator
// that was replaced or cleared after install(). Before install() it lists whatever the consumers
// still lack.
QStringList AppWiring::unset() const
{
    QStringList out;
    out << prefixed(QStringLiteral("AppManager"), AppManager::instance().collaborators().missing());
    out << prefixed(QStringLiteral("AppScreenController"), AppScreenController::defaultCollaborators().missing());
    out << prefixed(QStringLiteral("CompassViewController"), CompassViewController::defaultCollaborators().missing());
    out << prefixed(QStringLiteral("MagnetismController"), MagnetismController::instance().collaborators().missing());
    if (!FullScreenAds::screenLink())
        out << QStringLiteral("FullScreenAds.screenLink");
    out << prefixed(QStringLiteral("RatingManager"), RatingManager::instance().collaborators().missing());
    if (auto* location = qobject_cast<LocationManager*>(_root.locationManager()))
        out << prefixed(QStringLiteral("LocationManager"), location->collaborators().missing());
    else
        out << QStringLiteral("LocationManager");
    if (!FirestoreCacheHelper::listener())
        out << QStringLiteral("FirestoreCacheHelper.listener");
    // The settings pages, the in-app event's modals and the Istiwa host checked from here on are
    // not filled by install(). They have to be set elsewhere before the list can become empty.
    out << prefixed(QStringLiteral("SettingsPages"), SettingsPages::collaborators().missing());
    if (!InAppEventManager::instance().hasModals())
        out << QStringLiteral("InAppEventManager.modals");
    if (!IstiwaPages::host())
        out << QStringLiteral("IstiwaPages.host");
    // Sorting makes the result independent of the order of the checks above, so two lists can be
    // compared directly.
    std::sort(out.begin(), out.end());
    return out;
}

// Leaves out of unset() the names that waiting() excuses and keeps the sorted order. While
// waiting() is empty, both lists are the same and every unset collaborator counts as an error.
QStringList AppWiring::errors() const
{
    const auto w = waiting();
    QStringList out;
    for (const QString& n : unset())
        if (!w.contains(n))
            out << n;
    return out;
}

} // namespace zenvoro
