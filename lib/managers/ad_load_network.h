#pragma once
// The ad network's online state, read by the load-block rules of the ad
// slots. When the network comes back (from offline or unknown to online) a
// 3 s timer is armed; when it fires and the state has not turned offline
// meanwhile, every online listener runs and every ad slot resumes with
// "online". Going offline cancels a pending timer.
#include <QtGlobal>
#include <functional>
#include <optional>

namespace zenvoro {

class AdLoadNetwork {
public:
    static constexpr qint64 kOnlineDelayMs = 3000;

    // true, false, or nullopt before the first reading.
    static std::optional<bool> online();
    static void update(std::optional<bool> online);
    static void addOnlineListener(std::function<void()> listener);
    // Whether the online timer is armed.
    static bool isOnlineTimerPending();

    // Tests: back to the state at process start (no reading, no listeners).
    static void resetForTests();
};

} // namespace zenvoro
