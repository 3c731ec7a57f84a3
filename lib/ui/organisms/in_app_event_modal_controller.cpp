/*
 * Runs one open event modal from its first impression until it asks to be closed. The state is
 * computed from the model and the clock, then refreshed by a one-shot timer at the next schedule
 * point and by each return to the foreground. A second timer ticks only during the countdown, to
 * make the view read the remaining time again. Closing happens once: whichever path sets _closing
 * first emits closeRequested, and the other paths then return early.
 */
#include "lib/ui/organisms/in_app_event_modal_controller.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "lib/routing/navigation_service.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[InAppEvent] ");

QString two(qint64 n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }
} // namespace

// _state is computed from _model in the initialiser list, so _model must stay declared before it
// in the class.
InAppEventModalController::InAppEventModalController(InAppEventModel model, bool countImpression, QString source, QObject* parent)
    : QObject(parent), _model(std::move(model)), _source(std::move(source)),
      _state(_model.computeState(Clock::instance().nowUtc()))
{
    if (auto* life = platform<LifecyclePlatform>()) {
        QPointer<InAppEventModalController> self(this);
        _lifecycle = life->changes().listen([self](AppLifecycleState s) {
            if (self && s == AppLifecycleState::Resumed)
                self->recomputeState();
        });
    }
    // The frequency records are kept per namespace, taken from the state at opening. Without
    // countImpression they are left alone, but the analytics event further down is sent either
    // way.
    const QString ns = _model.freqNamespaceFor(_state);
    if (countImpression) {
        detach(CacheHelper::instance().incrementIaeImpression(ns), kTag);
        detach(CacheHelper::instance().setIaeLastShown(ns, Clock::instance().now()), kTag);
    }
    InAppEventManager::_fireAnalytics(_model, _state, QStringLiteral("iae_impression"), _source);
    _startTickerIfNeeded();
    _scheduleTransition();
}

InAppEventModalController::~InAppEventModalController() = default;

QStringList InAppEventModalController::parts(qint64 remainingMs)
{
    // A negative remainder counts as zero and part seconds are dropped. 93,784,000 ms is 93,784 s,
    // which gives 01, 02, 03, 04. Days are not wrapped, so 100 days shows three digits.
    const qint64 s = std::max<qint64>(0, remainingMs) / 1000;
    return {two(s / 86400), two((s / 3600) % 24), two((s / 60) % 60), two(s % 60)};
}

QStringList InAppEventModalController::countdownParts() const
{
    const QDateTime now = Clock::instance().nowUtc();
    const qint64 remaining = _model.liveStart && *_model.liveStart > now ? now.msecsTo(*_model.liveStart) : 0;
    return parts(remaining);
}

std::optional<QDateTime> InAppEventModalController::nextThreshold(const InAppEventModel& m, const QDateTime& nowUtc)
{
    std::optional<QDateTime> next;
    // The points are compared by time, not by their place in this list, and unset ones are
    // skipped. A point equal to now counts as passed.
    for (const auto& t : {m.teaserStart, m.countdownStart, m.liveStart, m.eventEnd})
        if (t && *t > nowUtc && (!next || *t < *next))
            next = t;
    return next;
}

void InAppEventModalController::_startTickerIfNeeded()
{
    // Cancelled first, so that a call after leaving the countdown state stops the ticking.
    _ticker.cancel();
    if (_state != InAppEventState::countdown)
        return;
    QPointer<InAppEventModalController> self(this);
    // A tick carries no count of its own: countdownParts works from the clock each time, so a late
    // tick doesn't make the display drift.
    _ticker.startPeriodic(kTickMs, [self] {
        if (self)
            emit self->changed();
    });
}

