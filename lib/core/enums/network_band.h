#pragma once
#include <QString>

namespace zenvoro {

// Coarse network quality: offline, weak (round trip unknown or slow), good.
enum class NetworkBand { offline, weak, good };

inline QString networkBandName(NetworkBand b)
{
    switch (b) {
    case NetworkBand::offline:
        return QStringLiteral("offline");
    case NetworkBand::weak:
        return QStringLiteral("weak");
    case NetworkBand::good:
        return QStringLiteral("good");
    }
    return QStringLiteral("weak");
}

} // namespace zenvoro
