#pragma once
// HTTP client of the location-record service: one record to /api/locations,
// several in one request to /api/locations/batch. Base address and
// credential are configuration (never in the code or the repository); the
// credential travels only in the Authorization header and is never logged.
// Every request is bounded; only 200 and 201 count as delivered.
#include "lib/models/user_information_model.h"
#include "runtime/http.h"
#include "runtime/task.h"

#include <QList>
#include <QUrl>

namespace zenvoro {

class LocationApiService {
public:
    static constexpr qint64 kTimeoutMs = 30000;

    static LocationApiService& instance();

    // The configured base address when it is usable: https, or http on a
    // loopback address; empty otherwise.
    static QUrl baseUrl(const QString& configured);
    // Whether both the address and the credential are configured.
    static bool isConfigured();

    Task<bool> sendLocation(UserInformationModel record);
    Task<bool> sendLocationBatch(QList<UserInformationModel> records);

private:
    Task<bool> _post(QString path, QByteArray body);
    HttpClient _http{QStringLiteral("[LocationApi] ")};
};

} // namespace zenvoro
