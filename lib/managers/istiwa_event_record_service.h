#pragma once
// The one participation record of the sun-shadow event per device: when the
// user took part, found the qibla by the shadow, shared the result, and where
// the captured photo was stored. Collected in memory while the sun-shadow mode
// runs, mirrored into the local store after every change, and written to the
// document store when the mode ends; a write that fails is kept and written
// again later, merged with whatever the user does meanwhile.
#include "runtime/task.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace zenvoro {

struct IstiwaEventRecordModel {
    QString deviceId;
    QString eventId;
    QString platform = QStringLiteral("ios");
    QString createdAt;
    std::optional<QString> country;
    QString appVersion;
    std::optional<QString> participatedAt;
    std::optional<QString> foundQiblaAt;
    std::optional<QString> sharedAt;
    std::optional<QString> capturePhotoPath;

    // Optional fields appear only when set.
    QVariantMap toJson() const;
};

class IstiwaEventRecordService {
public:
    IstiwaEventRecordService() = delete;

    static constexpr const char* kEventId = "qibla_day_2026_07_16";

    // Starts a mode session: the next flush may write once.
    static void beginSession();
    // Writes the stored record of an earlier session when it holds a
    // participation; a record that cannot be written now is merged into the
    // current one so that nothing it holds is lost.
    static Task<void> flushPendingIfAny();
    static void markParticipated();
    static void markFoundQibla();
    static void markShared();
    static void setCapturePhotoPath(const QString& path);
    // Hands this session's record to the writer, once per session.
    static Task<void> flush();

    // UTC ISO-8601 with milliseconds (microseconds when present) and "Z".
    static QString isoUtc(const QDateTime& time);
    // The region subtag of a locale name (en_US.UTF-8 -> US, zh_Hant_TW -> TW,
    // sr_RS@latin -> RS), or nothing.
    static std::optional<QString> _countryCode(const QString& localeName);

    static QVariantMap currentRecord();
    static void resetForTests();

private:
    static void _persist();
    static Task<bool> _write(QVariantMap record);
    static std::optional<QString> _deviceCountry();
};

} // namespace zenvoro
