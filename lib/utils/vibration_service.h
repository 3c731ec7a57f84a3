#pragma once
// Haptic feedback, subject to the stored vibration switch and to the app
// being in the foreground (or its state not yet known).
#include "runtime/task.h"
#include <memory>
#include <optional>

namespace zenvoro {

class VibrationService {
public:
    static VibrationService& instance();
    // Tests: forget the device's vibrator answer.
    static void resetForTests();

    // false when feedback is not allowed now; otherwise starts the pulse.
    bool vibrate(int durationMs = 200);
    void tick();

    // The vibrating segment's intensity, of 255.
    static constexpr int pulseIntensity = 204;

private:
    VibrationService() = default;
    bool _enabled() const;
    Task<void> _buzz(int durationMs);

    std::optional<bool> hasVibrator;
    // A pulse that outlives the service (tests reset it) stops touching it.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace zenvoro
