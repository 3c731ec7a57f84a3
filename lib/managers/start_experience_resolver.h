#pragma once
// How the main screen greets the user, chosen once per process from the
// network band, the device tier and two remote flags: the compass page when
// offline, the satellite map when the network is good and the device can
// carry it, the normal map otherwise. A start on the normal map can still be
// upgraded to satellite while the start-up round trip comes in (12 s).
#include "lib/core/enums/device_tier.h"
#include "lib/core/enums/network_band.h"

#include <QString>
#include <functional>
#include <optional>

namespace zenvoro {

class ConnectivityManager;
class DeviceTierManager;

// The map display mode ("satellite" or "normal") for an experience: satellite
// only for the experience "satellite" and only when the user has not stored
// "normal".
class ExperienceDecision {
public:
    static QString resolveMode(const QString& experience, const std::optional<QString>& storedMode);
};

class ExperienceResolver {
public:
    static constexpr qint64 kUpgradeWindowMs = 12000;
    static constexpr int kCompassPageIndex = 1;

    // What the main screen hands over: the provided state objects and where
    // the decision goes (the map's seed, the shell's page, analytics).
    struct Context {
        ConnectivityManager* connectivity = nullptr;
        DeviceTierManager* tier = nullptr;
        std::function<void(const QString& mode)> seedMapDisplayMode;
        std::function<void(int index)> setCurrentIndex; // direct, without page-change handling
        std::function<void(const QString& experience, const QString& tier, const QString& band, const QString& reason)>
            modeSelected;
    };

    // Runs the decision on the first call of the process; later calls do nothing.
    static void resolveOnce(const Context& context);

    // "compass", "satellite" or "normal".
    static QString chooseExperience(NetworkBand band, DeviceTier tier, bool resolved, bool midSatellite);
    // "offline", "capable", "weak_net", "low_tier" or "uncertain".
    static QString _reason(const QString& experience, NetworkBand band, bool resolved);
    // resolveMode with the stored map display mode.
    static QString _resolveMode(const QString& experience);

    static bool resolvedThisRun();
    static bool upgradePending();
    // Tests: a new process.
    static void resetForTests();

private:
    static void _armBandUpgrade(const Context& context, bool midSatellite);
};

} // namespace zenvoro
