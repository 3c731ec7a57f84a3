/*
 * Keeps the state of the main screen, such as the current page, the new-feature mark and the home
 * cards, and signals changes through changed(). changeScreen is the centre: it takes the sensor,
 * location, live video, ads and analytics from the old page to the new one in a fixed order. The
 * real work is done by collaborators handed over in setCollaborators, and one that is not set is
 * skipped. A review prompt and a showing interstitial both make isAvailable false, which holds
 * back a new prompt and the resuming of live video.
 */
#include "lib/managers/app_manager.h"
#include "lib/collaborators/missing.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

#include <utility>

namespace zenvoro {

bool AppManager::_isOnReview = false;
bool AppManager::_isAppManagerDisposed = false;
std::optional<bool> AppManager::_isLiveKaabaActive;

namespace {
// A plain pointer, so homeMounted and resumeBanner can test for the instance without creating it.
AppManager* g_instance = nullptr;

void send(const QString& name, const QVariantMap& params = {})
{
    detach(AnalyticsManager::sendAnalyticsEvent(name, params), QStringLiteral("[AppManager]"));
}
} // namespace

AppManager& AppManager::instance()
{
    if (!g_instance)
        g_instance = new AppManager();
    return *g_instance;
}

bool AppManager::homeMounted() { return g_instance && g_instance->_isHomeMounted; }

void AppManager::resetForTests()
{
    delete g_instance;
    g_instance = nullptr;
    _isOnReview = false;
    _isAppManagerDisposed = false;
    _isLiveKaabaActive.reset();
}

AppManager::AppManager(QObject* parent) : QObject(parent)
{
    auto& cache = CacheHelper::instance();
    _vibrationOn = cache.vibrationStatus();
    _newFeatureIndex = cache.getNewFeatureIndex();
    // The live page's mark moves to settings while the live page is off.
    if (_newFeatureIndex == 2 && !isLiveKaabaActive())
        _newFeatureIndex = 3;
}

void AppManager::setCollaborators(const Collaborators& c)
{
    _c = c;
    // Both models are read again at once, but changed() is not emitted; a listener sees them with
    // the next signal.
    _bannerCard = _c.engagement ? _c.engagement->bannerCardModel() : QVariant();
    _inAppEvent = _c.engagement ? _c.engagement->inAppEventModel() : QVariant();
}

void AppManager::setHomeMounted(bool mounted)
{
    if (_isHomeMounted == mounted)
        return;
    _isHomeMounted = mounted;
    // mounted is tested first so that unmounting does not consume the flag. Refreshes asked for
    // while unmounted run here, under the one signal below.
    if (mounted && std::exchange(_bannerCardRefreshPending, false))
        _bannerCard = _c.engagement ? _c.engagement->bannerCardModel() : QVariant();
    if (mounted && std::exchange(_inAppEventRefreshPending, false))
        _inAppEvent = _c.engagement ? _c.engagement->inAppEventModel() : QVariant();
    emit changed();
}

void AppManager::setVibrationOn(bool on)
{
    if (_vibrationOn == on)
        return;
    _vibrationOn = on;
    emit changed();
}

void AppManager::_sendPageView(int index)
{
    switch (index) {
    case Map:
        send(QStringLiteral("screen_view_map"));
        break;
    case Compass: {
        send(QStringLiteral("screen_view_compass"));
        auto& cache = CacheHelper::instance();
        // Sent on the first compass view and then marked in the cache, which stops later views
        // from sending it again.
        if (!cache.isOnboardingCompassPathStarted()) {
            send(QStringLiteral("onboarding_compass_path_started"));
            cache.markOnboardingCompassPathStarted();
        }
        break;
    }
    case Live:
        send(QStringLiteral("screen_view_live"));
        break;
    case Settings:
        send(QStringLiteral("screen_view_settings"));
        break;
    case Ar:
        send(QStringLiteral("screen_view_ar"));
        break;
    default:
        break;
    }
}

void AppManager::_pauseLive(bool mute)
{
    if (_c.liveVideo)
        _c.liveVideo->pauseLiveVideo(mute);
}

Task<void> AppManager::changeScreen(int index)
{
    // The entry and exit steps below compare with the old page, so choosing the current page again
    // neither reports a view nor restarts live tracking.
    const int previous = _currentIndex;
    if (_c.magnetometer)
        _c.magnetometer->setPageIndex(index);

    if (index != previous)
        _sendPageView(index);

    if (index == Map || index == Compass || index == Ar) {
        if (_c.magnetometer && !_c.magnetometer->isRunningUnpaused()) {
            _c.magnetometer->startMagnetometer();
            emit changed();
        }
    }

    if (index == Map && previous != Map && _c.location)
        _c.location->refreshOnMapEntry();

    const bool leftLive = previous == Live && index != Live;
    if (leftLive) {
        send(QStringLiteral("live_content_exit"));
        if (_c.liveVideo)
            if (auto duration = _c.liveVideo->liveViewDuration())
                send(QStringLiteral("live_view_duration"), *duration);
        _pauseLive(true);
        // A second pause after a delay. It is skipped if the user has returned to the live page,
        // where it would mute what they are watching.
        Clock::instance().singleShot(this, kLiveRepauseMs, [this] {
            if (_currentIndex != Live)
                _pauseLive(true);
        });
        // The live mark disappears now, while 3 goes to the cache alone: the settings mark is
        // shown from the next start, when the constructor reads it.
        if (_newFeatureIndex == 2) {
            updateNewFeatureIndex(-1);
            CacheHelper::instance().setNewFeatureIndex(3);
        }
    } else if (index == Settings && _newFeatureIndex == 3) {
        updateNewFeatureIndex(-1);
        CacheHelper::instance().setNewFeatureIndex(-1);
    }

    if (index == Live && previous != Live) {
        const int position = _c.liveVideo ? _c.liveVideo->liveStreamPosition() : 0;
        // Positions count from 0 and the content type from 1: position 0 gives mecca_1, which is
        // also used without a live video.
        const QString contentType = QStringLiteral("mecca_%1").arg(position + 1);
        if (_c.liveVideo)
            _c.liveVideo->startLiveViewTracking(contentType);
        send(QStringLiteral("live_content_view"),
             {{QStringLiteral("content_type"), contentType},
              {QStringLiteral("stream_id"), _c.liveVideo ? _c.liveVideo->currentStreamId() : QString()}});
        Clock::instance().singleShot(this, kLiveResumeMs, [this] {
            // Checked when the timer fires, so the video does not start under an ad or a review
            // prompt that appeared meanwhile.
            if (isAvailable() && _c.liveVideo)
                _c.liveVideo->resumeLiveVideo();
        });
    }

    if (index != Live && index != Ar)
        showInterstitialIfReady(QStringLiteral("transition_interstitial"));

    // Updated before the slots resume, so a load rule that reads this page no longer sees the live
    // page and can let a parked demand go.
    _currentIndex = index;
    if (leftLive && _c.adSlots)
        _c.adSlots->resumeAllAdSlots(QStringLiteral("live_exit"));

    changeAppBar(index);
    emit changed();
    co_return;
}

void AppManager::selectPage(int index)
{
    // changeScreen has no range check of its own; other indexes are dropped here.
    if (index < Map || index > Ar)
        return;
    detach(changeScreen(index), QStringLiteral("[AppManager] changeScreen"));
}

void AppManager::changeAppBar(int index)
{
    if (_currentIndex == 0 || _currentIndex == index)
        emit changed();
}

void AppManager::changeAppOpenCycleFinish()
{
    _isAppOpenCycleFinished = true;
    emit changed();
}

void AppManager::suppressTutorialForDeeplink()
{
    if (!_showTutorial)
        return;
    _showTutorial = false;
    emit changed();
}

void AppManager::refreshInAppEvent()
{
    _inAppEvent = _c.engagement ? _c.engagement->inAppEventModel() : QVariant();
    emit changed();
}

void AppManager::refreshBannerCard()
{
    _bannerCard = _c.engagement ? _c.engagement->bannerCardModel() : QVariant();
    emit changed();
}

void AppManager::refreshBannerCardWhenMounted()
{
    // Several calls before the mount collapse into one refresh by setHomeMounted.
    if (_isHomeMounted)
        refreshBannerCard();
    else
        _bannerCardRefreshPending = true;
}

void AppManager::refreshInAppEventWhenMounted()
{
    if (_isHomeMounted)
        refreshInAppEvent();
    else
        _inAppEventRefreshPending = true;
}

void AppManager::updateNewFeatureIndex(int index)
{
    if (index == _newFeatureIndex)
        return;
    // Changes memory alone; the caller stores the value it wants after a restart, which can
    // differ.
    _newFeatureIndex = index;
    emit changed();
}

bool AppManager::isAvailable()
{
    if (_isOnReview)
        return false;
    // instance() creates the manager if needed, and unset full-screen ads count as none showing.
    FullScreenAds* ads = instance()._c.fullScreenAds;
    return !(ads && ads->isInterstitialShowing());
}

Task<void> AppManager::reviewApp(std::function<void()> callback)
{
    if (!isAvailable())
        co_return;
    AppManager& self = instance();
    co_await bindTo(&self);
    // Set before the first question to the prompt, so a second call during that wait returns
    // early.
    _isOnReview = true;
    try {
        ReviewPrompt* prompt = self._c.reviewPrompt;
        const bool available = prompt ? co_await prompt->isReviewAvailable() : false;
        if (!available) {
            // No prompt will appear, so the callback is not run and the app is free again at once.
            _isOnReview = false;
            co_return;
        }
        if (callback)
            callback();
        // The timer, not the end of requestReview, marks the prompt as gone; the two can finish in
        // either order.
        Clock::instance().singleShot(&self, kReviewOnScreenMs, [] { _isOnReview = false; });
        if (prompt)
            co_await prompt->requestReview();
        CacheHelper::instance().saveReviewLater();
    } catch (const TaskCancelled&) {
        // Cancellation is passed on and is not logged as a failed prompt.
        throw;
    } catch (...) {
        _isOnReview = false;
        log::d(QStringLiteral("[AppManager] review prompt failed: ") + describeException(std::current_exception()));
    }
}

bool AppManager::isArActive() const { return RemoteConfigHelper::instance().getBool(QStringLiteral("ar_qibla_enabled")); }

bool AppManager::isLiveKaabaActive()
{
    // The first answer is cached for the run, so remote values should be loaded before it; the
    // other switches here are read at each call.
    if (!_isLiveKaabaActive)
        _isLiveKaabaActive = RemoteConfigHelper::instance().getBool(QStringLiteral("live_kaaba_status"));
    return *_isLiveKaabaActive;
}

bool AppManager::isDynamicObEnabled() const
{
    return RemoteConfigHelper::instance().getBool(QStringLiteral("dynamic_ob_enabled"));
}
bool AppManager::isReviewModeActive() const { return RemoteConfigHelper::instance().getBool(QStringLiteral("review_mode")); }
bool AppManager::isRatingEnabled() const { return RemoteConfigHelper::instance().getBool(QStringLiteral("rating_enabled")); }
bool AppManager::isArSeccadeCustomizeActive() const
{
    return RemoteConfigHelper::instance().getBool(QStringLiteral("ar_seccade_customize"));
}

void AppManager::loadInterstitialAd(const QString& key)
{
    if (_c.fullScreenAds)
        _c.fullScreenAds->loadInterstitialAd(key);
}

void AppManager::ensureInterstitialPreloaded(const QString& key)
{
    if (_c.fullScreenAds)
        _c.fullScreenAds->ensureInterstitialPreloaded(key);
}

void AppManager::showInterstitialIfReady(const QString& key)
{
    if (_c.fullScreenAds)
        _c.fullScreenAds->showTransitionInterstitial(key);
}

void AppManager::refreshStaleInterstitials()
{
    if (_c.fullScreenAds)
        _c.fullScreenAds->refreshStaleInterstitials();
}

void AppManager::showAppOpenAd(std::function<void()> onComplete)
{
    // Without ads the callback runs at once, so a caller waiting for it is not held up.
    if (_c.fullScreenAds)
        _c.fullScreenAds->showAppOpenAd(std::move(onComplete));
    else if (onComplete)
        onComplete();
}

void AppManager::createBannerAd()
{
    if (_c.adSlots)
        _c.adSlots->createBannerAd();
}

void AppManager::resumeBanner(const QString& reason)
{
    if (g_instance && g_instance->_c.adSlots)
        g_instance->_c.adSlots->resumeBanner(reason);
}

QStringList AppManager::Collaborators::missing() const
{
    return missingCollaborators({{"magnetometer", magnetometer}, {"location", location},     {"liveVideo", liveVideo},
                                 {"fullScreenAds", fullScreenAds}, {"adSlots", adSlots},
                                 {"reviewPrompt", reviewPrompt}, {"engagement", engagement}});
}

void AppManager::dispose()
{
    // Sets the flag and nothing more: the instance is not deleted.
    _isAppManagerDisposed = true;
}

} // namespace zenvoro
