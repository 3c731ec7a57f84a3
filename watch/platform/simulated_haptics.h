#pragma once
// Haptics on the desktop: a signal the screen turns into a flash, and a
// "haptic" line in the events file.
#include "watch/platform/haptics.h"

#include <QObject>

namespace zenvoro::watch {

class SimulatedHaptics : public QObject, public Haptics {
    Q_OBJECT
    Q_PROPERTY(int playCount READ playCount NOTIFY played)
public:
    using QObject::QObject;
    void play(HapticType type) override;
    int playCount() const { return _count; }

signals:
    void played();

private:
    int _count = 0;
};

} // namespace zenvoro::watch
