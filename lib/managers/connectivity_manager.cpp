/*
 * Turns the platform's connectivity reports into one online flag and grades the network from that
 * flag and the start-up round trip. The constructor starts one asynchronous read and subscribes to
 * changes; both paths hand the kinds to the ad sink, then derive the flag through onlineRule. The
 * round trip, the sink and the pointer to the latest constructed manager are file-level state, so
 * the static methods work without a manager.
 */
#include "lib/managers/connectivity_manager.h"
#include "runtime/state_dump.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/platform/host.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

namespace {
std::optional<qint64> g_startupRtt;
QPointer<ConnectivityManager> g_provided;
ConnectivityManager::AdNetworkSink g_adSink;

void tellAdNetwork(const ConnectivityKinds& kinds)
{
    if (g_adSink)
        g_adSink(ConnectivityManager::adNetworkOnline(kinds));
}
} // namespace

ConnectivityManager::ConnectivityManager(ConnectivityPlatform* platform, QObject* parent)
    : QObject(parent), _platform(platform ? platform : zenvoro::platform<ConnectivityPlatform>())
{
    g_provided = this;
    StateDump::add(QStringLiteral("isOnline"), [this] { return QJsonValue(_isOnline); }, this);
    StateDump::add(QStringLiteral("band"), [this] { return QJsonValue(bandName()); }, this);
    detach(_readInitialConnectivity(), QStringLiteral("[Connectivity] first read"));
    if (_platform)
        _subscription = _platform->onConnectivityChanged().listen([this](const ConnectivityKinds& k) { _onChange(k); });
}

ConnectivityManager::~ConnectivityManager() { dispose(); }

void ConnectivityManager::dispose() { _subscription.cancel(); }

bool ConnectivityManager::onlineRule(const ConnectivityKinds& kinds)
{
    // One usable kind is enough: Bluetooth with Wi-Fi is online, while Bluetooth alone is offline
    // here but online in adNetworkOnline.
    for (ConnectivityKind k : kinds)
        if (k != ConnectivityKind::none && k != ConnectivityKind::bluetooth)
            return true;
    return false;
}

std::optional<bool> ConnectivityManager::adNetworkOnline(const ConnectivityKinds& kinds)
{
    if (kinds.isEmpty())
        return std::nullopt;
    for (ConnectivityKind k : kinds)
        if (k != ConnectivityKind::none)
            return true;
    return false;
}

NetworkBand ConnectivityManager::band() const
{
    const int threshold = RemoteConfigHelper::instance().getInt(QStringLiteral("dynamic_ob_rtt_good_ms"));
    if (!_isOnline)
        return NetworkBand::offline;
    // Without a measurement the band is weak, never good. The limit itself still counts as good:
    // with a threshold of 300, a round trip of 300 is good and 301 is weak.
    if (!g_startupRtt || *g_startupRtt > threshold)
        return NetworkBand::weak;
    return NetworkBand::good;
}

Task<void> ConnectivityManager::_readInitialConnectivity()
{
    co_await bindTo(this);
    if (!_platform) {
        log::d(QStringLiteral("[Connectivity] no connectivity service"));
        co_return;
    }
    // Taken before the await because _onChange can run while this coroutine is suspended; a
    // different count afterwards marks the answer as stale.
    const int changesBefore = _changesSeen;
    ConnectivityKinds kinds;
    try {
        kinds = co_await _platform->checkConnectivity();
    } catch (...) {
        log::d(QStringLiteral("[Connectivity] first read failed: ") + describeException(std::current_exception()));
        co_return;
    }
    // A change reported while the read was on its way is newer than the
    // read's answer: the answer is dropped.
    if (_changesSeen != changesBefore)
        co_return;
    tellAdNetwork(kinds);
    const bool online = onlineRule(kinds);
    if (online != _isOnline) {
        _isOnline = online;
        notifyListeners();
    }
}

void ConnectivityManager::_onChange(const ConnectivityKinds& kinds)
{
    // Counted before the equality check below, so even a change that leaves the flag as it was
    // outdates a first read still under way.
    ++_changesSeen;
    tellAdNetwork(kinds);
    const bool online = onlineRule(kinds);
    if (online == _isOnline)
        return;
    // Readers that poll see the change at once; listeners hear of it a
    // second later (each change on its own timer).
    _isOnline = online;
    // Timers are not merged: going offline and back online within the second emits changed twice,
    // and both times listeners read online.
    Clock::instance().singleShot(this, kNotifyDelayMs, [this] { notifyListeners(); });
}

void ConnectivityManager::reportStartupRtt(qint64 ms)
{
    g_startupRtt = ms;
    log::d(QStringLiteral("[NetworkBand] startup RTT=%1ms").arg(ms));
    try {
        // The band depends on the round trip, so its listeners must hear of it. With no manager
        // alive the value is only stored, and band() uses it later.
        if (g_provided)
            g_provided->notifyListeners();
    } catch (...) {
    }
}

std::optional<qint64> ConnectivityManager::startupRtt() { return g_startupRtt; }
ConnectivityManager* ConnectivityManager::instance() { return g_provided.data(); }
void ConnectivityManager::setAdNetworkSink(AdNetworkSink sink) { g_adSink = std::move(sink); }

void ConnectivityManager::resetForTests()
{
    g_startupRtt.reset();
    g_adSink = nullptr;
}

} // namespace zenvoro
