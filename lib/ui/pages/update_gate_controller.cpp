/*
 * Drives one update gate page from its route argument to a single result. start() turns the
 * argument into a decision or finishes at once; after that, store taps, postponing and returns to
 * the foreground work on that stored decision. Ways out go through _finish(), which emits the
 * signals and pops the route. Store and resume work runs as detached tasks, so state is checked
 * again after each wait.
 */
#include "lib/ui/pages/update_gate_controller.h"
#include "lib/platform/host.h"
#include "lib/routing/navigation_service.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

UpdateGateController::UpdateGateController(QObject* parent) : QObject(parent)
{
    if (auto* life = platform<LifecyclePlatform>()) {
        // The guarded pointer turns null when the controller is destroyed, so a late lifecycle
        // event is dropped instead of reaching a dead object.
        QPointer<UpdateGateController> self(this);
        _lifecycle = life->changes().listen([self](AppLifecycleState s) {
            if (self)
                self->onLifecycle(s);
        });
    }
}

std::optional<UpdateGateDecision> UpdateGateController::decisionOf(const QVariant& argument)
{
    if (argument.metaType() == QMetaType::fromType<UpdateGateDecision>())
        return argument.value<UpdateGateDecision>();
    if (argument.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // The same decision as a map (mode "soft"/"force" and the three versions).
    const QVariantMap m = argument.toMap();
    UpdateGateDecision d;
    // A missing or unknown mode yields no decision, which start() treats as cleared; a missing
    // version merely stays an empty string.
    const QString mode = m.value(QStringLiteral("mode")).toString();
    if (mode == QLatin1String("force"))
        d.mode = UpdateGateMode::force;
    else if (mode == QLatin1String("soft"))
        d.mode = UpdateGateMode::soft;
    else if (mode == QLatin1String("none"))
        d.mode = UpdateGateMode::none;
    else
        return std::nullopt;
    d.installedVersion = m.value(QStringLiteral("installedVersion")).toString();
    d.minRequired = m.value(QStringLiteral("minRequired")).toString();
    d.minRecommended = m.value(QStringLiteral("minRecommended")).toString();
    return d;
}

bool UpdateGateController::_isShown() const
{
    if (_routeDepth == 0)
        return true; // not on the navigator (a view test): the page is what is shown
    auto& nav = NavigationService::instance();
    // Depth and name must both match: a gate recorded at depth 2 counts as covered once another
    // page makes the depth 3.
    return nav.depth() == _routeDepth && nav.topRouteName() == QLatin1String(NavigationRoute::updateGate);
}

void UpdateGateController::start(const QVariant& routeArgument)
{
    if (_decision || _finished)
        return;
    auto& nav = NavigationService::instance();
    // If the gate is not on top here, the depth stays 0 and _finish() emits its signals without
    // popping anything.
    if (nav.topRouteName() == QLatin1String(NavigationRoute::updateGate))
        _routeDepth = nav.depth();
    const std::optional<UpdateGateDecision> given = decisionOf(routeArgument);
    if (!given || given->mode == UpdateGateMode::none) {
        _finish(UpdateGateResult::cleared);
        return;
    }
    const UpdateGateDecision decision = *given;
    ForceUpdateManager::instance().onGateShown(decision);
    _decision = decision;
    emit changed();
}

void UpdateGateController::evaluateOnce()
{
    if (_evaluated)
        return;
    // Set before the task starts and never reset, so later calls do nothing, even while the first
    // evaluation runs.
    _evaluated = true;
    detach(ForceUpdateManager::instance().evaluate(), QStringLiteral("[UpdateGate] test panel"));
}

void UpdateGateController::updateTapped()
{
    if (!_decision || _finished)
        return;
    detach(_openStore(), QStringLiteral("[UpdateGate] store"));
}

Task<void> UpdateGateController::_openStore()
{
    co_await bindTo(this);
    const UpdateGateDecision decision = *_decision;
    const bool opened = co_await ForceUpdateManager::instance().openStore(decision);
    // The user may have postponed or left the gate during the wait; a failure is then not shown.
    // Once set, the flag stays set.
    if (!opened && !_finished && _isShown() && !_storeFailed) {
        _storeFailed = true;
        emit changed();
    }
}

void UpdateGateController::_dismiss(const QString& method)
{
    if (!_decision || _finished || _decision->mode != UpdateGateMode::soft)
        return;
    ForceUpdateManager::instance().onPostponed(*_decision, method);
    _finish(UpdateGateResult::postponed);
}

void UpdateGateController::onLifecycle(AppLifecycleState state)
{
    if (state != AppLifecycleState::Resumed || !_decision || _finished || _resumeCheckRunning || !_isShown())
        return;
    detach(_resumeCheck(), QStringLiteral("[UpdateGate] resume"));
}

Task<void> UpdateGateController::_resumeCheck()
{
    co_await bindTo(this);
    _resumeCheckRunning = true;
    const UpdateGateDecision decision = *_decision;
    std::optional<UpdateGateResult> result;
    try {
        result = co_await ForceUpdateManager::instance().onResumedWhileGateOpen(decision);
    } catch (...) {
        log::d(QStringLiteral("[UpdateGate] resume check failed: ") + describeException(std::current_exception()));
    }
    // Reached after a failure too, so the gate stays open and the next resume can check again.
    _resumeCheckRunning = false;
    if (result && _isShown())
        _finish(*result);
}

void UpdateGateController::_finish(UpdateGateResult result)
{
    if (_finished || !_isShown())
        return;
    // Set before the signals, so a slot that calls back into the controller finds it finished and
    // cannot close it twice.
    _finished = true;
    emit changed();
    emit closed(int(result));
    if (_routeDepth > 0)
        NavigationService::instance().pop(QVariant(int(result)));
}

} // namespace zenvoro
