#pragma once
// Watches the satellite map: offline for 3 s, or two failed reachability
// probes in a row when the camera comes to rest, switch it to the normal map
// for this run (not stored), once per main-screen start, and report why.
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>

namespace zenvoro {

class ConnectivityManager;
class HostLookupPlatform;
class MapManager;

class MapFallbackWatchdog : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kOfflineMs = 3000;
    static constexpr qint64 kProbeTimeoutMs = 1500;
    static constexpr qint64 kProbeSpacingMs = 10000;
    static constexpr const char* kProbeHost = "dns.google";

    MapFallbackWatchdog(ConnectivityManager* connectivity, MapManager* map, HostLookupPlatform* lookup,
                        QObject* parent = nullptr);
    ~MapFallbackWatchdog() override;

    static MapFallbackWatchdog* liveInstance();

    void start();
    Task<void> onCameraIdle();
    void dispose();

    bool fallenBack() const { return _fallenBack; }
    int probeFailures() const { return _probeFailures; }
    bool offlineTimerActive() const { return _offlineTimer.isActive(); }

private:
    void _onConnectivity();
    void _downgrade(const QString& reason);
    bool _satellite() const;

    QPointer<ConnectivityManager> _connectivity;
    QPointer<MapManager> _map;
    HostLookupPlatform* _lookup;
    Timer _offlineTimer;
    int _probeFailures = 0;
    bool _fallenBack = false;
    bool _probing = false;
    bool _started = false;
    bool _disposed = false;
    Stopwatch _probeClock;
    QMetaObject::Connection _connection;
};

} // namespace zenvoro
