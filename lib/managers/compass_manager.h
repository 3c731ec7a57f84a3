#pragma once
// The selected dial design (0..8), shared with the watch through the host on
// the compass channel, and the channel's handlers for calls from the host.
#include "runtime/task.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace zenvoro {

class BinaryMessenger;
class LocationManager;

inline constexpr QLatin1String kCompassChannelName{"com.vellumar.zenvoro/compass"};

// The channel's first handler, installed by start-up before the root is
// built: watch events reach analytics; every other call gets an empty answer
// until CompassManager replaces this handler. messenger defaults to the host's.
void installCompassChannelStartupHandler(BinaryMessenger* messenger = nullptr);

class CompassManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int style READ style NOTIFY changed)

public:
    static constexpr int kDesignCount = 9;

    // Reads the stored design, takes over the channel's handler and sends the
    // design to the host (not awaited). messenger defaults to the host's.
    explicit CompassManager(LocationManager* locationManager, BinaryMessenger* messenger = nullptr,
                            QObject* parent = nullptr);
    ~CompassManager() override;

    int style() const { return _style; }
    LocationManager* locationManager() const;

    // Selects a design: stores it, sends compass_style_select and tells the host.
    Task<void> changeCompassUi(int index);
    Q_INVOKABLE void selectDesign(int index);

signals:
    void changed();

private:
    void _setupMethodHandler();
    Task<void> _sendCurrentCompassToWatch();
    Task<void> _sendUpdateCompass(int index);

    int _style = 1;
    QPointer<LocationManager> _locationManager;
    QPointer<BinaryMessenger> _platform;
};

} // namespace zenvoro
