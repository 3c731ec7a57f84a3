/*
 * Collects the marks of a sun-shadow session in one process-wide map and sends them to Firestore
 * as a single record. Each mark changes the map and mirrors it into the local store. beginSession
 * opens the latch, flush closes it and sends the map, and flushPendingIfAny deals with what an
 * earlier session left in the store. Both go through _write, and when it reports failure they
 * merge the unsent record back into the map and store it again. Nothing here takes a lock; the
 * code relies on steps between two awaits not being interleaved.
 */
#include "lib/managers/istiwa_event_record_service.h"

#include "lib/managers/firebase/firestore_service.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/app_info_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QLocale>
#include <QRegularExpression>

namespace zenvoro {

namespace {

const QString kTag = QStringLiteral("[Istiwa] ");

// The latch is separate from the record because flush empties the record while the latch must stay
// closed until beginSession.
struct State {
    QVariantMap record;
    bool flushed = false; // the latch of the current mode session
};

State& state()
{
    static State s;
    return s;
}

QString now() { return IstiwaEventRecordService::isoUtc(Clock::instance().now()); }

// Keys of `newer` win; keys only `older` has are kept.
QVariantMap merged(const QVariantMap& older, const QVariantMap& newer)
{
    QVariantMap out = older;
    for (auto it = newer.cbegin(); it != newer.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// A missing key and a null value both count as unset; an empty string still counts as set.
std::optional<QString> text(const QVariantMap& map, const char* key)
{
    const QVariant v = map.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

} // namespace

QVariantMap IstiwaEventRecordModel::toJson() const
{
    QVariantMap out{{QStringLiteral("deviceId"), deviceId},
                    {QStringLiteral("eventId"), eventId},
                    {QStringLiteral("platform"), platform},
                    {QStringLiteral("createdAt"), createdAt},
                    {QStringLiteral("appVersion"), appVersion}};
    auto optional = [&out](const char* key, const std::optional<QString>& v) {
        if (v)
            out.insert(QString::fromLatin1(key), *v);
    };
    optional("country", country);
    optional("participatedAt", participatedAt);
    optional("foundQiblaAt", foundQiblaAt);
    optional("sharedAt", sharedAt);
    optional("capturePhotoPath", capturePhotoPath);
    return out;
}

// Converting to UTC first is what makes the literal "Z" true: 12:00 at +03:00 becomes
// 09:00:00.000Z.
QString IstiwaEventRecordService::isoUtc(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// Encoding and modifier are cut off first, so they cannot pass for a region. "zh-Hant-TW" splits
// into zh, Hant and TW: zh is skipped as the language, Hant does not match, TW is returned.
// "es-419" gives 419, and a bare "en" gives nothing.
std::optional<QString> IstiwaEventRecordService::_countryCode(const QString& localeName)
{
    QString name = localeName;
    name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList parts = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // The language comes first; the region is the first later part of two
    // letters or three digits (a script such as Hant has four letters).
    static const QRegularExpression region(QStringLiteral("^([A-Za-z]{2}|[0-9]{3})$"));
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (region.match(parts[i]).hasMatch())
            return parts[i].toUpper();
    return std::nullopt;
}

std::optional<QString> IstiwaEventRecordService::_deviceCountry()
{
    if (auto* device = platform<DeviceInfoPlatform>()) {
        const QString region = device->regionCode();
        // The parser skips the first part as the language, so a bare region needs a placeholder
        // before it: "US" is parsed as "xx_US". An empty region leaves only "xx", gives nothing,
        // and the system locale is tried next.
        if (auto code = _countryCode(QStringLiteral("xx_") + region))
            return code;
    }
    return _countryCode(QLocale::system().name());
}

void IstiwaEventRecordService::beginSession() { state().flushed = false; }

// Passes on the whole map, not just the changed key.
void IstiwaEventRecordService::_persist() { CacheHelper::instance().setIstiwaEventRecordPending(state().record); }

// This mark makes a record sendable: flush and flushPendingIfAny both test participatedAt before
// they write. A repeated call replaces the earlier time.
void IstiwaEventRecordService::markParticipated()
{
    state().record.insert(QStringLiteral("eventId"), QString::fromLatin1(kEventId));
    state().record.insert(QStringLiteral("participatedAt"), now());
    _persist();
}

void IstiwaEventRecordService::markFoundQibla()
{
    state().record.insert(QStringLiteral("foundQiblaAt"), now());
    _persist();
}

void IstiwaEventRecordService::markShared()
{
    state().record.insert(QStringLiteral("sharedAt"), now());
    _persist();
}

void IstiwaEventRecordService::setCapturePhotoPath(const QString& path)
{
    state().record.insert(QStringLiteral("capturePhotoPath"), path);
    _persist();
}

QVariantMap IstiwaEventRecordService::currentRecord() { return state().record; }

void IstiwaEventRecordService::resetForTests() { state() = State{}; }

// A stored record without a participation is not sent but merged into the current one, where a
// later participation can still complete it. For keys in both, the current session's value wins.
Task<void> IstiwaEventRecordService::flushPendingIfAny()
{
    const std::optional<QVariantMap> pending = CacheHelper::instance().getIstiwaEventRecordPending();
    if (!pending || pending->isEmpty())
        co_return;
    bool written = false;
    if (text(*pending, "participatedAt"))
        written = co_await _write(*pending);
    if (!written) {
        // Kept for a later write: what this session marks is added to it.
        state().record = merged(*pending, state().record);
        _persist();
    }
}

Task<void> IstiwaEventRecordService::flush()
{
    if (state().flushed)
        co_return;
    if (!text(state().record, "participatedAt"))
        co_return;
    // Closed before the first await, so a second flush during the write returns at once instead of
    // sending twice.
    state().flushed = true;
    // The record is moved out before the write, so marks made meanwhile collect in an empty map
    // and cannot alter what is being sent.
    const QVariantMap taken = state().record;
    state().record.clear();
    const bool written = co_await _write(taken);
    // The latch stays closed after a failure, so another attempt needs flushPendingIfAny or a new
    // session.
    if (!written) {
        // Marks made while the write was out go on top of the unsent record.
        state().record = merged(taken, state().record);
        _persist();
    }
}

// Returns false when there is no device id, when Firestore refuses, or on an exception; the
// callers then keep the record. It takes the map by value, so its copy survives the awaits
// unchanged and can be compared with the store afterwards.
Task<bool> IstiwaEventRecordService::_write(QVariantMap record)
{
    try {
        const std::optional<QString> deviceId = co_await AppInfoManager::instance().getDeviceId();
        if (!deviceId) {
            log::d(kTag + QStringLiteral("no device identifier; the record waits"));
            co_return false;
        }
        IstiwaEventRecordModel model;
        model.deviceId = *deviceId;
        model.eventId = text(record, "eventId").value_or(QString::fromLatin1(kEventId));
        // The time of this attempt, not of the participation, so a resent record gets a new
        // createdAt while its marks keep their times.
        model.createdAt = now();
        model.country = _deviceCountry();
        model.appVersion = co_await AppInfoManager::instance().version();
        model.participatedAt = text(record, "participatedAt");
        model.foundQiblaAt = text(record, "foundQiblaAt");
        model.sharedAt = text(record, "sharedAt");
        model.capturePhotoPath = text(record, "capturePhotoPath");

        const bool ok = co_await FirestoreService::sendRecord(model.toJson());
        if (!ok)
            co_return false;
        // Only the copy that was written goes; a newer one stays for later.
        const std::optional<QVariantMap> stored = CacheHelper::instance().getIstiwaEventRecordPending();
        if (stored && *stored == record)
            co_await CacheHelper::instance().clearIstiwaEventRecordPending();
        co_return true;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("record write failed: ") + describeException(std::current_exception()));
        co_return false;
    }
}

} // namespace zenvoro
