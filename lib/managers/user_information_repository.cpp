/*
 * Delivers the stored records and removes them only after every group was accepted. An upload
 * takes a snapshot of the store, obtains the device id, sends group after group, and passes the
 * same snapshot to the removal, which is how later records stay untouched. The _uploading flag
 * spans that whole run and turns a second call away with false. The device id is fetched once and
 * then shared by later uploads.
 */
#include "lib/managers/user_information_repository.h"
#include "lib/managers/location_api_service.h"
#include "lib/models/user_information_model.h"
#include "lib/utils/app_info_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[UserInformation] ");
UserInformationRepository* g_instance = nullptr;

// Counts records, not groups: two groups of 2 and 3 records give 5.
qsizetype recordCount(const QMap<QString, QList<QJsonObject>>& groups)
{
    qsizetype n = 0;
    for (const QList<QJsonObject>& group : groups)
        n += group.size();
    return n;
}
} // namespace

UserInformationRepository& UserInformationRepository::instance()
{
    if (!g_instance)
        g_instance = new UserInformationRepository;
    return *g_instance;
}

void UserInformationRepository::resetForTests()
{
    delete g_instance;
    g_instance = nullptr;
}

UserInformationRepository::UserInformationRepository()
{
    // Read the identifier early so the first upload need not wait for it.
    detach(_vendorId(), kTag + QStringLiteral("device id"));
}

Task<std::optional<QString>> UserInformationRepository::_vendorId()
{
    co_await bindTo(this);
    // Only an id that was obtained is kept. After a failure _deviceId stays empty, so the next
    // upload asks again.
    if (!_deviceId) {
        try {
            _deviceId = co_await AppInfoManager::instance().getDeviceId();
        } catch (const std::exception& e) {
            log::d(kTag + QStringLiteral("no device id: ") + QString::fromLatin1(e.what()));
        }
    }
    co_return _deviceId;
}

Task<bool> UserInformationRepository::uploadUserInformation()
{
    co_await bindTo(this);
    if (_uploading)
        co_return false; // the running upload takes what is stored
    // No wait lies between the test above and this line; a co_await put there would let two calls
    // both pass the test.
    _uploading = true;
    bool all = false;
    try {
        const QMap<QString, QList<QJsonObject>> stored = CacheHelper::instance().getAwsUserModel();
        if (stored.isEmpty()) {
            // This return skips the reset at the end, so the flag is cleared here; otherwise each
            // later upload would be turned away. An empty store counts as delivered.
            _uploading = false;
            co_return true;
        }
        all = co_await uploadUserInformationToApi(stored);
        // Exactly the records that were sent go: one stored while the
        // upload ran stays for the next. After a refusal everything stays.
        if (all)
            co_await CacheHelper::instance().removeAwsUserRecords(stored);
        // The outcome on the console, where a run can end on it.
        log::console(kTag + QStringLiteral("%1 record(s) %2; %3 kept")
                                .arg(recordCount(stored))
                                .arg(all ? QStringLiteral("delivered") : QStringLiteral("not delivered"))
                                .arg(recordCount(CacheHelper::instance().getAwsUserModel())));
    } catch (const std::exception& e) {
        log::d(kTag + QStringLiteral("upload failed: ") + QString::fromLatin1(e.what()));
        all = false;
    }
    _uploading = false;
    co_return all;
}

Task<bool> UserInformationRepository::uploadUserInformationToApi(QMap<QString, QList<QJsonObject>> groups)
{
    co_await bindTo(this);
    try {
        const std::optional<QString> id = co_await _vendorId();
        if (!id || id->isEmpty()) {
            log::d(kTag + QStringLiteral("no device id; nothing sent"));
            co_return false;
        }
        // QMap walks its keys in ascending order. If the second of three groups is refused, the
        // third is not sent and the caller removes nothing, so the first group goes out again next
        // time.
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            if (it.value().isEmpty())
                continue;
            QList<UserInformationModel> records;
            for (const QJsonObject& o : it.value())
                records.append(UserInformationModel::fromJson(o));
            const bool ok = co_await LocationApiService::instance().sendLocationBatch(records);
            if (!ok)
                co_return false;
        }
        co_return true;
    } catch (const TaskCancelled&) {
        // Caught ahead of the general handler so that a cancellation reaches the caller instead of
        // reading as a refused delivery.
        throw;
    } catch (const std::exception& e) {
        log::d(kTag + QStringLiteral("upload failed: ") + QString::fromLatin1(e.what()));
        co_return false;
    }
}

} // namespace zenvoro
