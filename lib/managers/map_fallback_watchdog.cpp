/*
 * Moves the satellite map to the normal one when the network stays offline for kOfflineMs or when
 * reachability probes fail twice in a row. start subscribes to connectivity changes and judges the
 * current state at once, while onCameraIdle runs a probe when the camera comes to rest. Both
 * routes end in _downgrade, which acts at most once because _fallenBack is not cleared again, not
 * even by dispose.
 */
#include "lib/managers/map_fallback_watchdog.h"
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/map_manager_abstract.h"
#include "lib/managers/ob_analytics.h"
#include "lib/platform/host_lookup_platform.h"

namespace zenvoro {

namespace {
QPointer<MapFallbackWatchdog> g_live;
}

MapFallbackWatchdog::MapFallbackWatchdog(ConnectivityManager* connectivity, MapManager* map, HostLookupPlatform* lookup,
                                         QObject* parent)
    : QObject(parent), _connectivity(connectivity), _map(map), _lookup(lookup)
{
}

MapFallbackWatchdog::~MapFallbackWatchdog() { dispose(); }

MapFallbackWatchdog* MapFallbackWatchdog::liveInstance() { return g_live.data(); }

bool MapFallbackWatchdog::_satellite() const { return _map && _map->displayMode() == MapDisplayMode::satellite; }

void MapFallbackWatchdog::start()
{
    if (_started)
        return;
    _started = true;
    _disposed = false;
    g_live = this;
    if (_connectivity)
        _connection = connect(_connectivity, &ConnectivityManager::changed, this, [this] { _onConnectivity(); });
    _onConnectivity();
}

void MapFallbackWatchdog::_onConnectivity()
{
    if (_fallenBack || !_satellite() || !_connectivity)
        return;
    if (_connectivity->isOnline()) {
        _offlineTimer.cancel();
        return;
    }
    // Repeated offline signals do not restart the wait, so it counts from the first one.
    if (_offlineTimer.isActive())
        return;
    _offlineTimer.start(kOfflineMs, [this] {
        if (_connectivity && !_connectivity->isOnline())
            _downgrade(QStringLiteral("offline"));
    });
}

Task<void> MapFallbackWatchdog::onCameraIdle()
{
    co_await bindTo(this);
    if (_fallenBack || _probing || !_satellite() || !_connectivity || !_connectivity->isOnline() || !_lookup)
        co_return;
    if (_probeClock.isRunning() && _probeClock.elapsedMs() < kProbeSpacingMs)
        co_return;
    // The spacing counts from the start of a probe, so a failed one is not repeated sooner than
    // kProbeSpacingMs.
    _probeClock.reset();
    _probeClock.start();
    _probing = true;
    const Task<bool> probe = _lookup->lookupHost(QString::fromLatin1(kProbeHost), kProbeTimeoutMs);
    bool ok = false;
    try {
        const Task<bool> guarded = timeout(probe, kProbeTimeoutMs);
        ok = co_await guarded;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        ok = false;
    }
    _probing = false;
    if (ok) {
        _probeFailures = 0;
        co_return;
    }
    // A success sets the count back to 0, so failure, success, failure leaves it at 1.
    if (++_probeFailures > 1)
        _downgrade(QStringLiteral("weak_net"));
}

void MapFallbackWatchdog::_downgrade(const QString& reason)
{
    // A reason that arrives on the normal map returns here and does not use up the one fallback.
    if (_disposed || _fallenBack || !_satellite())
        return;
    _fallenBack = true;
    _offlineTimer.cancel();
    ObAnalytics::fallbackTriggered(reason);
    if (_map)
        _map->seedMapDisplayMode(MapDisplayMode::normal);
}

void MapFallbackWatchdog::dispose()
{
    _disposed = true;
    if (_connection)
        disconnect(_connection);
    _offlineTimer.cancel();
    _probeClock.stop();
    _started = false;
    // Disposing an older watchdog must not unregister a newer one that has taken the slot.
    if (g_live == this)
        g_live = nullptr;
}

} // namespace zenvoro
