/*
 * Decides whether session replay may run and keeps the outcome in _enabled and _userId.
 * prepareConfig() passes through the remote flags, the app instance id, the device check and the
 * project id, and any of them can end it with no configuration. A caller hands the resulting
 * configuration to startReplay(), while sendEvent() depends only on _enabled. Platform errors are
 * caught and logged here, so a replay problem does not reach the callers.
 */
#include "lib/managers/clarity_manager.h"
#include "runtime/state_dump.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "runtime/frame.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Clarity] ");
std::unique_ptr<ClarityManager>& holder()
{
    static std::unique_ptr<ClarityManager> p;
    return p;
}
// The build value, when defined, is only the starting value; setProjectId() overwrites it through
// this reference. Without it the id starts empty and prepareConfig() refuses replay.
QString& projectIdValue()
{
#ifdef ZENVORO_CLARITY_PROJECT_ID
    static QString id = QStringLiteral(ZENVORO_CLARITY_PROJECT_ID);
#else
    static QString id;
#endif
    return id;
}
} // namespace

// The default reader looks up the remote config helper on each read, so prepareConfig() sees the
// flag values current at that moment.
ClarityManager::ClarityManager()
    : _flag([](const QString& key) { return RemoteConfigHelper::instance().getBool(key); })
{
    StateDump::add(QStringLiteral("sessionReplay"), [this] { return QJsonValue(QJsonObject{{QStringLiteral("enabled"), _enabled}}); }, this);
}

ClarityManager& ClarityManager::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new ClarityManager);
    return *p;
}

void ClarityManager::resetForTests() { holder().reset(); }

void ClarityManager::setProjectId(const QString& projectId) { projectIdValue() = projectId; }
QString ClarityManager::projectId() { return projectIdValue(); }

Task<std::optional<ClarityConfig>> ClarityManager::prepareConfig()
{
    co_await bindTo(this);
    const bool wasEnabled = _enabled;
    // Cleared before the first check, so every early exit below leaves replay disabled with no
    // user id. Listeners hear of it only if replay was on before.
    _enabled = false;
    _userId.reset();
    if (wasEnabled)
        notifyListeners();

    if (!_flag(QStringLiteral("enabled_clarity")))
        co_return std::nullopt;
    // This flag works the other way round from the one above: when set, it keeps replay off.
    if (_flag(QStringLiteral("review_mode")))
        co_return std::nullopt;

    std::optional<QString> instanceId;
    try {
        if (auto* a = platform<AnalyticsPlatform>())
            instanceId = co_await a->appInstanceId();
    } catch (...) {
        log::d(kTag + QStringLiteral("app instance id failed: ") + describeException(std::current_exception()));
    }
    // A missing platform, a failed call and an empty id all end here, since replay is not enabled
    // without a user id.
    if (!instanceId || instanceId->isEmpty()) {
        log::d(kTag + QStringLiteral("no app instance id; replay stays off"));
        co_return std::nullopt;
    }
    if (co_await _isLowEndDevice()) {
        log::d(kTag + QStringLiteral("low-end device; replay stays off"));
        co_return std::nullopt;
    }
    // A replay service started without its project would record into nowhere.
    if (projectId().isEmpty()) {
        log::d(kTag + QStringLiteral("no replay project configured; replay stays off"));
        co_return std::nullopt;
    }

    // Both values are set before the signal, so a listener that reads userId() on the change
    // already finds it.
    _userId = *instanceId;
    _enabled = true;
    notifyListeners();
    FrameScheduler::instance().addPostFrameCallback(
        [this] {
            // Checked again because another prepareConfig() may have cleared the values between
            // scheduling and this frame.
            if (!_enabled || !_userId)
                return;
            try {
                if (auto* r = platform<SessionReplayPlatform>())
                    r->setCustomUserId(*_userId);
            } catch (...) {
                log::d(kTag + QStringLiteral("custom user id failed: ") + describeException(std::current_exception()));
            }
        },
        this);
    co_return ClarityConfig{projectId(), ClarityLogLevel::none};
}

Task<bool> ClarityManager::_isLowEndDevice()
{
    // Replay needs system version 13 or later; an unreadable device counts as capable.
    try {
        auto* d = platform<DeviceInfoPlatform>();
        if (!d)
            co_return false;
        const DeviceInfo info = co_await d->deviceInfo();
        bool ok = false;
        // Only the part before the first dot counts: "12.7.1" gives 12 and is low-end, "17.2"
        // gives 17 and is not. A version that does not start with a plain number becomes 0 and
        // counts as low-end, unlike a missing platform or a failed query.
        int major = info.systemVersion.section(QLatin1Char('.'), 0, 0).toInt(&ok);
        if (!ok)
            major = 0;
        co_return major < 13;
    } catch (...) {
        co_return false;
    }
}

void ClarityManager::sendEvent(const QString& name)
{
    if (!_enabled)
        return;
    try {
        if (auto* r = platform<SessionReplayPlatform>())
            r->sendCustomEvent(name);
    } catch (...) {
        log::d(kTag + QStringLiteral("custom event failed: ") + describeException(std::current_exception()));
    }
}

Task<bool> ClarityManager::startReplay(const ClarityConfig& config)
{
    try {
        // The await stays inside the try so that a failure during the start is caught as well and
        // answered with false, the same as having no replay platform.
        if (auto* r = platform<SessionReplayPlatform>())
            co_return co_await r->initialize(config.projectId);
    } catch (...) {
        log::d(kTag + QStringLiteral("start failed: ") + describeException(std::current_exception()));
    }
    co_return false;
}

} // namespace zenvoro
