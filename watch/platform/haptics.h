#pragma once
// The watch's haptic player.
namespace zenvoro::watch {

enum class HapticType { Success };

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void play(HapticType type) = 0;
};

} // namespace zenvoro::watch
