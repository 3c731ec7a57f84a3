/*
 * Replaces the app's collaborators in a test: the test sets fields to script the answers, runs the
 * code under test, then reads back the lines that note() collected. Simple queries leave no line,
 * so the record stays a list of effects. Pointing several fakes at one shared list shows the order
 * of calls across them, which their separate lists can't. Tasks come back already finished unless
 * the test sets up a wait, and stream controllers or kept callbacks let the test choose when an
 * event arrives.
 */
#pragma once
// Fakes of the collaborator interfaces (lib/collaborators/). Each records its
// calls as short lines in `calls` (and in a shared log when one is given) and
// answers from public fields.
#include "lib/collaborators/ad_slots.h"
#include "lib/collaborators/app_state_source.h"
#include "lib/collaborators/compass_feed.h"
#include "lib/collaborators/current_page.h"
#include "lib/collaborators/deep_links.h"
#include "lib/collaborators/dial_designs.h"
#include "lib/collaborators/engagement_content.h"
#include "lib/collaborators/found_state.h"
#include "lib/collaborators/full_screen_ad_state.h"
#include "lib/collaborators/live_video_control.h"
#include "lib/collaborators/location_access.h"
#include "lib/collaborators/location_permission_helper.h"
#include "lib/collaborators/magnetometer_control.h"
#include "lib/collaborators/map_control.h"
#include "lib/collaborators/navigator.h"
#include "lib/collaborators/notification_permission.h"
#include "lib/collaborators/quick_actions.h"
#include "lib/collaborators/remote_value_listener.h"
#include "lib/collaborators/remote_values.h"
#include "lib/collaborators/review_flow.h"
#include "lib/collaborators/review_prompt.h"
#include "lib/collaborators/review_triggers.h"
#include "lib/collaborators/screen_orientation.h"
#include "lib/collaborators/start_experience.h"
#include "lib/collaborators/translator.h"
#include "lib/collaborators/user_records.h"
#include "lib/collaborators/watch_link.h"
#include "lib/managers/full_screen_ads.h"

#include <QMap>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace zenvoro::testing {

// Base of the fakes: the call record.
struct FakeCalls {
    QStringList calls;
    // Not owned: the list must outlive each fake that points to it. Null keeps the record private
    // to this fake.
    QStringList* shared = nullptr;
    // Writes to both lists, so a fake's own record stays complete even when a shared one is in
    // use.
    void note(const QString& line)
    {
        calls << line;
        if (shared)
            *shared << line;
    }
    // Matches whole lines, not prefixes: after a push of "/home", count("push:/home") is 1 but
    // count("push:") is 0.
    int count(const QString& line) const { return int(calls.count(line)); }
};

// A key that was not set gives an invalid QVariant, which converts to false, 0 or an empty string.
// The QVariant conversions also apply to stored text, so "12" reads as 12 through getInt(). Reads
// are not recorded.
struct FakeRemoteValues : RemoteValues, FakeCalls {
    QVariantMap values;
    bool getBool(const QString& key) override { return values.value(key).toBool(); }
    int getInt(const QString& key) override { return values.value(key).toInt(); }
    QString getString(const QString& key) override { return values.value(key).toString(); }
};

struct FakeRemoteValueListener : RemoteValueListener, FakeCalls {
    void arQiblaChanged() override { note(QStringLiteral("arQiblaChanged")); }
    void refreshBannerCard() override { note(QStringLiteral("refreshBannerCard")); }
    void refreshInAppEvent() override { note(QStringLiteral("refreshInAppEvent")); }
};

// Has no call record; a test moves to another page by writing index.
struct FakeCurrentPage : CurrentPage {
    int index = 0;
    int currentPageIndex() override { return index; }
};

