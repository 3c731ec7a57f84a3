/*
 * Checks each haptic request against the stored switch and the app's life-cycle state, then passes
 * it to the platform. A pulse runs on as a coroutine that remembers in the service whether the
 * device has a vibrator, and turns to a medium impact when no vibration was made. Errors from the
 * platform calls are logged and go no further.
 */
#include "lib/utils/vibration_service.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

#include <memory>

namespace zenvoro {

namespace {
std::unique_ptr<VibrationService>& holder()
{
    static std::unique_ptr<VibrationService> p;
    return p;
}
} // namespace

VibrationService& VibrationService::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new VibrationService);
    return *p;
}

void VibrationService::resetForTests() { holder().reset(); }

bool VibrationService::_enabled() const
{
    if (!CacheHelper::instance().vibrationStatus())
        return false;
    auto* lifecycle = platform<LifecyclePlatform>();
    if (!lifecycle)
        return true;
    const std::optional<AppLifecycleState> state = lifecycle->state();
    return !state || *state == AppLifecycleState::Resumed;
}

bool VibrationService::vibrate(int durationMs)
{
    if (!_enabled())
        return false;
    (void)_buzz(durationMs); // never fails; runs on by itself
    // True means the pulse was let through, not that the device vibrated.
    return true;
}

void VibrationService::tick()
{
    if (!_enabled())
        return;
    try {
        if (auto* h = platform<HapticsPlatform>())
            h->selectionClick();
    } catch (...) {
        log::d(QStringLiteral("[Haptics] click failed: ") + describeException(std::current_exception()));
    }
}

Task<void> VibrationService::_buzz(int durationMs)
{
    HapticsPlatform* h = platform<HapticsPlatform>();
    if (!h)
        co_return;
    // Taken before the first wait, because the service may be gone afterwards; once this has
    // expired, no member may be touched.
    std::weak_ptr<int> alive = _alive;
    bool vibrated = false;
    try {
        std::optional<bool> has = hasVibrator;
        if (!has) {
            has = co_await h->hasVibrator();
            if (alive.expired())
                co_return;
            // Stored only when the query returned; if it threw, the field stays empty and the next
            // pulse asks again.
            hasVibrator = has;
        }
        if (*has) {
            co_await h->vibrate(0, durationMs, pulseIntensity);
            vibrated = true;
        }
    } catch (...) {
        log::d(QStringLiteral("[Haptics] vibrate failed: ") + describeException(std::current_exception()));
    }
    // Still false when there is no vibrator or a call threw.
    if (vibrated)
        co_return;
    try {
        if (auto* hp = platform<HapticsPlatform>()) // looked up again: the wait may have outlived h
            hp->mediumImpact();
    } catch (...) {
        log::d(QStringLiteral("[Haptics] impact failed: ") + describeException(std::current_exception()));
    }
}

} // namespace zenvoro
