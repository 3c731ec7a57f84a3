#pragma once
// The device's network connections: the current kinds and a stream of
// changes, which delivers a list only when it differs from the previous one.
#include "runtime/stream.h"
#include "runtime/task.h"
#include <QList>
#include <QString>
#include <optional>

namespace zenvoro {

enum class ConnectivityKind { none, bluetooth, wifi, ethernet, mobile, vpn, other };

using ConnectivityKinds = QList<ConnectivityKind>;

inline QString connectivityKindName(ConnectivityKind k)
{
    switch (k) {
    case ConnectivityKind::none:
        return QStringLiteral("none");
    case ConnectivityKind::bluetooth:
        return QStringLiteral("bluetooth");
    case ConnectivityKind::wifi:
        return QStringLiteral("wifi");
    case ConnectivityKind::ethernet:
        return QStringLiteral("ethernet");
    case ConnectivityKind::mobile:
        return QStringLiteral("mobile");
    case ConnectivityKind::vpn:
        return QStringLiteral("vpn");
    case ConnectivityKind::other:
        return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

// The kind of a name ("wifi", "mobile" ...); nothing for an unknown name.
inline std::optional<ConnectivityKind> connectivityKindFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    for (ConnectivityKind k : {ConnectivityKind::none, ConnectivityKind::bluetooth, ConnectivityKind::wifi,
                               ConnectivityKind::ethernet, ConnectivityKind::mobile, ConnectivityKind::vpn,
                               ConnectivityKind::other})
        if (connectivityKindName(k) == n)
            return k;
    return std::nullopt;
}

class ConnectivityPlatform {
public:
    virtual ~ConnectivityPlatform() = default;
    // The current connection kinds; fails when the service cannot be read.
    virtual Task<ConnectivityKinds> checkConnectivity() = 0;
    virtual Stream<ConnectivityKinds> onConnectivityChanged() = 0;
};

} // namespace zenvoro