struct FakeNavigator : Navigator, FakeCalls {
    // Checked by nobody in here: the pushes below are recorded even when this is false, so a
    // recorded push shows that the caller went ahead without regard to the context.
    bool context = true;
    bool hasContext() override { return context; }
    void pushRoute(const QString& route) override { note(QStringLiteral("push:") + route); }
    // The prefix differs from pushRoute()'s, so a test can tell a cleared stack from a plain push
    // to the same route.
    void pushRouteClearingStack(const QString& route) override { note(QStringLiteral("clear:") + route); }
};

struct FakeTranslator : Translator {
    QMap<QString, QString> texts;
    // Independent of texts: changing the table does not change the direction, so a right-to-left
    // test sets both.
    bool rtl = false;
    QString translate(const QString& key) override { return texts.value(key); } // empty when missing
    bool isRtl() override { return rtl; }
};

// Pausing and stopping both leave running false, so the flag can't tell them apart; the recorded
// lines can. cancelCheckTimer() leaves the flag as it was.
struct FakeMagnetometer : MagnetometerControl, FakeCalls {
    bool running = false;
    // Stays -1 until the code under test sets a page. setPageIndex() adds no line, so a test
    // checks this field instead.
    int pageIndex = -1;
    void setPageIndex(int index) override { pageIndex = index; }
    bool isRunningUnpaused() override { return running; }
    void startMagnetometer() override
    {
        running = true;
        note(QStringLiteral("startMagnetometer"));
    }
    void pauseMagnetometer() override
    {
        running = false;
        note(QStringLiteral("pauseMagnetometer"));
    }
    void stopMagnetometer() override
    {
        running = false;
        note(QStringLiteral("stopMagnetometer"));
    }
    void cancelCheckTimer() override { note(QStringLiteral("cancelCheckTimer")); }
};

struct FakeLocationAccess : LocationAccess, FakeCalls {
    // The permission, service and accuracy flags change only when the test writes them:
    // requestLocationPermission() records the request but grants nothing.
    bool granted = true;
    bool service = true;
    bool unreliable = false;
    // Empty means that no position is known. updateLocation() does not fill it, so a test that
    // expects a position after an update has to set it.
    std::optional<std::pair<double, double>> fix;
    std::shared_ptr<Completer<void>> permissionWait; // holds checkPermission when set
    Task<void> checkPermission() override
    {
        // Noted before the wait, so the line is there while the check is still held.
        note(QStringLiteral("checkPermission"));
        // The local copy shares ownership of the completer, so it stays alive across the
        // suspension even if the test resets permissionWait meanwhile.
        if (auto w = permissionWait)
            co_await w->task();
    }
    Task<void> requestLocationPermission() override
    {
        note(QStringLiteral("requestLocationPermission"));
        return Task<void>::done();
    }
    Task<void> updateLocation() override
    {
        note(QStringLiteral("updateLocation"));
        return Task<void>::done();
    }
    bool permissionGranted() override { return granted; }
    bool serviceEnabled() override { return service; }
    std::optional<std::pair<double, double>> position() override { return fix; }
    void refreshOnMapEntry() override { note(QStringLiteral("refreshOnMapEntry")); }
    void startCompassWatchdog() override { note(QStringLiteral("startCompassWatchdog")); }
    bool isAccuracyUnreliable() override { return unreliable; }
};

