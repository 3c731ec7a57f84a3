#pragma once
// The screen orientations the app allows (the phone's preferred-orientations
// setting). The desktop host turns its window to match: landscape sizes when
// only landscape is allowed, portrait otherwise.
#include <QList>

namespace zenvoro {

// The screen orientations the app allows; the host turns its window to match.
enum class DeviceOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

class OrientationPlatform {
public:
    virtual ~OrientationPlatform() = default;
    virtual void setPreferredOrientations(const QList<DeviceOrientation>& orientations) = 0;
};

} // namespace zenvoro
