/*
 * Picks the start experience (satellite, normal or compass) from network band and device tier,
 * once per process, and passes it on through the callbacks in the context. When the pick was made
 * online but without a start-up RTT, a one-time listener stays armed for a limited window and may
 * raise the mode to satellite. The globals hold that state: whether the decision was taken, and
 * the function that takes the listener down.
 */
#include "lib/managers/start_experience_resolver.h"
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/device_tier_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

namespace {
bool g_resolvedThisRun = false;
std::function<void()> g_disarmUpgrade;

const QString kSatellite = QStringLiteral("satellite");
const QString kNormal = QStringLiteral("normal");
const QString kCompass = QStringLiteral("compass");

// Safe to call twice: the function is moved out and the global cleared before it runs, so a nested
// call finds nothing. The explicit nullptr is needed because a moved-from std::function has an
// unspecified state.
void disarm()
{
    if (auto d = std::move(g_disarmUpgrade)) {
        g_disarmUpgrade = nullptr;
        d();
    }
}
} // namespace

// A stored "normal" wins over a satellite experience; no stored mode, or another value, lets
// satellite through. The compass experience maps to the normal map mode.
QString ExperienceDecision::resolveMode(const QString& experience, const std::optional<QString>& storedMode)
{
    if (experience == kSatellite && storedMode != std::optional<QString>(kNormal))
        return kSatellite;
    return kNormal;
}

// Satellite needs a good band and a resolved tier that is high, or mid with the flag on. Good,
// resolved and mid gives satellite with the flag and normal without it; an unresolved tier gives
// normal even when it reads high.
QString ExperienceResolver::chooseExperience(NetworkBand band, DeviceTier tier, bool resolved, bool midSatellite)
{
    if (band == NetworkBand::offline)
        return kCompass;
    if (band == NetworkBand::good && resolved) {
        if (tier == DeviceTier::high || (tier == DeviceTier::mid && midSatellite))
            return kSatellite;
        return kNormal;
    }
    return kNormal;
}

// Must be given the same inputs as chooseExperience(), since it explains that choice. The weak
// band is tested before the tier, so a weak network with an unresolved tier reports "weak_net",
// not "uncertain".
QString ExperienceResolver::_reason(const QString& experience, NetworkBand band, bool resolved)
{
    if (experience == kCompass)
        return QStringLiteral("offline");
    if (experience == kSatellite)
        return QStringLiteral("capable");
    if (band == NetworkBand::weak)
        return QStringLiteral("weak_net");
    return resolved ? QStringLiteral("low_tier") : QStringLiteral("uncertain");
}

QString ExperienceResolver::_resolveMode(const QString& experience)
{
    return ExperienceDecision::resolveMode(experience, CacheHelper::instance().getMapDisplayMode());
}

bool ExperienceResolver::resolvedThisRun() { return g_resolvedThisRun; }
bool ExperienceResolver::upgradePending() { return bool(g_disarmUpgrade); }

void ExperienceResolver::resetForTests()
{
    disarm();
    g_resolvedThisRun = false;
}

void ExperienceResolver::resolveOnce(const Context& ctx)
{
    if (g_resolvedThisRun)
        return;
    g_resolvedThisRun = true; // consulted once per process, even when the flag is off
    if (!RemoteConfigHelper::instance().getBool(QStringLiteral("dynamic_ob_enabled")))
        return;
    // The run is already marked as resolved at this point, so a call with missing state objects
    // uses up the one decision and a later call does nothing.
    if (!ctx.connectivity || !ctx.tier) {
        log::console(QStringLiteral("[OB] start experience: state objects missing"));
        return;
    }
    const NetworkBand band = ctx.connectivity->band();
    const DeviceTier tier = ctx.tier->tier();
    const bool resolved = ctx.tier->resolved();
    const bool midSatellite = RemoteConfigHelper::instance().getBool(QStringLiteral("dynamic_ob_ios_mid_satellite"));

    const QString experience = chooseExperience(band, tier, resolved, midSatellite);
    const QString reason = _reason(experience, band, resolved);
    const QString mode = _resolveMode(experience);
    if (ctx.seedMapDisplayMode)
        ctx.seedMapDisplayMode(mode);
    if (experience == kCompass && ctx.setCurrentIndex)
        ctx.setCurrentIndex(kCompassPageIndex);
    if (ctx.modeSelected)
        ctx.modeSelected(experience, deviceTierName(tier), networkBandName(band), reason);
    log::console(QStringLiteral("[OB] experience=%1 reason=%2 mode=%3").arg(experience, reason, mode));

    // Without an RTT the band was judged before a measurement, so a later one may change the
    // answer. Offline starts and satellite picks have nothing to wait for.
    if (experience != kSatellite && ctx.connectivity->isOnline() && !ConnectivityManager::startupRtt())
        _armBandUpgrade(ctx, midSatellite);
}

void ExperienceResolver::_armBandUpgrade(const Context& ctx, bool midSatellite)
{
    disarm();
    // The listener outlives this call, so it keeps copies of the callbacks and guarded pointers to
    // the managers instead of a reference to ctx.
    QPointer<ConnectivityManager> connectivity = ctx.connectivity;
    QPointer<DeviceTierManager> tierManager = ctx.tier;
    const auto seed = ctx.seedMapDisplayMode;
    const auto modeSelected = ctx.modeSelected;

    auto onBandChanged = [connectivity, tierManager, seed, modeSelected, midSatellite] {
        if (!connectivity)
            return;
        // A change while online and still without an RTT brings nothing new. The first one that
        // has an RTT, or finds the device offline, gets past this and uses up the single attempt.
        if (connectivity->isOnline() && !ConnectivityManager::startupRtt())
            return; // keep listening
        disarm();
        const NetworkBand band = connectivity->band();
        // If the tier manager is gone, resolved is false, so the mid fallback cannot lead to
        // satellite.
        const DeviceTier tier = tierManager ? tierManager->tier() : DeviceTier::mid;
        const bool resolved = tierManager && tierManager->resolved();
        const QString experience = chooseExperience(band, tier, resolved, midSatellite);
        // The upgrade only ever raises to satellite; it never moves to the
        // compass page and never lowers the mode.
        if (experience != kSatellite || _resolveMode(experience) != kSatellite)
            return;
        if (seed)
            seed(kSatellite);
        if (modeSelected)
            modeSelected(kSatellite, deviceTierName(tier), networkBandName(band), QStringLiteral("capable"));
        log::console(QStringLiteral("[OB] upgraded to satellite"));
    };
    const QMetaObject::Connection conn =
        QObject::connect(ctx.connectivity, &ConnectivityManager::changed, ctx.connectivity, onBandChanged);
    Clock* clock = &Clock::instance();
    // Closes the window if no usable change came, so a late measurement does not switch the map
    // under the user.
    const TimerId timer = clock->schedule(kUpgradeWindowMs, 0, [] { disarm(); });
    g_disarmUpgrade = [conn, clock, timer] {
        QObject::disconnect(conn);
        // The timer id belongs to the clock that issued it. If instance() now gives a different
        // clock, the old pointer is not used.
        if (clock == &Clock::instance())
            clock->cancel(timer);
    };
}

} // namespace zenvoro
