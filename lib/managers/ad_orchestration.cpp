/*
 * Binds the generic load slot to the app's interstitial: the callbacks here supply the load rules,
 * send requests to the ads service and report results as analytics events. A load starts at
 * loadInterstitialAd, ensureInterstitialPreloaded or refreshStaleInterstitials, passes through the
 * slot and comes back in the callback of sendInterstitialRequest. The slot pointer, flags and
 * collaborators share one process-wide state. Until collaborators are set, the live page blocks
 * nothing and resumeBanner creates no banner.
 */
#include "lib/managers/ad_orchestration.h"
#include "lib/collaborators/missing.h"

#include "lib/ads_service/ads_service.h"
#include "lib/managers/ad_load_network.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "runtime/log.h"

#include <algorithm>

namespace zenvoro {

namespace {
constexpr int kLivePageIndex = 2;

struct OrchestrationState {
    AdLoadSlot* interstitial = nullptr;
    bool interstitialShowing = false;
    bool frequencyCap = false;
    bool appManagerDisposed = false;
    AdOrchestration::Collaborators c;
};
OrchestrationState& state()
{
    static auto* s = new OrchestrationState;
    return *s;
}

void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), QStringLiteral("[ADS] ") + name);
}

std::optional<AdLoadBlock> interstitialLoadBlock()
{
    // The live page is tested last because a bypassing request ignores that answer alone. On the
    // live page while offline the result is offline, so the request stays blocked; tested first,
    // the live page would hide that.
    const bool enhanced = AdOrchestration::isAdLoadSlotEnabled();
    if (enhanced && !AdsService::instance().initialised())
        return AdLoadBlock::serviceNotReady;
    // An unknown state, nullopt, does not compare equal to false and so does not block.
    if (enhanced && AdLoadNetwork::online() == false)
        return AdLoadBlock::offline;
    if (state().c.currentPage && state().c.currentPage->currentPageIndex() == kLivePageIndex)
        return AdLoadBlock::liveScreen;
    return std::nullopt;
}

void sendInterstitialRequest(std::shared_ptr<AdLoadAttempt> attempt)
{
    send(QStringLiteral("interstitial_request"));
    // The callback shares ownership of the attempt, so an answer that comes after the slot's
    // watchdog can still be delivered.
    AdsService::instance().requestInterstitialAd(
        [attempt](std::optional<LoadedAd> ad, std::optional<PlatformError> error) {
            if (ad && !error) {
                attempt->loaded(*ad);
                send(QStringLiteral("interstitial_load"));
                return;
            }
            // An answer with neither ad nor error is reported as a failure with default error
            // values.
            const PlatformError e = error.value_or(PlatformError{});
            send(QStringLiteral("interstitial_load_fail"),
                 {{QStringLiteral("error_code"), QString::number(e.code)}, {QStringLiteral("attempt"), attempt->attempt}});
            attempt->failed(e);
        },
        AdsServiceConstants::standardInterstitialKey());
}
} // namespace

bool AdOrchestration::isAdLoadSlotEnabled() { return RemoteConfigHelper::instance().getBool(QStringLiteral("ad_load_slot_enabled")); }

qint64 AdOrchestration::interstitialCooldownMs()
{
    const int s = RemoteConfigHelper::instance().getInt(QStringLiteral("interstitial_request_time"));
    // At least 10 s: a setting of 0 gives 10000 ms, one of 30 gives 30000 ms. Widened before the
    // multiplication so that a large setting cannot overflow int.
    return qint64(std::max(s, 10)) * 1000;
}

AdLoadSlot& AdOrchestration::interstitialSlot()
{
    OrchestrationState& s = state();
    if (!s.interstitial) {
        AdLoadSlotConfig c;
        c.name = QStringLiteral("interstitial");
        c.requester = sendInterstitialRequest;
        c.disposer = [](const LoadedAd& ad) { AdsService::instance().disposeAd(ad); };
        c.blockReason = interstitialLoadBlock;
        c.retryDelaysMs = {3000, 5000, 15000, 45000};
        c.maxAgeMs = 3300LL * 1000;
        c.cooldownProviderMs = interstitialCooldownMs;
        // Asked at each failure; once the flag is set, the next failure gives up instead of arming
        // a retry.
        c.retryAllowed = [] { return !state().appManagerDisposed; };
        c.parkWhenBlocked = true;
        c.retryBypassesLiveBlock = true;
        c.watchdogTimeoutMs = 70000;
        c.enhancedEnabled = isAdLoadSlotEnabled;
        s.interstitial = AdLoadSlots::registerSlot(std::make_unique<AdLoadSlot>(std::move(c)));
    }
    return *s.interstitial;
}

void AdOrchestration::loadInterstitialAd(const QString& label)
{
    AdLoadSlot& slot = interstitialSlot();
    if (slot.hasFreshAd())
        return;
    // Explicit, so it can end a cool-down or replace a waiting retry.
    const AdLoadOutcome outcome = slot.request(false, true);
    log::d(QStringLiteral("[ADS] loadInterstitialAd(%1): %2").arg(label).arg(int(outcome)));
}

void AdOrchestration::ensureInterstitialPreloaded(const QString& label, bool replenish)
{
    AdLoadSlot& slot = interstitialSlot();
    if (slot.hasFreshAd() || state().frequencyCap)
        return;
    // A replenishing call is not explicit and therefore waits out a cool-down.
    const AdLoadOutcome outcome = slot.request(true, !replenish);
    log::d(QStringLiteral("[ADS] ensureInterstitialPreloaded(%1): %2").arg(label).arg(int(outcome)));
}

// peek is called for its side effect; without a stale ad nothing is sent.
void AdOrchestration::refreshStaleInterstitials() { interstitialSlot().peek(true); }

void AdOrchestration::resumeBanner(const QString& reason)
{
    if (reason == QLatin1String("live_exit"))
        return;
    const Collaborators& c = state().c;
    if (!isAdLoadSlotEnabled() || !c.bannerAds)
        return;
    if (!c.bannerAds->requestParkedOrStale())
        return;
    if (c.bannerAds->bannerLoaded())
        return;
    if (!(c.navigator && c.navigator->hasContext()))
        return;
    c.bannerAds->createBannerAd();
}

bool AdOrchestration::isInterstitialShowing() { return state().interstitialShowing; }
void AdOrchestration::setInterstitialShowing(bool on) { state().interstitialShowing = on; }
bool AdOrchestration::frequencyCap() { return state().frequencyCap; }
void AdOrchestration::setFrequencyCap(bool on) { state().frequencyCap = on; }
void AdOrchestration::setAppManagerDisposed() { state().appManagerDisposed = true; }
void AdOrchestration::setCollaborators(const Collaborators& c) { state().c = c; }
const AdOrchestration::Collaborators& AdOrchestration::collaborators() { return state().c; }
QStringList AdOrchestration::Collaborators::missing() const
{
    return missingCollaborators({{"currentPage", currentPage}, {"bannerAds", bannerAds}, {"navigator", navigator}});
}

// Forgets the slot but does not destroy it, as the registry owns it. Pair this with
// AdLoadSlots::resetForTests; clearing the registry alone would leave the stored pointer dangling.
void AdOrchestration::resetForTests() { state() = OrchestrationState{}; }

} // namespace zenvoro
