#pragma once
// Which service addresses may carry a user's position or a credential: https,
// or plain http only to a loopback address (local doubles for tests and tours).
#include <QHostAddress>
#include <QUrl>

namespace zenvoro {

inline bool isLoopbackHost(const QString& host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

inline bool isPrivateServiceUrl(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host())));
}

} // namespace zenvoro
