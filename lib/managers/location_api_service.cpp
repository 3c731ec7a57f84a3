/*
 * Sends location records as JSON in HTTP POST requests and reports through a bool task whether
 * they arrived. Both send calls end in _post, which reads the address and the credential again for
 * each request, so a change in the configuration applies to the next one. An unusable
 * configuration gives false without a request, which callers can't tell from a failed delivery.
 */
#include "lib/managers/location_api_service.h"
#include "lib/core/env/env.h"
#include "lib/utils/service_address.h"
#include "runtime/log.h"


namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[LocationApi] ");
} // namespace

LocationApiService& LocationApiService::instance()
{
    static LocationApiService service;
    return service;
}

QUrl LocationApiService::baseUrl(const QString& configured)
{
    // A query or user info in the base is refused because _post replaces only the path, so either
    // would travel with the request.
    const QUrl url(configured.trimmed());
    // Positions and the credential go only over an encrypted connection.
    if (!isPrivateServiceUrl(url) || url.hasQuery() || !url.userInfo().isEmpty())
        return {};
    return url;
}

bool LocationApiService::isConfigured()
{
    return !baseUrl(Env::locationApiBaseUrl()).isEmpty() && !Env::locationApiAuthToken().isEmpty();
}

Task<bool> LocationApiService::sendLocation(UserInformationModel record)
{
    return _post(QStringLiteral("/api/locations"), record.toJsonText());
}

Task<bool> LocationApiService::sendLocationBatch(QList<UserInformationModel> records)
{
    // Nothing to send counts as success, even when the service is not configured.
    if (records.isEmpty()) {
        Completer<bool> done;
        done.complete(true);
        return done.task();
    }
    // A single record goes to the single endpoint, without the "locations" wrapper.
    if (records.size() == 1)
        return sendLocation(records.first());
    QByteArray body = "{\"locations\":[";
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i)
            body += ',';
        body += records.at(i).toJsonText();
    }
    body += "]}";
    return _post(QStringLiteral("/api/locations/batch"), body);
}

// The parameters are taken by value: the coroutine outlives the call expression, and references to
// the callers' temporaries would dangle.
Task<bool> LocationApiService::_post(QString path, QByteArray body)
{
    QUrl url = baseUrl(Env::locationApiBaseUrl());
    const QString token = Env::locationApiAuthToken();
    if (url.isEmpty() || token.isEmpty()) {
        log::d(kTag + QStringLiteral("service not configured; nothing sent"));
        co_return false;
    }
    // The added path starts with a slash, so trailing ones are cut first: "/app/" becomes "/app"
    // and then "/app/api/locations".
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    const HttpHeaders headers{{QByteArray("Content-Type"), QByteArray("application/json")},
                              {QByteArray("Authorization"), QByteArray("Basic ") + token.toUtf8()}};
    const HttpResponse r = co_await _http.post(url, body, headers, kTimeoutMs);
    const bool delivered = r.error.isEmpty() && (r.status == 200 || r.status == 201);
    if (!delivered)
        log::d(kTag + QStringLiteral("not delivered: status %1%2").arg(r.status).arg(r.timedOut ? QStringLiteral(", timed out") : QString()));
    co_return delivered;
}

} // namespace zenvoro
