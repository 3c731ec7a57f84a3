#include "lib/app/engage_wiring.h"
#include "lib/app/my_app.h"
#include "runtime/state_dump.h"
#include "lib/managers/interstitial_ads.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/app_open_ad_manager.h"
#include "lib/managers/banner_manager.h"
#include "lib/managers/deep_link_router.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/managers/quick_actions_helper.h"
#include "lib/managers/rating_manager.h"
#include "lib/platform/device_locale.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "lib/platform/store_platform.h"
#include "lib/routing/navigation_service.h"
#include "lib/managers/permission_util.h"
#include "lib/utils/store_links.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/notification_service.h"
#include "lib/ui/organisms/in_app_event_modal_controller.h"
#include "lib/ui/pages/notification_permission_controller.h"
#include "lib/ui/pages/settings_page.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QJsonObject>
#include <QPointer>

namespace zenvoro {

namespace {

class NotificationSteps : public NotificationPageSteps {
public:
    explicit NotificationSteps(LocationManager* location) : _location(location) {}
    // The same request as every other notification-permission ask: one
    // permission, asked and reported in one place.
    Task<void> requestPermissionDirect() override { return PermissionUtil::requestNotificationPermissionDirect(); }
    void continueAfterNotificationPermission(QObject* page) override
    {
        if (!_location)
            throw std::runtime_error("no location manager");
        _location->continueAfterNotificationPermission(page);
    }

private:
    QPointer<LocationManager> _location;
};

// A tapped reminder push goes the way of the AR deep links: the router keeps
// it pending until the main screen is up, however long that takes, and keeps
// the first-run tutorial from covering the AR page.
class ArFromPush : public PushRouteTarget {
public:
    void openArFromPushNotification() override { DeepLinkRouter::instance().openArFromPushNotification(); }
};

// What the in-app event's automatic offer looks at.
class EventSurroundings : public InAppEventSurroundings {
public:
    bool hasNavigator() override { return NavigationService::instance().hasNavigator(); }
    // The main screen's notification-permission request, from its start
    // until the system prompt was answered (the review prompts wait on it too).
    bool notificationPromptShowing() override { return PermissionUtil::isNotificationPromptShowing(); }
    bool interstitialShowing() override { return InterstitialAds::isInterstitialShowing(); }
    bool appOpenAdShown() override { return AppOpenAdManager::appOpenAdShown(); }
    bool onReview() override { return AppManager::isOnReview(); }
    int currentPage() override { return AppManager::instance().currentIndex(); }
    QString localeName() override
    {
        auto* d = platform<DeviceInfoPlatform>();
        return d ? deviceLocaleName(*d) : QString();
    }
};

Task<bool> openFirst(const QList<QUrl>& urls)
{
    auto* links = platform<LinksPlatform>();
    if (!links)
        co_return false;
    for (const QUrl& url : urls) {
        try {
            if (co_await links->openUrl(url))
                co_return true;
        } catch (...) {
        }
    }
    co_return false;
}

// The quick actions' targets: the same flows as the settings rows (the
// feedback mail with its version and device ids; the rate flow with its event
// and its short waiting dialog, the review sheet, else the store listing) and
// the store listing.
class QuickTargets : public QuickActionTargets {
public:
    bool isAppOpenCycleFinished() override { return AppManager::instance().isAppOpenCycleFinished(); }
    void openFeedbackMail() override { detach(SettingsUtils::launchURL(), QStringLiteral("[QuickActions] mail")); }
    Task<RateOutcome> rateApp() override
    {
        if (RemoteConfigHelper::instance().getBool(QStringLiteral("review_mode")))
            co_return RateOutcome::nothing;
        if (MyApp* app = MyApp::instance())
            app->showWaitingDialog(SettingsUtils::kRateDialogSeconds * 1000);
        const bool sheet = co_await SettingsUtils::rateApp();
        // Without the review sheet the rate flow has opened the store listing.
        co_return sheet ? RateOutcome::sheetRequested : RateOutcome::storeOpened;
    }
    void launchStore() override { detach(openFirst(StoreLinks::all()), QStringLiteral("[QuickActions] store")); }
};

} // namespace

void EngageWiring::wire(LocationManager* location)
{
    NotificationPermissionController::setDefaultSteps(std::make_shared<NotificationSteps>(location));
    NotificationService::instance().setRouteTarget(std::make_shared<ArFromPush>());
    InAppEventManager::instance().setSurroundings(std::make_shared<EventSurroundings>());
    InAppEventManager::instance().setModals(std::make_shared<InAppEventModalMaker>());
    QuickActionsHelper::instance().setTargets(std::make_shared<QuickTargets>());
    StateDump::add(QStringLiteral("engage"), [] {
        auto& events = InAppEventManager::instance();
        auto& banner = BannerManager::instance();
        return QJsonObject{{QStringLiteral("eventDisplayable"), events.displayable()},
                           {QStringLiteral("eventModalOpen"), events.modalOpen()},
                           {QStringLiteral("bannerCardVisible"), banner.cardVisible()},
                           {QStringLiteral("bannerImage"), banner.imageLink()}};
    });
    // The review prompts' surroundings are handed over by the root wiring.
}

Task<bool> EngageWiring::isReviewAvailable()
{
    auto* store = platform<StoreReviewPlatform>();
    if (!store)
        co_return false;
    co_return co_await store->isAvailable();
}

Task<void> EngageWiring::requestReview()
{
    if (auto* store = platform<StoreReviewPlatform>())
        co_await store->requestReview();
}

Task<bool> EngageWiring::openStoreListing() { return openFirst(StoreLinks::all()); }

QVariant EngageWiring::bannerCardModel()
{
    const auto m = BannerManager::instance().createBannerModel();
    return m ? QVariant(m->toJson().toVariantMap()) : QVariant();
}

QVariant EngageWiring::inAppEventModel()
{
    const InAppEventModel m = InAppEventManager::instance().createEventModel();
    return m.eventId.isEmpty() ? QVariant()
                               : QVariant(QVariantMap{{QStringLiteral("eventId"), m.eventId},
                                                      {QStringLiteral("revision"), m.revision},
                                                      {QStringLiteral("enabled"), m.enabled}});
}

} // namespace zenvoro
