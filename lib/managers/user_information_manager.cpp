/*
 * Turns the state of one start of the main screen into a record, puts it in the local store and
 * sets an upload going. The caller's location function and the first-open flag are read before the
 * device id, the time and the version are awaited, so those waits cannot change them. A missing
 * device id or version leaves its fields unset and the record is still stored. Storing comes
 * before trimming and uploading, so both already see the new record.
 */
#include "lib/managers/user_information_manager.h"
#include "lib/managers/time_manager.h"
#include "lib/managers/user_information_repository.h"
#include "lib/utils/app_info_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[UserInformation] ");
UserInformationManager* g_instance = nullptr;

bool granted(LocationPermission p) { return p == LocationPermission::whileInUse || p == LocationPermission::always; }
} // namespace

UserInformationManager& UserInformationManager::instance()
{
    if (!g_instance)
        g_instance = new UserInformationManager;
    return *g_instance;
}

void UserInformationManager::resetForTests()
{
    delete g_instance;
    g_instance = nullptr;
}

Task<UserInformationModel> UserInformationManager::buildRecord(LocationSource location)
{
    co_await bindTo(this);
    // The record describes this start of the main screen: what holds when it
    // is asked for, before the waits below (the open count moves on soon).
    const LocationState state = location ? location() : LocationState{};
    const bool firstOpen = CacheHelper::instance().isFirstOpen();
    std::optional<QString> deviceId;
    try {
        deviceId = co_await AppInfoManager::instance().getDeviceId();
    } catch (const std::exception& e) {
        log::d(kTag + QStringLiteral("no device id: ") + QString::fromLatin1(e.what()));
    }
    const TimeManager::Both times = co_await TimeManager::instance().getBothTimes();
    // The first open wins over a running fetch: with both true the type is "first_open". Only a
    // later open with isFetching set gives "session_start".
    QString eventType = QStringLiteral("location_query");
    if (firstOpen)
        eventType = QStringLiteral("first_open");
    else if (state.isFetching)
        eventType = QStringLiteral("session_start");

    UserInformationModel m;
    m.app = QStringLiteral("ZV");
    m.deviceId = deviceId;
    m.userId = deviceId;
    m.platform = QStringLiteral("ios");
    // A stored position from an earlier run, or one read without permission,
    // is not sent.
    if (granted(state.permission) && state.fixFromThisRun) {
        m.lat = state.position.latitude;
        m.lng = state.position.longitude;
    }
    m.permissionStatus = QStringLiteral("LocationPermission.") + locationPermissionName(state.permission);
    m.placeName = QString();
    m.eventType = eventType;
    m.timestampIso = UserInformationModel::isoText(times.utc.toUTC());
    // Rebuilding from date and time keeps the wall-clock fields and drops any zone or offset that
    // times.local carried.
    m.localTime = UserInformationModel::isoText(QDateTime(times.local.date(), times.local.time()));
    // Both reads share one try: if version() throws, neither field is set; if buildNumber()
    // throws, the version already assigned stays.
    try {
        m.appVersion = co_await AppInfoManager::instance().version();
        m.buildNumber = co_await AppInfoManager::instance().buildNumber();
    } catch (const std::exception& e) {
        log::d(kTag + QStringLiteral("no app version: ") + QString::fromLatin1(e.what()));
    }
    m.district = QString();
    co_return m;
}

Task<void> UserInformationManager::saveUserInformation(LocationSource location)
{
    co_await bindTo(this);
    const UserInformationModel record = co_await buildRecord(std::move(location));
    CacheHelper& store = CacheHelper::instance();
    co_await store.saveAwsUserModel(record.toJson());
    // Trimming follows the save, so the new record counts towards kMaxRecords. On 31 March the age
    // cutoff is 1 March, 30 days back.
    const int dropped = store.boundAwsUserModel(kMaxRecords, Clock::instance().nowUtc().addDays(-kMaxAgeDays));
    if (dropped > 0)
        log::d(kTag + QStringLiteral("%1 old record(s) dropped").arg(dropped));
    log::d(kTag + QStringLiteral("record stored (%1)").arg(*record.eventType));
    // Not awaited: the caller gets control back once the record is stored, whatever the network
    // does.
    detach(UserInformationRepository::instance().uploadUserInformation(), kTag + QStringLiteral("upload"));
}

} // namespace zenvoro