// Answers a check and a request from separate fields, so a test can have the check refuse and the
// request grant. The request does not update checkAnswer: a later check still gives the old answer
// unless the test changes it.
struct FakePermissionHelper : LocationPermissionHelper, FakeCalls {
    LocationPermission checkAnswer = LocationPermission::whileInUse;
    // Must hold a callable function when set, as only the presence of the optional is tested
    // before the call. It takes over the whole answer, including calling onState, and
    // requestAnswer is then ignored. It is also the one way to see userGesture, which the recorded
    // line leaves out.
    std::optional<std::function<Task<bool>(bool, Callback)>> request; // replaces the default answer
    LocationPermission requestAnswer = LocationPermission::whileInUse;
    Task<bool> checkLocationPermission(Callback onState) override
    {
        note(QStringLiteral("checkLocationPermission"));
        const bool g = isLocationPermissionGranted(checkAnswer);
        // Runs before the task is handed back, so the caller's state callback has finished by the
        // time the caller can await the result. It is called without a null check and must not be
        // empty.
        onState(checkAnswer, g);
        return Task<bool>::fromValue(g);
    }
    Task<bool> requestLocationPermission(bool userGesture, Callback onState) override
    {
        note(QStringLiteral("requestLocationPermission"));
        if (request)
            return (*request)(userGesture, std::move(onState));
        const bool g = isLocationPermissionGranted(requestAnswer);
        onState(requestAnswer, g);
        return Task<bool>::fromValue(g);
    }
};

struct FakeNotificationPermission : NotificationPermission, FakeCalls {
    // Requesting the permission does not raise this; a test that needs a visible prompt sets it by
    // hand.
    bool promptShowing = false;
    void requestNotificationPermission() override { note(QStringLiteral("requestNotificationPermission")); }
    bool notificationPromptShowing() override { return promptShowing; }
};

struct FakeLiveVideo : LiveVideoControl, FakeCalls {
    // Empty means no duration at all, which differs from a map without entries.
    std::optional<QVariantMap> duration;
    int position = 0;
    QString streamId;
    std::optional<QVariantMap> liveViewDuration() override { return duration; }
    // The flag is folded into the line, so a test for a muted pause looks for "pauseLive:muted".
    // Neither pausing nor resuming touches position or streamId.
    void pauseLiveVideo(bool mute) override { note(mute ? QStringLiteral("pauseLive:muted") : QStringLiteral("pauseLive:unmuted")); }
    void resumeLiveVideo() override { note(QStringLiteral("resumeLive")); }
    void startLiveViewTracking(const QString& contentType) override { note(QStringLiteral("startLiveViewTracking:") + contentType); }
    int liveStreamPosition() override { return position; }
    QString currentStreamId() override { return streamId; }
};

struct FakeOrientation : ScreenOrientation, FakeCalls {
    void lockPortrait() override { note(QStringLiteral("lockPortrait")); }
};

struct FakeAdSlots : AdSlots, FakeCalls {
    std::optional<qint64> lastClickAtMs;
    void resumeAllAdSlots(const QString& reason) override { note(QStringLiteral("resumeAllAdSlots:") + reason); }
    void resumeBanner(const QString& reason) override { note(QStringLiteral("resumeBanner:") + reason); }
    void createBannerAd() override { note(QStringLiteral("createBannerAd")); }
    // Hands the click time over once and clears it in the same step. With 5000 stored, the first
    // call returns 5000 and the next returns nothing until the test stores another. Taking it adds
    // no line.
    std::optional<qint64> takeLastBannerClickAtMs() override { return std::exchange(lastClickAtMs, std::nullopt); }
};

