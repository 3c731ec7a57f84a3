#pragma once
// AdLoadSlot owns the loading of one kind of full-screen ad: at most one
// loaded ad kept ready, repeated demands merged into one request, explicit
// requests spaced 3 s apart, failures retried after a list of delays, every
// request guarded by a watchdog, a ready ad dropped when it grows too old, a
// demand parked while loading is blocked and re-run when the block lifts, and
// a cool-down after giving up. The slot does not know the ads SDK: its
// requester sends the load and reports back through an AdLoadAttempt.
//
// AdLoadSlots is the registry of slots and resume hooks; resumeAll re-runs
// every parked demand when something that blocked loading has changed.
#include "lib/platform/ads_platform.h"
#include "runtime/clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zenvoro {

enum class AdLoadOutcome { dropped, alreadyReady, parked, coolingDown, merged, sent };
enum class AdLoadBlock { liveScreen, serviceNotReady, offline };

class AdLoadSlot;

// One request handed to the requester. Settles once.
class AdLoadAttempt {
public:
    AdLoadAttempt(AdLoadSlot* slot, int attempt) : _slot(slot), attempt(attempt) {}
    void loaded(const LoadedAd& ad);
    void failed(const PlatformError& error);
    // A load whose ad the caller keeps itself.
    void finished();
    bool settled() const { return _settled; }
    // Called once when the slot's watchdog gives up waiting for this attempt
    // (the attempt stays open for a late load).
    void setAbandonedHandler(std::function<void()> handler) { _onAbandoned = std::move(handler); }

private:
    friend class AdLoadSlot;
    QPointer<AdLoadSlot> _slot;
    bool _settled = false;
    std::function<void()> _onAbandoned;

public:
    const int attempt;
};

struct AdLoadSlotConfig {
    QString name;
    std::function<void(std::shared_ptr<AdLoadAttempt>)> requester;
    std::function<void(const LoadedAd&)> disposer;
    std::function<std::optional<AdLoadBlock>()> blockReason;
    std::vector<qint64> retryDelaysMs;
    std::optional<qint64> maxAgeMs;
    std::function<qint64()> cooldownProviderMs; // none: no cool-down
    std::function<bool()> retryAllowed;         // none: allowed
    bool parkWhenBlocked = false;
    bool retryBypassesLiveBlock = false;
    qint64 watchdogTimeoutMs = 70000;
    std::function<bool()> enhancedEnabled;
    std::function<void(const QString&)> log;
};

class AdLoadSlot : public QObject {
    Q_OBJECT
public:
    explicit AdLoadSlot(AdLoadSlotConfig config, QObject* parent = nullptr);
    ~AdLoadSlot() override;

    const QString& name() const { return _config.name; }

    AdLoadOutcome request(bool bypassLive = false, bool explicitRequest = false);
    std::optional<LoadedAd> peek(bool bypassLive = false);
    std::optional<LoadedAd> take();
    void resume(bool bypassLive = false, const QString& reason = {});

    bool isBusy() const { return _inFlight || _retryTimer.isActive(); }
    bool isCoolingDown() const;
    bool hasFreshAd() const { return _readyAd && !_isStale(); }
    const std::optional<LoadedAd>& readyAd() const { return _readyAd; }
    bool pending() const { return _pending; }
    int retryCount() const { return _retryCount; }
    bool hasInFlight() const { return _inFlight != nullptr; }

private:
    friend class AdLoadAttempt;
    bool _enhanced() const;
    bool _isStale() const;
    qint64 _sinceLastSendMs() const;
    std::optional<AdLoadBlock> _blockFor(bool bypassLive) const;
    bool _disposeIfStale();
    void _sendAttempt();
    void _closeInFlight();
    void _onFailed(AdLoadAttempt* attempt);
    void _onLoaded(AdLoadAttempt* attempt, const LoadedAd& ad, bool wasSettled);
    void _onFinished(AdLoadAttempt* attempt);
    void _handleWatchdog(AdLoadAttempt* attempt);
    void _afterFailure();
    void _giveUp();
    void _handleRetryTimer();
    void _scheduleCooldownFlush();
    void _dispose(const LoadedAd& ad);
    void _log(const QString& line) const;

    AdLoadSlotConfig _config;
    std::shared_ptr<AdLoadAttempt> _inFlight;
    Timer _watchdogTimer;
    Timer _retryTimer;
    Timer _cooldownTimer;
    int _retryCount = 0;
    std::optional<LoadedAd> _readyAd;
    std::optional<qint64> _loadedAt;      // monotonic ms
    bool _pending = false;
    bool _pendingBypassLive = false;
    std::optional<qint64> _cooldownUntil; // monotonic ms
    std::optional<qint64> _lastSendAt;    // monotonic ms
};

class AdLoadSlots {
public:
    // Appends a slot (kept for the process) and returns it.
    static AdLoadSlot* registerSlot(std::unique_ptr<AdLoadSlot> slot);
    // Resumes every slot with the reason, then calls every resume hook with
    // it, each in registration order (on copies of the lists).
    static void resumeAll(const QString& reason);
    static void addResumeHook(std::function<void(const QString&)> hook);
    static int slotCount();

    // Tests: drops every slot and hook.
    static void resetForTests();
};

} // namespace zenvoro
