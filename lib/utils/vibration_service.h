#pragma once
// Haptic feedback, subject to the stored vibration switch and to the app
// being in the foreground (or its state not yet known).
#include <optional>

namespace zenvoro {

class VibrationService {
public:
    static VibrationService& instance();
    // false when feedback is not allowed now; otherwise starts the pulse.
    bool vibrate(int durationMs = 200);
    void tick();

private:
    std::optional<bool> hasVibrator;
};

} // namespace zenvoro
