#pragma once
// The splash's decisions: the version gate first, then a first-time user into
// onboarding (the locate-me page) and a returning user, after giving a banner
// ad up to 4 s to load, to the location rationale page (permission missing)
// or to the main screen. The splash page only shows `showIcon` / `isLoading`
// and hands its page object to pageShown().
//
// Two guards the flow adds: the wait for a fix before the main screen is
// bounded (kFixWaitMs), and a flow that finds the main screen already on the
// route stack (mounted or just pushed by another flow) returns to it instead
// of pushing a second one.
#include "lib/managers/force_update_manager.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace zenvoro {

// The version gate as the splash uses it.
class UpdateGate {
public:
    virtual ~UpdateGate() = default;
    virtual Task<UpdateGateDecision> evaluate() = 0;
    // Shows the gate page over the splash and answers its result when it is
    // closed (nothing when it closed without one).
    virtual Task<std::optional<UpdateGateResult>> showGate(const UpdateGateDecision& decision) = 0;
};

// The ads the splash asks for.
class SplashAds {
public:
    virtual ~SplashAds() = default;
    virtual void loadInterstitialAd(const QString& key) = 0;
    virtual void createBannerAd() = 0;
    // A banner has loaded (read at each notification of AppManager and of
    // the notifier).
    virtual bool hasLoadedBanner() = 0;
    // The object whose changed() tells the banner's state moved (may be null).
    virtual QObject* notifier() = 0;
};

// The location state the splash reads.
class SplashLocation {
public:
    virtual ~SplashLocation() = default;
    virtual bool permissionGranted() = 0;
    virtual Task<bool> checkPermission() = 0;
    // A one-shot fix (the manager keeps its cached position when it fails).
    virtual Task<void> getLocation() = 0;
};

// The home-screen quick actions: the splash installs their handler as it
// appears (so a launch from one is handled); a language change re-labels them.
class QuickActionsSetup {
public:
    virtual ~QuickActionsSetup() = default;
    virtual void initializeQuickActions() = 0;
    virtual void setQuickActionsShortCuts() = 0;
};

class SplashManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool showIcon READ showIcon NOTIFY changed)

public:
    static constexpr qint64 kFirstOpenInterstitialDelayMs = 100;
    static constexpr qint64 kFirstOpenWaitMs = 500;
    static constexpr qint64 kBannerWaitMs = 4000;
    static constexpr qint64 kFixWaitMs = 5000;

    struct Collaborators {
        UpdateGate* updateGate = nullptr;
        SplashAds* ads = nullptr;
        SplashLocation* location = nullptr;
        QuickActionsSetup* quickActions = nullptr;
        QStringList missing() const;
    };

    explicit SplashManager(QObject* parent = nullptr);
    static SplashManager* current();

    void setCollaborators(const Collaborators& c) { _c = c; }

    bool isLoading() const { return _isLoading; }
    bool showIcon() const { return _showIcon; }

    // The splash page appeared: quick actions, "screen_view_splash", and the
    // flow after the page's first frame.
    Q_INVOKABLE void pageShown(QObject* page);
    // The whole flow (once per splash page).
    Task<void> init();
    Task<void> afterSplash();
    Task<void> goHomePage();
    void setLoadingState();

signals:
    void changed();

private slots:
    void _bannerStateChanged();

private:
    Task<std::optional<UpdateGateResult>> _showUpdateGate(const UpdateGateDecision& decision);
    Task<void> _awaitSoftGate();
    Task<void> _startNormalFlow();
    Task<void> _waitForBannerOrTimeout();
    Task<void> _navigateForIosPermissionOrHome();
    void _navigateLocateMePage();

    Collaborators _c;
    bool _isLoading = false;
    bool _showIcon = true;
    std::optional<Task<std::optional<UpdateGateResult>>> _softGateFuture;
    std::function<void()> _onBannerState;
};

} // namespace zenvoro
