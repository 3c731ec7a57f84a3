#pragma once
// Tells the native host whether the app is dark or light, over the compass
// channel: "setNativeTheme" for the host's own look, "forceMapStyle" for the
// native map's style. The host's answers are not used and no failure reaches
// the caller.
#include "runtime/task.h"

namespace zenvoro {

class MapStyleBridge {
public:
    static constexpr const char* channelName = "com.vellumar.zenvoro/compass";

    static Task<void> forceMapStyle(bool dark);
    static Task<void> setNativeTheme(bool dark);
};

} // namespace zenvoro
