#include "lib/managers/app_open_ad_manager.h"

#include "lib/ads_service/ads_service.h"
#include "lib/managers/ad_load_network.h"
#include "lib/managers/ad_orchestration.h"

namespace zenvoro {

namespace {
struct AppOpenState {
    AdLoadSlot* slot = nullptr;
    bool shown = false;
    bool aboutToShow = false;
    bool retryPending = false;
    std::function<void(std::shared_ptr<AdLoadAttempt>)> activeRequester;
};
AppOpenState& state()
{
    static auto* s = new AppOpenState;
    return *s;
}

std::optional<AdLoadBlock> loadBlock()
{
    const bool enhanced = AdOrchestration::isAdLoadSlotEnabled();
    if (enhanced && !AdsService::instance().initialised())
        return AdLoadBlock::serviceNotReady;
    if (enhanced && AdLoadNetwork::online() == false)
        return AdLoadBlock::offline;
    return std::nullopt;
}
} // namespace

AdLoadSlot& AppOpenAdManager::slot()
{
    AppOpenState& s = state();
    if (!s.slot) {
        AdLoadSlotConfig c;
        c.name = QStringLiteral("app_open");
        c.requester = [](std::shared_ptr<AdLoadAttempt> attempt) {
            if (!state().activeRequester) {
                attempt->failed(PlatformError{-1, QStringLiteral("no requester")});
                return;
            }
            state().activeRequester(std::move(attempt));
        };
        c.disposer = [](const LoadedAd& ad) { AdsService::instance().disposeAd(ad); };
        c.blockReason = loadBlock;
        c.parkWhenBlocked = false;
        c.retryBypassesLiveBlock = false;
        c.watchdogTimeoutMs = 70000;
        c.enhancedEnabled = [] { return AdOrchestration::isAdLoadSlotEnabled(); };
        s.slot = AdLoadSlots::registerSlot(std::make_unique<AdLoadSlot>(std::move(c)));
    }
    return *s.slot;
}

bool AppOpenAdManager::appOpenAdShown() { return state().shown; }
void AppOpenAdManager::setAppOpenAdShown(bool on) { state().shown = on; }
bool AppOpenAdManager::appOpenAboutToShow() { return state().aboutToShow; }
void AppOpenAdManager::setAppOpenAboutToShow(bool on) { state().aboutToShow = on; }
bool AppOpenAdManager::appOpenRetryPending() { return state().retryPending; }
void AppOpenAdManager::setAppOpenRetryPending(bool on) { state().retryPending = on; }

bool AppOpenAdManager::isLoadingOrAboutToShow()
{
    const AppOpenState& s = state();
    return (s.slot && s.slot->isBusy()) || s.retryPending || s.aboutToShow;
}

void AppOpenAdManager::setActiveRequester(std::function<void(std::shared_ptr<AdLoadAttempt>)> requester)
{
    state().activeRequester = std::move(requester);
}

void AppOpenAdManager::resetForTests()
{
    // The registry owns the slot; AdLoadSlots::resetForTests drops it.
    state() = AppOpenState{};
}

} // namespace zenvoro
