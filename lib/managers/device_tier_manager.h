#pragma once
// The device's performance tier (low, mid, high), known synchronously from
// the local store from the second run on and refreshed from the device's
// model on every run.
#include "lib/core/enums/device_tier.h"
#include "runtime/task.h"

#include <QObject>

namespace zenvoro {

class DeviceInfoPlatform;

class DeviceTierManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString tier READ tierName NOTIFY changed)
    Q_PROPERTY(bool resolved READ resolved NOTIFY changed)
public:
    // device: nullptr takes the host's device information service.
    explicit DeviceTierManager(DeviceInfoPlatform* device = nullptr, QObject* parent = nullptr);

    DeviceTier tier() const { return _tier; }
    QString tierName() const { return deviceTierName(_tier); }
    bool resolved() const { return _resolved; }

    // Member by bare name; nothing for an unknown name.
    static std::optional<DeviceTier> tierFromName(const QString& name);

    void notifyListeners() { emit changed(); }

signals:
    void changed();

private:
    void _loadFromCacheSync();
    Task<void> _ensureFresh();
    Task<DeviceTier> _iosTier();

    DeviceInfoPlatform* _device;
    DeviceTier _tier = DeviceTier::mid;
    bool _resolved = false;
};

} // namespace zenvoro
