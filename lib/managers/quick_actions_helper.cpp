/*
 * Offers two app shortcuts and carries out the launched one once the app has finished starting. A
 * launch reaches handle(), which starts _check(), a timer step that repeats until _targets reports
 * the open cycle finished or the tries run out. It then opens the feedback mail or runs _rate().
 * Missing _targets merely count as not ready, so they may be set after the launch arrives.
 */
#include "lib/managers/quick_actions_helper.h"
#include "lib/generated/translations.h"
#include "lib/managers/analytics_manager.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[QuickActions] ");

std::unique_ptr<QuickActionsHelper>& holder()
{
    static std::unique_ptr<QuickActionsHelper> p;
    return p;
}
} // namespace

QuickActionsHelper& QuickActionsHelper::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new QuickActionsHelper);
    return *p;
}

void QuickActionsHelper::resetForTests() { holder().reset(); }

// Titles are translated at the time of the call, so a language change needs another call to show.
void QuickActionsHelper::setQuickActionsShortCuts()
{
    auto* qa = platform<QuickActionsPlatform>();
    if (!qa)
        return;
    qa->setShortcutItems({{QString::fromLatin1(feedbackType), zenvoro::tr(QStringLiteral("quickActionTitle1")), QStringLiteral("right")},
                          {QString::fromLatin1(rateType), zenvoro::tr(QStringLiteral("quickActionTitle2")), QStringLiteral("right")}});
}

void QuickActionsHelper::initializeQuickActions()
{
    if (_listening)
        return;
    auto* qa = platform<QuickActionsPlatform>();
    if (!qa)
        return;
    _listening = true;
    QPointer<QuickActionsHelper> self(this);
    _launches = qa->launches().listen([self](const QString& type) {
        if (self)
            self->handle(type);
    });
}

void QuickActionsHelper::handle(const QString& type)
{
    if (type != QLatin1String(feedbackType) && type != QLatin1String(rateType))
        return;
    _launched = true;
    // Cleared so that a second launch in the same run is acted on as well.
    _handled = false;
    _check(type, kChecks);
}

// Waits before each look: with left at 2 it looks after one interval and after two, then the call
// with 0 logs the drop.
void QuickActionsHelper::_check(const QString& type, int left)
{
    if (left <= 0) {
        log::d(kTag + type + QStringLiteral(" dropped: the app did not finish starting"));
        return;
    }
    QPointer<QuickActionsHelper> self(this);
    _timer.start(kCheckEveryMs, [self, type, left] {
        if (!self || self->_handled)
            return;
        if (!self->_targets || !self->_targets->isAppOpenCycleFinished()) {
            self->_check(type, left - 1);
            return;
        }
        // Set before acting, so any other pending step stops at the guard above.
        self->_handled = true;
        if (type == QLatin1String(feedbackType)) {
            detach(AnalyticsManager::sendAnalyticsEvent(QString::fromLatin1(feedbackType)), kTag);
            self->_targets->openFeedbackMail();
        } else {
            detach(self->_rate(), kTag + QStringLiteral("rate"));
        }
    });
}

Task<void> QuickActionsHelper::_rate()
{
    co_await bindTo(this);
    // This copy keeps the targets alive across the co_await, even if _targets is replaced
    // meanwhile.
    const std::shared_ptr<QuickActionTargets> targets = _targets;
    // The starting value also covers a throw: a failed rate flow ends in launchStore().
    RateOutcome outcome = RateOutcome::nothing;
    try {
        outcome = co_await targets->rateApp();
    } catch (...) {
        log::d(kTag + QStringLiteral("rate flow failed: ") + describeException(std::current_exception()));
    }
    detach(AnalyticsManager::sendAnalyticsEvent(QString::fromLatin1(rateType)), kTag);
    // The rate flow opens the store itself when the review sheet is not
    // available; the listing opens here only when nothing was opened at all.
    if (outcome == RateOutcome::nothing)
        targets->launchStore();
}

} // namespace zenvoro
