#pragma once
// The app-wide screen state: which main-screen page is shown, whether the
// main screen is mounted and its start chain has run, the in-app event and
// banner-card models, and the feature flags read from remote values.
// changeScreen is the one way to switch the main screen's page: it sends the
// page-view events, keeps the magnetometer running on the sensor pages,
// starts and ends live-stream viewing, offers the transition interstitial and
// notifies the views.
//
// What it needs of other components (magnetometer, live player, ads, review
// prompt) comes in as Collaborators handed over by the app root.
#include "runtime/clock.h"
#include "runtime/task.h"
#include "lib/collaborators/ad_slots.h"
#include "lib/collaborators/engagement_content.h"
#include "lib/collaborators/live_video_control.h"
#include "lib/collaborators/location_access.h"
#include "lib/collaborators/magnetometer_control.h"
#include "lib/collaborators/review_prompt.h"
#include "lib/managers/full_screen_ads.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zenvoro {

class AppManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(bool isHomeMounted READ isHomeMounted NOTIFY changed)
    Q_PROPERTY(bool showTutorial READ showTutorial NOTIFY changed)
    Q_PROPERTY(bool vibrationOn READ vibrationOn WRITE setVibrationOn NOTIFY changed)
    Q_PROPERTY(bool isAppOpenCycleFinished READ isAppOpenCycleFinished NOTIFY changed)
    Q_PROPERTY(int newFeatureIndex READ newFeatureIndex NOTIFY changed)
    Q_PROPERTY(QVariant bannerCard READ bannerCard NOTIFY changed)
    Q_PROPERTY(QVariant inAppEvent READ inAppEvent NOTIFY changed)
    Q_PROPERTY(bool isArActive READ isArActive NOTIFY changed)
    Q_PROPERTY(bool isLiveKaabaActive READ isLiveKaabaActiveProp CONSTANT)

public:
    enum Page { Map = 0, Compass = 1, Live = 2, Settings = 3, Ar = 4 };
    Q_ENUM(Page)

    static constexpr qint64 kLiveRepauseMs = 1000;
    static constexpr qint64 kLiveResumeMs = 500;
    static constexpr qint64 kReviewOnScreenMs = 5000;

    // The parts of the app the screen state reaches, handed over by the app
    // root. While one is still missing (see AppWiring::waiting) its step is
    // left out: no ad, no live tracking, no review prompt, no models.
    struct Collaborators {
        MagnetometerControl* magnetometer = nullptr;
        LocationAccess* location = nullptr;
        LiveVideoControl* liveVideo = nullptr;
        FullScreenAds* fullScreenAds = nullptr;
        AdSlots* adSlots = nullptr;
        ReviewPrompt* reviewPrompt = nullptr;
        EngagementContent* engagement = nullptr;
        // Names of the unset ones.
        QStringList missing() const;
    };

    static AppManager& instance();
    // Tests: a fresh instance and fresh statics.
    static void resetForTests();

    // Also takes the banner card and the in-app event as they stand, so the
    // screen state starts with what the screens show.
    void setCollaborators(const Collaborators& c);
    const Collaborators& collaborators() const { return _c; }

    int currentIndex() const { return _currentIndex; }
    // The start-experience resolver seeds the start page directly.
    void seedCurrentIndex(int index) { _currentIndex = index; }
    bool isHomeMounted() const { return _isHomeMounted; }
    // The same without making the manager: a watcher that polls from the
    // first frame on must not build it before the store has opened.
    static bool homeMounted();
    void setHomeMounted(bool mounted);
    bool showTutorial() const { return _showTutorial; }
    bool vibrationOn() const { return _vibrationOn; }
    void setVibrationOn(bool on);
    bool isAppOpenCycleFinished() const { return _isAppOpenCycleFinished; }
    int newFeatureIndex() const { return _newFeatureIndex; }
    QVariant bannerCard() const { return _bannerCard; }
    QVariant inAppEvent() const { return _inAppEvent; }

    // Switches the main screen's page (see the file comment).
    Task<void> changeScreen(int index);
    // For views: a tap on a menu item.
    Q_INVOKABLE void selectPage(int index);
    void changeAppBar(int index);
    Q_INVOKABLE void changeAppOpenCycleFinish();
    void suppressTutorialForDeeplink();
    void refreshInAppEvent();
    void refreshBannerCard();
    // A sync changed them: rebuilt now when the main screen is up, else when
    // it mounts (a change before then is not lost).
    void refreshInAppEventWhenMounted();
    void refreshBannerCardWhenMounted();
    void updateNewFeatureIndex(int index);

    // No interstitial and no store review prompt on screen.
    static bool isAvailable();
    static bool isOnReview() { return _isOnReview; }
    // Opens the store review prompt; it counts as on screen for 5 s.
    static Task<void> reviewApp(std::function<void()> callback = {});
    static bool isAppManagerDisposed() { return _isAppManagerDisposed; }

    // Remote flags; all but the live flag are read at every call.
    bool isArActive() const;
    static bool isLiveKaabaActive();
    bool isLiveKaabaActiveProp() const { return isLiveKaabaActive(); }
    bool isDynamicObEnabled() const;
    bool isReviewModeActive() const;
    bool isRatingEnabled() const;
    bool isArSeccadeCustomizeActive() const;

    // Ad orchestration, forwarded.
    void loadInterstitialAd(const QString& key);
    void ensureInterstitialPreloaded(const QString& key);
    void showInterstitialIfReady(const QString& key);
    void refreshStaleInterstitials();
    void showAppOpenAd(std::function<void()> onComplete);
    void createBannerAd();
    static void resumeBanner(const QString& reason);

    // The page-view event of a page (and the first-time compass mark).
    void _sendPageView(int index);

    void dispose();
    void notifyListeners() { emit changed(); }

signals:
    void changed();

private:
    explicit AppManager(QObject* parent = nullptr);
    void _pauseLive(bool mute);

    Collaborators _c;
    int _currentIndex = 0;
    bool _isHomeMounted = false;
    bool _showTutorial = true;
    bool _vibrationOn = true;
    bool _isAppOpenCycleFinished = false;
    QVariant _bannerCard;
    QVariant _inAppEvent;
    bool _bannerCardRefreshPending = false;
    bool _inAppEventRefreshPending = false;
    int _newFeatureIndex = 2;

    static bool _isOnReview;
    static bool _isAppManagerDisposed;
    static std::optional<bool> _isLiveKaabaActive;
};

} // namespace zenvoro
