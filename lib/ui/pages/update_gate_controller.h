#pragma once
// The update gate page's state: takes its decision from the route, opens the
// store, lets the user put a soft gate off, and closes itself once with an
// UpdateGateResult (cleared, ctaReturned or postponed). A force gate closes
// only when a return to the foreground finds no gate due any more.
#include "lib/managers/force_update_manager.h"
#include "lib/platform/device_platform.h"
#include "runtime/stream.h"

#include <QObject>
#include <QVariant>
#include <optional>

namespace zenvoro {

class UpdateGateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasDecision READ hasDecision NOTIFY changed)
    Q_PROPERTY(bool force READ isForce NOTIFY changed)
    Q_PROPERTY(bool storeFailed READ storeFailed NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
public:
    explicit UpdateGateController(QObject* parent = nullptr);

    bool hasDecision() const { return _decision.has_value(); }
    bool isForce() const { return _decision && _decision->mode == UpdateGateMode::force; }
    bool storeFailed() const { return _storeFailed; }
    bool finished() const { return _finished; }

    // The decision a route argument carries: an UpdateGateDecision, or the
    // same as a map; nothing for anything else.
    static std::optional<UpdateGateDecision> decisionOf(const QVariant& argument);
    // After the page's first frame, with the route's argument.
    Q_INVOKABLE void start(const QVariant& routeArgument);
    Q_INVOKABLE void updateTapped();
    Q_INVOKABLE void laterTapped() { _dismiss(QStringLiteral("button")); }
    Q_INVOKABLE void closeTapped() { _dismiss(QStringLiteral("button")); }
    // A back gesture or button: puts a soft gate off, ignored on a force gate.
    Q_INVOKABLE void backRequested() { _dismiss(QStringLiteral("back")); }
    // The settings list's test panel: evaluates the gate once, shows nothing.
    Q_INVOKABLE void evaluateOnce();
    // The app's lifecycle (the page listens to the platform's changes).
    void onLifecycle(AppLifecycleState state);

signals:
    void changed();
    // The page closed itself with this UpdateGateResult.
    void closed(int result);

private:
    void _dismiss(const QString& method);
    void _finish(UpdateGateResult result);
    Task<void> _resumeCheck();
    Task<void> _openStore();
    bool _isShown() const;

    std::optional<UpdateGateDecision> _decision;
    bool _finished = false;
    bool _storeFailed = false;
    bool _resumeCheckRunning = false;
    bool _evaluated = false;
    int _routeDepth = 0;
    Subscription _lifecycle;
};

} // namespace zenvoro
