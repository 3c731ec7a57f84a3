#pragma once
// The device's locale name as the app's rules read it.
#include "lib/platform/device_platform.h"

#include <QStringList>

namespace zenvoro {

// The device's locale name ("ms_MY"): the most preferred language with the
// device's region. The region of a language tag ("en-GB") is how the person
// likes that language written, not where the phone is; it stands in only
// while the device gives no region. Empty without any preferred language.
inline QString deviceLocaleName(DeviceInfoPlatform& device)
{
    const QStringList preferred = device.preferredLanguages();
    if (preferred.isEmpty())
        return {};
    const QStringList parts = QString(preferred.first()).replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'));
    QString region = device.regionCode().trimmed();
    if (region.isEmpty() && parts.size() > 1)
        region = parts.last();
    return region.isEmpty() ? parts.first() : parts.first() + QLatin1Char('_') + region;
}

} // namespace zenvoro