// Full-screen ads whose shows wait for the test: the last show's callbacks
// are kept.
struct FakeFullScreenAds : FullScreenAds, FakeCalls {
    // The show methods change none of these three flags. A test that wants an ad to count as
    // showing, shown or loading sets the flag itself, apart from running the callbacks.
    bool interstitialShowing = false;
    bool appOpenShown = false;
    bool appOpenLoading = false;
    // One slot serves both the transition and the onboarding interstitial. A second show replaces
    // the first one's callbacks without running them, so a test that needs both has to take the
    // first set out in between.
    AdShowCallbacks pendingShow;
    // Kept apart from pendingShow, so an app open ad and an interstitial can be waiting at the
    // same time.
    std::function<void()> pendingAppOpen;
    void showTransitionInterstitial(const QString& label, AdShowCallbacks callbacks) override
    {
        note(QStringLiteral("showTransitionInterstitial:") + label);
        pendingShow = std::move(callbacks);
    }
    void showOnboardingInterstitial(const QString& label, AdShowCallbacks callbacks) override
    {
        note(QStringLiteral("showOnboardingInterstitial:") + label);
        pendingShow = std::move(callbacks);
    }
    void showAppOpenAd(std::function<void()> onDone) override
    {
        note(QStringLiteral("showAppOpenAd"));
        pendingAppOpen = std::move(onDone);
    }
    void loadInterstitialAd(const QString& label) override { note(QStringLiteral("loadInterstitial:") + label); }
    void ensureInterstitialPreloaded(const QString& label) override { note(QStringLiteral("ensureInterstitial:") + label); }
    void refreshStaleInterstitials() override { note(QStringLiteral("refreshStaleInterstitials")); }
    void resumeInterstitialAdLoad() override { note(QStringLiteral("resumeInterstitialAdLoad")); }
    bool isInterstitialShowing() const override { return interstitialShowing; }
    bool appOpenAdShown() const override { return appOpenShown; }
    bool appOpenLoadingOrAboutToShow() const override { return appOpenLoading; }
};

struct FakeAppState : AppStateSource {
    // The test adds true or false here, and the value goes on to the listeners unchanged.
    StreamController<bool> controller;
    Subscription listenAppState(std::function<void(bool)> onChange) override { return controller.stream().listen(std::move(onChange)); }
};

struct FakeFullScreenAdState : FullScreenAdState {
    bool showing = false;
    bool fullScreenAdShowing() override { return showing; }
};

struct FakeReviewPrompt : ReviewPrompt, FakeCalls {
    bool available = true;
    Task<bool> isReviewAvailable() override
    {
        note(QStringLiteral("isReviewAvailable"));
        return Task<bool>::fromValue(available);
    }
    // Recorded even when available is false, so a test can prove that the caller asked about
    // availability first and then held back.
    Task<void> requestReview() override
    {
        note(QStringLiteral("requestReview"));
        return Task<void>::done();
    }
};

struct FakeReviewFlow : ReviewFlow, FakeCalls {
    bool available = true;
    bool onReview = false;
    Task<void> reviewApp(std::function<void()> onShown) override
    {
        note(QStringLiteral("reviewApp"));
        // The callback runs inside the call, before the task is returned, and only when a review
        // is available. The task completes either way, so onShown is the caller's only sign that
        // something was shown. onReview is not touched.
        if (available && onShown)
            onShown();
        return Task<void>::done();
    }
    bool isOnReview() override { return onReview; }
};

struct FakeReviewTriggers : ReviewTriggers, FakeCalls {
    void onColdStartAppOpen() override { note(QStringLiteral("onColdStartAppOpen")); }
    void onQiblaFound() override { note(QStringLiteral("onQiblaFound")); }
};

struct FakeEngagement : EngagementContent, FakeCalls {
    // Both models start as invalid QVariants, which stand for having no content.
    QVariant bannerCard;
    QVariant inAppEvent;
    bool modalOpen = false;
    QVariant bannerCardModel() override { return bannerCard; }
    QVariant inAppEventModel() override { return inAppEvent; }
    // Leaves modalOpen alone, so the modal counts as open only once the test says so.
    void showInAppEventModal() override { note(QStringLiteral("inAppEventModal")); }
    bool inAppEventModalOpen() override { return modalOpen; }
};

struct FakeQuickActions : QuickActions, FakeCalls {
    bool launched = false;
    void setQuickActions() override { note(QStringLiteral("setQuickActions")); }
    bool isLaunchedFromQuickAction() override { return launched; }
};

struct FakeDeepLinks : DeepLinks, FakeCalls {
    void consumePendingArDeepLink() override { note(QStringLiteral("arDeepLink")); }
};

struct FakeUserRecords : UserRecords, FakeCalls {
    void saveUserInformation() override { note(QStringLiteral("saveUserInformation")); }
};