void InAppEventModalController::_scheduleTransition()
{
    _transition.cancel();
    const QDateTime now = Clock::instance().nowUtc();
    const auto next = nextThreshold(_model, now);
    if (!next)
        return;
    const qint64 distance = now.msecsTo(*next);
    // Nothing is armed for a point more than 24 hours ahead; one exactly 24 hours away still is.
    if (distance > kTransitionHorizonMs)
        return;
    QPointer<InAppEventModalController> self(this);
    // The slack makes the timer fire just after the point, when the clock is already past it: a
    // start 90 s away arms 91 s. The next search then skips that point and finds the following
    // one.
    _transition.start(distance + kTransitionSlackMs, [self] {
        if (!self)
            return;
        self->recomputeState();
        // Checked again because recomputeState emits signals, and a handler may have deleted or
        // closed this object.
        if (self && !self->_closing)
            self->_scheduleTransition();
    });
}

void InAppEventModalController::recomputeState()
{
    if (_closing)
        return;
    const InAppEventState now = _model.computeState(Clock::instance().nowUtc());
    if (now == InAppEventState::off || now == InAppEventState::ended) {
        // Set before the signal goes out, so a handler that calls back in finds the modal already
        // closing.
        _closing = true;
        _ticker.cancel();
        _transition.cancel();
        emit closeRequested();
        return;
    }
    if (now != _state) {
        _state = now;
        // Sent only on a real change and after _state is assigned, so the event carries the new
        // state.
        InAppEventManager::_fireAnalytics(_model, _state, QStringLiteral("iae_state_change"));
        _startTickerIfNeeded();
    }
    // Emitted even when the state is the same, so the countdown is right at once after a return to
    // the foreground.
    emit changed();
}

void InAppEventModalController::closeTapped()
{
    if (_closing)
        return;
    // Closing records a dismissal only for models marked closePermanent, while the action button
    // records one every time.
    if (_model.closePermanent)
        detach(CacheHelper::instance().setIaeDismissed(_model.freqNamespaceFor(_state)), kTag);
    InAppEventManager::_fireAnalytics(_model, _state, QStringLiteral("iae_dismiss"));
    _closing = true;
    emit closeRequested();
}

void InAppEventModalController::ctaTapped()
{
    if (_closing)
        return;
    // A copy, because the code after closeRequested works from this local and no longer touches
    // the members.
    const InAppEventStateContent content = _content();
    InAppEventManager::_fireAnalytics(_model, _state, QStringLiteral("iae_cta_click"));
    detach(CacheHelper::instance().setIaeDismissed(_model.freqNamespaceFor(_state)), kTag);
    _closing = true;
    emit closeRequested();

    const bool hasNavigator = NavigationService::instance().hasNavigator();
    if (content.ctaType == QLatin1String("open_live")) {
        if (hasNavigator)
            detach(AppManager::instance().changeScreen(AppManager::Live), kTag);
    } else if (content.ctaType == QLatin1String("open_ar")) {
        if (hasNavigator)
            detach(AppManager::instance().changeScreen(AppManager::Ar), kTag);
    } else if (content.ctaType == QLatin1String("shadow_guide")) {
        detach(NavigationService::instance().navigateToPage(QString::fromLatin1(NavigationRoute::istiwaGuide)), kTag);
    } else {
        // Every other action type is treated as a link. An empty target just closes the modal.
        const QUrl url(content.ctaTarget.trimmed(), QUrl::StrictMode);
        if (content.ctaTarget.trimmed().isEmpty())
            return;
        if (!InAppEventManager::isAllowedLink(url)) {
            // Logs the scheme alone, which keeps the full link out of the log.
            log::d(kTag + QStringLiteral("link refused (not https): ") + url.scheme());
            return;
        }
        if (auto* links = platform<LinksPlatform>())
            detach(links->openUrl(url), kTag + QStringLiteral("link"));
    }
}

QObject* InAppEventModalMaker::create(const InAppEventModel& model, bool countImpression, const QString& source,
                                      InAppEventManager& owner)
{
    // The manager is the parent, so Qt deletes the modal with it at the latest.
    auto* modal = new InAppEventModalController(model, countImpression, source, &owner);
    QObject::connect(modal, &InAppEventModalController::closeRequested, &owner, &InAppEventManager::modalClosed);
    return modal;
}

} // namespace zenvoro
