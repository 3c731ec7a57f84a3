#pragma once
// The two home-screen quick actions (feedback mail, rating): registers them
// with titles in the app's language, and carries out a launch through one of
// them once the main screen's start-up chain has run (checked every 2 s, up to
// 9 times). A launch marks the run so that no app-open ad interrupts it.
#include "lib/platform/quick_actions_platform.h"
#include "runtime/clock.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QObject>
#include <functional>
#include <memory>

namespace zenvoro {

// What a rating asked through the rate flow came to.
enum class RateOutcome { sheetRequested, storeOpened, nothing };

// What the quick actions lead to; the app root installs the real ones.
class QuickActionTargets {
public:
    virtual ~QuickActionTargets() = default;
    // The start-up chain of the main screen has run.
    virtual bool isAppOpenCycleFinished() = 0;
    // The feedback mail (the settings page's feedback row).
    virtual void openFeedbackMail() = 0;
    // The settings page's rate flow.
    virtual Task<RateOutcome> rateApp() = 0;
    // The product's store listing.
    virtual void launchStore() = 0;
};

class QuickActionsHelper : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCheckEveryMs = 2000;
    static constexpr int kChecks = 9;
    static constexpr const char* feedbackType = "quickactions_feedback";
    static constexpr const char* rateType = "quickactions_rate";

    static QuickActionsHelper& instance();
    static void resetForTests();

    void setTargets(std::shared_ptr<QuickActionTargets> targets) { _targets = std::move(targets); }

    // Registers the two items with their titles in the current language.
    void setQuickActionsShortCuts();
    // Installs the launch handler (the splash, before its first frame).
    void initializeQuickActions();
    // A launch through an item of this type.
    void handle(const QString& type);

    static bool isLaunchedFromQuickAction() { return instance()._launched; }
    bool quickActionHandled() const { return _handled; }

private:
    QuickActionsHelper() = default;
    void _check(const QString& type, int left);
    Task<void> _rate();

    std::shared_ptr<QuickActionTargets> _targets;
    Subscription _launches;
    bool _listening = false;
    bool _launched = false;
    bool _handled = false;
    Timer _timer;
};

} // namespace zenvoro
