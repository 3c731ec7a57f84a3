/*
 * Runs the load cycle of one ad slot as a small state machine driven by demands, attempt results
 * and three timers. request, resume and the retry timer lead to _sendAttempt, which records the
 * attempt, arms the watchdog and calls the requester. A load then fills _readyAd, while a failure
 * or a watchdog timeout goes through _afterFailure to a delayed retry or to _giveUp. _pending
 * remembers a demand that could not be sent, for resume to pick up later. The registry at the end
 * owns the registered slots and wakes them together.
 */
#include "lib/managers/ad_load_slot.h"

#include "runtime/log.h"

namespace zenvoro {

namespace {
constexpr qint64 kMinExplicitSpacingMs = 3000;
constexpr qint64 kOneDayMs = 24LL * 3600 * 1000;

// Monotonic time, so that a changed device clock cannot age an ad or stretch a cool-down.
qint64 nowMs() { return Clock::instance().monotonicMs(); }
} // namespace

// --- AdLoadAttempt ---------------------------------------------------------

void AdLoadAttempt::loaded(const LoadedAd& ad)
{
    // Read before the flag is set: a second load, or a load after a reported failure, must reach
    // the slot as already settled so that its ad is disposed.
    const bool wasSettled = _settled;
    _settled = true;
    if (_slot)
        _slot->_onLoaded(this, ad, wasSettled);
}

void AdLoadAttempt::failed(const PlatformError&)
{
    if (_settled)
        return;
    // A failure of an attempt the slot no longer waits for (after its
    // watchdog) is ignored; the attempt stays open for a late load.
    if (_slot && _slot->_inFlight.get() != this)
        return;
    _settled = true;
    if (_slot)
        _slot->_onFailed(this);
}

void AdLoadAttempt::finished()
{
    if (_settled)
        return;
    _settled = true;
    if (_slot)
        _slot->_onFinished(this);
}

// --- AdLoadSlot --------------------------------------------------------------

AdLoadSlot::AdLoadSlot(AdLoadSlotConfig config, QObject* parent) : QObject(parent), _config(std::move(config)) {}

AdLoadSlot::~AdLoadSlot()
{
    if (_readyAd)
        _dispose(*_readyAd);
}

// While this is off, ads do not go stale, cool-downs are not applied and the live screen is the
// one block that counts.
bool AdLoadSlot::_enhanced() const { return _config.enhancedEnabled && _config.enhancedEnabled(); }

bool AdLoadSlot::isCoolingDown() const { return _enhanced() && _cooldownUntil && nowMs() < *_cooldownUntil; }

bool AdLoadSlot::_isStale() const
{
    return _enhanced() && _config.maxAgeMs && _loadedAt && nowMs() - *_loadedAt >= *_config.maxAgeMs;
}

qint64 AdLoadSlot::_sinceLastSendMs() const { return _lastSendAt ? nowMs() - *_lastSendAt : kOneDayMs; }

std::optional<AdLoadBlock> AdLoadSlot::_blockFor(bool bypassLive) const
{
    std::optional<AdLoadBlock> block = _config.blockReason ? _config.blockReason() : std::nullopt;
    if (block == AdLoadBlock::liveScreen && bypassLive)
        return std::nullopt;
    if (!_enhanced() && block && *block != AdLoadBlock::liveScreen)
        return std::nullopt;
    return block;
}

void AdLoadSlot::_dispose(const LoadedAd& ad)
{
    if (_config.disposer)
        _config.disposer(ad);
}

void AdLoadSlot::_log(const QString& line) const
{
    if (_config.log)
        _config.log(QStringLiteral("[%1] %2").arg(_config.name, line));
}

bool AdLoadSlot::_disposeIfStale()
{
    if (!_readyAd || !_isStale())
        return false;
    // The slot is emptied before the disposer runs, so a disposer that calls back into the slot
    // cannot find the dying ad.
    const LoadedAd ad = *_readyAd;
    _readyAd.reset();
    _loadedAt.reset();
    _dispose(ad);
    return true;
}

AdLoadOutcome AdLoadSlot::request(bool bypassLive, bool explicitRequest)
{
    const auto block = _blockFor(bypassLive);
    _disposeIfStale();
    if (_readyAd)
        return AdLoadOutcome::alreadyReady;
    if (!isBusy()) {
        if (block) {
            if (!_config.parkWhenBlocked)
                return AdLoadOutcome::dropped;
            _pending = true;
            if (bypassLive)
                _pendingBypassLive = true;
            return AdLoadOutcome::parked;
        }
        if (isCoolingDown()) {
            // A cool-down holds back automatic demands, which wait for its end; an explicit one
            // ends it at once.
            if (!explicitRequest) {
                _pending = true;
                if (bypassLive)
                    _pendingBypassLive = true;
                _scheduleCooldownFlush();
                return AdLoadOutcome::coolingDown;
            }
            _cooldownUntil.reset();
            _cooldownTimer.cancel();
        }
        _pending = false;
        _pendingBypassLive = false;
        _sendAttempt();
        return AdLoadOutcome::sent;
    }
    if (bypassLive)
        _pendingBypassLive = true;
    // Busy with nothing in flight means a retry is waiting, and an explicit demand may cut that
    // wait short. With a send at 0 s, a failure at 1 s and a retry due at 6 s, a demand at 2 s
    // merges while one at 3 s sends. _retryCount is kept, so the delay list goes on from where it
    // was.
    if (!_inFlight && explicitRequest && !block && _sinceLastSendMs() >= kMinExplicitSpacingMs) {
        _retryTimer.cancel();
        _pendingBypassLive = false;
        _sendAttempt();
        return AdLoadOutcome::sent;
    }
    return AdLoadOutcome::merged;
}

std::optional<LoadedAd> AdLoadSlot::peek(bool bypassLive)
{
    if (_readyAd && _isStale()) {
        _disposeIfStale();
        request(bypassLive, false);
        return std::nullopt;
    }
    return _readyAd;
}

std::optional<LoadedAd> AdLoadSlot::take()
{
    auto ad = peek(false);
    if (ad) {
        // Cleared without disposing: the ad now belongs to the caller.
        _readyAd.reset();
        _loadedAt.reset();
    }
    return ad;
}

void AdLoadSlot::resume(bool bypassLive, const QString& reason)
{
    if (!_pending)
        return;
    if (bypassLive)
        _pendingBypassLive = true;
    if (_blockFor(_pendingBypassLive))
        return;
    _disposeIfStale();
    if (!_readyAd && !isBusy()) {
        if (isCoolingDown()) {
            _scheduleCooldownFlush();
            return;
        }
        _pending = false;
        _pendingBypassLive = false;
        _log(QStringLiteral("resume (%1): sending").arg(reason));
        _sendAttempt();
        return;
    }
    _pending = false;
}

void AdLoadSlot::_sendAttempt()
{
    _lastSendAt = nowMs();
    auto attempt = std::make_shared<AdLoadAttempt>(this, _retryCount);
    // Set before the requester runs, because it may answer within the call and failed ignores an
    // attempt that is not in flight. The local pointer keeps the attempt alive if that answer
    // clears _inFlight.
    _inFlight = attempt;
    AdLoadAttempt* raw = attempt.get();
    _watchdogTimer.start(_config.watchdogTimeoutMs, [this, raw] { _handleWatchdog(raw); });
    try {
        if (!_config.requester)
            throw std::runtime_error("no requester");
        _config.requester(attempt);
    } catch (const std::exception& e) {
        attempt->failed(PlatformError{-1, QString::fromUtf8(e.what())});
    } catch (...) {
        attempt->failed(PlatformError{-1, QStringLiteral("requester failed")});
    }
}

void AdLoadSlot::_closeInFlight()
{
    _inFlight.reset();
    _watchdogTimer.cancel();
}

void AdLoadSlot::_onFailed(AdLoadAttempt* attempt)
{
    if (_inFlight.get() != attempt)
        return;
    _closeInFlight();
    _afterFailure();
}

void AdLoadSlot::_onLoaded(AdLoadAttempt* attempt, const LoadedAd& ad, bool wasSettled)
{
    if (wasSettled) {
        _dispose(ad);
        return;
    }
    // A late load can come from an attempt the watchdog abandoned while a newer one is out. The
    // newer one stays in flight, and its ad later replaces this one, which is disposed if it was
    // not taken.
    if (_inFlight.get() == attempt)
        _closeInFlight();
    _retryTimer.cancel();
    _cooldownTimer.cancel();
    _retryCount = 0;
    _cooldownUntil.reset();
    _pending = false;
    _pendingBypassLive = false;
    if (_readyAd)
        _dispose(*_readyAd);
    _readyAd = ad;
    _loadedAt = nowMs();
}

void AdLoadSlot::_onFinished(AdLoadAttempt* attempt)
{
    if (_inFlight.get() == attempt)
        _closeInFlight();
    _retryTimer.cancel();
    _retryCount = 0;
    _cooldownUntil.reset();
    // _pending is left alone here, unlike after a load: the slot received no ad, so a parked
    // demand can still be resumed.
    _pendingBypassLive = false;
}

void AdLoadSlot::_handleWatchdog(AdLoadAttempt* attempt)
{
    if (_inFlight.get() != attempt)
        return;
    // The attempt stays unsettled and alive with its requester: a late load is
    // still taken, a late failure is ignored.
    auto keep = _inFlight; // the handler may drop the last reference
    _inFlight.reset();
    _log(QStringLiteral("watchdog fired"));
    // The next step is decided before the abandoned handler runs, and the exchange makes that
    // handler run once.
    _afterFailure();
    if (auto handler = std::exchange(keep->_onAbandoned, nullptr))
        handler();
}

void AdLoadSlot::_afterFailure()
{
    if (_readyAd && !_isStale()) {
        _retryCount = 0;
        _pendingBypassLive = false;
        return;
    }
    const bool allowed = !_config.retryAllowed || _config.retryAllowed();
    // With delays of 3, 5, 15 and 45 s, the first failure waits 3 s and the fourth 45 s; a fifth
    // gives up. An empty list gives up at the first failure.
    if (_retryCount < int(_config.retryDelaysMs.size()) && allowed) {
        const qint64 delay = _config.retryDelaysMs[size_t(_retryCount)];
        ++_retryCount;
        _retryTimer.start(delay, [this] { _handleRetryTimer(); });
        return;
    }
    _giveUp();
}

// Also drops the parked demand, so a later resume sends nothing until a new demand comes in.
void AdLoadSlot::_giveUp()
{
    _retryCount = 0;
    _pending = false;
    _pendingBypassLive = false;
    const qint64 cooldown = _config.cooldownProviderMs ? _config.cooldownProviderMs() : 0;
    if (cooldown > 0)
        _cooldownUntil = nowMs() + cooldown;
    else
        _cooldownUntil.reset();
}

void AdLoadSlot::_handleRetryTimer()
{
    // An active retry timer makes the slot busy, and resume would then discard the demand parked
    // below instead of sending it.
    _retryTimer.cancel();
    if (_config.retryBypassesLiveBlock)
        _pendingBypassLive = true;
    const auto block = _blockFor(_pendingBypassLive);
    _disposeIfStale();
    if (_readyAd || _inFlight) {
        _retryCount = 0;
        _pendingBypassLive = false;
        return;
    }
    if (!block) {
        _pendingBypassLive = false;
        _sendAttempt();
        return;
    }
    if (_config.parkWhenBlocked) {
        // _retryCount and the bypass are kept, so the resumed send continues the same chain of
        // delays.
        _pending = true;
        return;
    }
    _giveUp();
}

void AdLoadSlot::_scheduleCooldownFlush()
{
    if (!_cooldownUntil || _cooldownTimer.isActive())
        return;
    const qint64 wait = std::max<qint64>(0, *_cooldownUntil - nowMs());
    _cooldownTimer.start(wait, [this] {
        _cooldownTimer.cancel();
        resume(false, QStringLiteral("cooldown_end"));
    });
}

// --- AdLoadSlots -------------------------------------------------------------

namespace {
struct Registry {
    std::vector<std::unique_ptr<AdLoadSlot>> entries;
    std::vector<std::function<void(const QString&)>> hooks;
};
// Process-wide and never destroyed (entries live for the process).
Registry& registry()
{
    static auto* r = new Registry;
    return *r;
}
} // namespace

AdLoadSlot* AdLoadSlots::registerSlot(std::unique_ptr<AdLoadSlot> slot)
{
    AdLoadSlot* raw = slot.get();
    if (raw)
        registry().entries.push_back(std::move(slot));
    return raw;
}

void AdLoadSlots::resumeAll(const QString& reason)
{
    // Guarded pointers, since a resumed slot's requester could clear the registry during the loop.
    std::vector<QPointer<AdLoadSlot>> entries;
    for (const auto& s : registry().entries)
        entries.emplace_back(s.get());
    const auto hooks = registry().hooks;
    for (const auto& s : entries)
        if (s)
            s->resume(false, reason);
    for (const auto& h : hooks) {
        try {
            h(reason);
        } catch (const std::exception& e) {
            log::d(QStringLiteral("[AdLoadSlots] resume hook failed: %1").arg(QString::fromUtf8(e.what())));
        }
    }
}

void AdLoadSlots::addResumeHook(std::function<void(const QString&)> hook)
{
    if (hook)
        registry().hooks.push_back(std::move(hook));
}

int AdLoadSlots::slotCount() { return int(registry().entries.size()); }

void AdLoadSlots::resetForTests()
{
    // Destroys the slots, which dispose their ready ads; pointers from registerSlot are invalid
    // afterwards.
    registry().entries.clear();
    registry().hooks.clear();
}

} // namespace zenvoro
