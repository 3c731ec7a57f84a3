#pragma once
// Whether the device is online, what the ad network is told about it, and the
// network band (offline, weak, good) from the one round trip the app measures:
// the remote-value query at start-up.
#include "lib/core/enums/network_band.h"
#include "lib/platform/connectivity_platform.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QObject>
#include <functional>
#include <optional>

namespace zenvoro {

class ConnectivityManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY changed)
    Q_PROPERTY(QString band READ bandName NOTIFY changed)
public:
    static constexpr qint64 kNotifyDelayMs = 1000;

    // platform: nullptr takes the host's connectivity service.
    explicit ConnectivityManager(ConnectivityPlatform* platform = nullptr, QObject* parent = nullptr);
    ~ConnectivityManager() override;

    bool isOnline() const { return _isOnline; }
    NetworkBand band() const;
    QString bandName() const { return networkBandName(band()); }

    // Online: any kind other than none or Bluetooth. An empty list is offline.
    static bool onlineRule(const ConnectivityKinds& kinds);
    // For the ad network: nothing (unknown) for an empty list, else true when
    // any kind is other than none (Bluetooth alone counts as online here).
    static std::optional<bool> adNetworkOnline(const ConnectivityKinds& kinds);

    // The measured round trip of the remote-value query, in whole ms.
    static void reportStartupRtt(qint64 ms);
    static std::optional<qint64> startupRtt();

    // The provided manager (the one the root made), or nullptr.
    static ConnectivityManager* instance();

    // Where the ad network's online state goes (the ads layer installs it).
    using AdNetworkSink = std::function<void(std::optional<bool>)>;
    static void setAdNetworkSink(AdNetworkSink sink);

    void dispose();
    void notifyListeners() { emit changed(); }

    // Tests: forget the round trip and the ad network sink.
    static void resetForTests();

signals:
    void changed();

private:
    Task<void> _readInitialConnectivity();
    void _onChange(const ConnectivityKinds& kinds);

    ConnectivityPlatform* _platform;
    bool _isOnline = false;
    // Change events seen so far; a first read that answers after one is stale.
    int _changesSeen = 0;
    Subscription _subscription;
};

} // namespace zenvoro
