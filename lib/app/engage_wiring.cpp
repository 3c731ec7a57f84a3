#include "lib/app/engage_wiring.h"
#include "lib/app/my_app.h"
#include "runtime/state_dump.h"
#include "lib/managers/interstitial_ads.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/app_open_ad_manager.h"
#include "lib/managers/banner_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/managers/quick_actions_helper.h"
#include "lib/managers/rating_manager.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "lib/platform/store_platform.h"
#include "lib/routing/navigation_service.h"
#include "lib/utils/store_links.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/notification_service.h"
#include "lib/managers/push_optin_manager.h"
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
    Task<void> requestPermissionDirect() override { return PushOptinManager::instance().requestPermissionDirect(); }
    void continueAfterNotificationPermission(QObject* page) override
    {
        if (!_location)
            throw std::runtime_error("no location manager");
        _location->continueAfterNotificationPermission(page);
    }

private:
    QPointer<LocationManager> _location;
};

// The AR page at once when the main screen is up, else every 400 ms, up to
// 20 more times.
class ArFromPush : public PushRouteTarget {
public:
    static constexpr qint64 kRetryMs = 400;
    static constexpr int kRetries = 20;
    void openArFromPushNotification() override { attempt(kRetries); }

private:
    static void attempt(int left)
    {
        AppManager& app = AppManager::instance();
        if (app.isHomeMounted()) {
            detach(app.changeScreen(AppManager::Ar), QStringLiteral("[Push] open AR"));
            return;
        }
        if (left <= 0) {
            log::d(QStringLiteral("[Push] the main screen never came up; AR page not opened"));
            return;
        }
        Clock::instance().singleShot(&app, kRetryMs, [left] { attempt(left - 1); });
    }
};

// What the in-app event's automatic offer looks at.
class EventSurroundings : public InAppEventSurroundings {
public:
    bool hasNavigator() override { return NavigationService::instance().hasNavigator(); }
    // The main screen's notification prompt belongs to the first-run flow;
    // until it is part of the app no prompt is ever up.
    bool notificationPromptShowing() override { return false; }
    bool interstitialShowing() override { return InterstitialAds::isInterstitialShowing(); }
    bool appOpenAdShown() override { return AppOpenAdManager::appOpenAdShown(); }
    bool onReview() override { return AppManager::isOnReview(); }
    int currentPage() override { return AppManager::instance().currentIndex(); }
    QString localeName() override
    {
        auto* d = platform<DeviceInfoPlatform>();
        const QStringList langs = d ? d->preferredLanguages() : QStringList();
        return langs.isEmpty() ? QString() : langs.first();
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
