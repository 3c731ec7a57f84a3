#pragma once
// Uploads the stored location records, one request per user group in stored
// order. When every group was delivered it deletes exactly the records it
// sent: a record stored while the upload ran stays for the next one. One
// upload at a time.
#include "runtime/task.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <optional>

namespace zenvoro {

class UserInformationRepository : public QObject {
    Q_OBJECT
public:
    static UserInformationRepository& instance();
    static void resetForTests();

    // Uploads everything stored; answers whether all of it was delivered.
    Task<bool> uploadUserInformation();
    // Sends the groups in order, stopping at the first one not delivered.
    // True when all were.
    Task<bool> uploadUserInformationToApi(QMap<QString, QList<QJsonObject>> groups);

    bool isUploading() const { return _uploading; }

private:
    UserInformationRepository();
    Task<std::optional<QString>> _vendorId();
    std::optional<QString> _deviceId;
    bool _uploading = false;
};

} // namespace zenvoro