struct FakeMap : MapControl, FakeCalls {
    bool compassMode = false;
    bool isCompassMode() override { return compassMode; }
    void recenterKeepingZoom() override { note(QStringLiteral("recenterKeepingZoom")); }
    // Numbers are written with QString::arg's default of six significant digits: 12.345678 and 5.5
    // give "animateNorth:12.3457,5.5". Expected lines must use the same rounding.
    void animateCameraNorth(double lat, double lon) override { note(QStringLiteral("animateNorth:%1,%2").arg(lat).arg(lon)); }
    void startFallbackWatchdog() override { note(QStringLiteral("startFallbackWatchdog")); }
    void disposeFallbackWatchdog() override { note(QStringLiteral("disposeFallbackWatchdog")); }
    void seedDisplayMode(const QString& mode) override { note(QStringLiteral("seedDisplayMode:") + mode); }
};

struct FakeStartExperience : StartExperience, FakeCalls {
    // Optional hook that runs after the line is noted, so whatever it records in a shared list
    // comes after "resolveStartExperience".
    std::function<void()> resolve;
    void resolveStartExperience() override
    {
        note(QStringLiteral("resolveStartExperience"));
        if (resolve)
            resolve();
    }
};

struct FakeWatchLink : WatchLink, FakeCalls {
    void sendWatchEvents() override { note(QStringLiteral("sendWatchEvents")); }
};

// A compass whose readings and errors the test sends.
struct FakeCompassFeed : CompassFeed, FakeCalls {
    StreamController<Reading> readings;
    // Starts with a real bearing of 0, so a position is known by default; only an empty value
    // means that there is none.
    std::optional<double> bearing = 0.0;
    double declinationDeg = 0;
    Subscription listen(std::function<void(const Reading&)> onReading, std::function<void(const QString&)> onError) override
    {
        // The feed's interface reports errors as text, so the stream's error is reduced to its
        // message. onError is called unchecked and must be callable if the test sends an error.
        return readings.stream().listen(std::move(onReading), [onError](const StreamError& e) { onError(e.message); });
    }
    // Passes the heading through, so a reading of 90 comes out as exactly 90 and tests need no
    // allowance for smoothing.
    double filterHeading(double h) override { return h; }
    void resetHeadingFilter() override { note(QStringLiteral("resetHeadingFilter")); }
    double declination() override { return declinationDeg; }
    std::optional<double> degreeOfQibla() override { return bearing; }
    StreamController<bool> positionChanges;
    Subscription listenPosition(std::function<void()> onChange) override
    {
        // The bool in the stream is a bare signal. Listeners get no value and read the new state
        // through degreeOfQibla().
        return positionChanges.stream().listen([onChange](bool) { onChange(); });
    }
    // The position moved: the new bearing (absent: no position any more).
    void moveTo(std::optional<double> newBearing)
    {
        // Has to be set before the signal goes out, or a listener that asks for the bearing
        // straight away could read the old one.
        bearing = newBearing;
        positionChanges.add(true);
    }
};

struct FakeFoundState : FoundState, FakeCalls {
    bool state = false;
    bool isFound(bool f, double) override
    {
        // Worked out before state is overwritten, as it needs the previous value. Only the change
        // from not found to found counts: the inputs true, true, false, true return true, false,
        // false, true. The second argument plays no part.
        const bool vibrated = f && !state;
        state = f;
        return vibrated;
    }
    bool found() override { return state; }
};

struct FakeDialDesigns : DialDesigns, FakeCalls {
    int style = 1;
    int compassStyle() override { return style; }
    Task<void> changeCompassUi(int index) override
    {
        // Takes any index without a range check, so compassStyle() then returns it as given: index
        // 3 yields style 3 and the line "changeCompassUi:3".
        style = index;
        note(QStringLiteral("changeCompassUi:%1").arg(index));
        return Task<void>::done();
    }
};

} // namespace zenvoro::testing
