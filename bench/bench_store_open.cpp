// What the store's check at open costs: a store filled to its largest
// realistic size (every general key, the remote-value cache, one in-app
// event's keys, the full list of location records waiting for upload) is
// opened again and again; the full check it runs is set against the quick
// one, which does not compare the key index with the table.
//
// Prints "bench: <figure> | <value> | <unit>" lines.
#include "lib/managers/firebase/firestore_constants.h"
#include "lib/managers/user_information_manager.h"
#include "lib/models/user_information_model.h"
#include "lib/utils/cache_helper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zenvoro;

namespace {

// Takes its own copy to sort, so the caller's order is kept. The list must not be empty. Both
// callers pass an odd count, so the middle element is the true median: index 100 of 201 runs,
// index 50 of 101.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Fills the store under dir through the app's own setters, so keys and value formats are those the
// app writes. It runs once, before any timing, and main's opens and checks then all read the file
// it leaves behind.
void fillStore(const QString& dir)
{
    // The shared instance is reset before the directory is set, and the directory is set before
    // the store is opened. Each timed open in main follows the same order.
    CacheHelper::resetForTests();
    CacheHelper::setDataDirectory(dir);
    auto& s = CacheHelper::instance();
    (void)s.initializeHive();
    // One instant is shared by all the dates below, so the records' ages are exact offsets from
    // it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    s.incrementAppOpenCount();
    s.saveLocation(41.0082, 28.9784);
    s.incrementInterstitialDismissCount();
    s.saveReviewLater();
    s.setSelectedAvatar(7);
    s.setSelectedCompass(3);
    s.changeVibration(false);
    s.changeConsentStatus(true);
    s.setNewFeatureIndex(4);
    s.setLanguageOverride(QStringLiteral("de"));
    s.write(QStringLiteral("theme"), true);
    s.bumpAndGetDailyOpenCount();
    s.setRatedOrSharedReview();
    s.setLastRatingPromptDate(now);
    s.incrementRatingPromptCount();
    s.setLastAdDismissedAt(now);
    s.setLastCrashAt(now);
    s.markOnboardingCompassPathStarted();
    s.markOnboardingMapPathStarted();
    s.setCalibrationCompleted();
    s.setMapDisplayMode(QStringLiteral("satellite"));
    s.setDeviceTier(QStringLiteral("high"));
    s.setSeccadeTheme(QStringLiteral("emerald|3"));
    s.setArUprightIntroShown();
    s.setIstiwaEventRecordPending({{QStringLiteral("lat"), 41.0}, {QStringLiteral("lng"), 29.0},
                                   {QStringLiteral("shadowDeg"), 151.5}, {QStringLiteral("at"), now.toString(Qt::ISODate)}});
    s.setIstiwaCaptureUploaded();
    // Repeated letters serve here because the length of a value, not its content, is what adds to
    // the store's size.
    s.setPushTokenLastSent(QString(163, QLatin1Char('t')));
    s.setPushTokenLastSentAt(now);
    s.setPushTokenLastSignature(QString(64, QLatin1Char('s')));
    s.setLastPushOpenMessageId(QStringLiteral("0:1784193000000000%abcdef"));
    s.setUpdateGateShownVersion(QStringLiteral("3.5.0"));
    s.setUpdateGateShownMode(QStringLiteral("soft"));
    s.setUpdateGateSoftShownDate(QStringLiteral("2026-07-16"));
    // The remote-value cache: every remote value, texts at a generous length.
    QVariantMap remote = FirestoreConstants().defaults();
    // Only text values are replaced, each by 200 characters; numbers, flags and other types keep
    // their defaults and so their stored form.
    for (auto it = remote.begin(); it != remote.end(); ++it)
        if (it->typeId() == QMetaType::QString)
            *it = QString(200, QLatin1Char('r'));
    s.setFirestoreRemoteMap(remote);
    (void)s.setFirestoreCachedDate(now);
    (void)s.setFirestoreCachedDeviceValues({{QStringLiteral("platform"), QStringLiteral("ios")},
                                            {QStringLiteral("version"), QStringLiteral("3.5.0")},
                                            {QStringLiteral("country"), QStringLiteral("TR")},
                                            {QStringLiteral("language"), QStringLiteral("tr")}});
    // Each state gets its own key prefix, such as iae_ramadan_2026_v12_banner, and three writes
    // under it: last shown, impression count and dismissed.
    for (const char* state : {"banner", "card", "modal", "reminder"}) {
        const QString ns = QStringLiteral("iae_ramadan_2026_v12_") + QLatin1String(state);
        (void)s.setIaeLastShown(ns, now);
        (void)s.incrementIaeImpression(ns);
        (void)s.setIaeDismissed(ns);
    }
    // The location records at their cap, each as the app makes it.
    for (int i = 0; i < UserInformationManager::kMaxRecords; ++i) {
        // Position and times shift with i, so no two records are equal. Record 5 has latitude
        // 41.0087, longitude 28.9779 and a time five hours before now.
        UserInformationModel m;
        m.app = QStringLiteral("ZV");
        m.deviceId = m.userId = QStringLiteral("6f1c2a4e-8b3d-4e5f-9a7b-0c1d2e3f4a5b");
        m.platform = QStringLiteral("ios");
        m.lat = 41.0082 + i * 1e-4;
        m.lng = 28.9784 - i * 1e-4;
        m.permissionStatus = QStringLiteral("LocationPermission.whileInUse");
        m.placeName = m.district = QString();
        m.eventType = QStringLiteral("session_start");
        // Both texts describe the same instant, first in UTC and then in local time.
        m.timestampIso = UserInformationModel::isoText(now.addSecs(-i * 3600));
        m.localTime = UserInformationModel::isoText(now.toLocalTime().addSecs(-i * 3600));
        m.appVersion = QStringLiteral("3.5.0");
        m.buildNumber = QStringLiteral("350");
        (void)s.saveAwsUserModel(m.toJson());
    }
    // Drops the instance that did the filling; the reference s must not be used after this.
    CacheHelper::resetForTests();
}

// Milliseconds a check takes as the store runs it at open: a read-only
// connection of its own, opened, asked and closed; median of many runs.
double checkMs(const QString& path, const QString& pragma)
{
    std::vector<double> runs;
    for (int i = 0; i < 201; ++i) {
        QElapsedTimer t;
        t.start();
        {
            // The inner block makes the query and the database handle go out of scope before
            // removeDatabase. Qt warns that the connection is still in use if a handle outlives
            // that call, and the next run needs the name free again.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
            db.setDatabaseName(path);
            // Connect options take effect only when set before the connection is opened.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.open();
            QSqlQuery q(db);
            q.exec(pragma);
            // SQLite produces rows as they are asked for, so the result is read to its end to make
            // sure the whole check is inside the timing.
            while (q.next()) {
            }
            // Ends the active statement so that it does not hold the connection when it closes.
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
        runs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(runs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The folder and the store in it are deleted when dir goes out of scope at the end of main, so
    // it must outlive every open and check.
    QTemporaryDir dir;
    fillStore(dir.path());
    // Must match the file name CacheHelper uses inside its data directory, since the checks open
    // the file directly.
    const QString path = dir.path() + QStringLiteral("/store.sqlite");
    std::vector<double> opens;
    for (int i = 0; i < 101; ++i) {
        // The reset and the directory change stay outside the timer, so only the first instance()
        // call after a reset and the open itself are measured.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        QElapsedTimer t;
        t.start();
        (void)CacheHelper::instance().initializeHive();
        opens.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The last instance is dropped before the checks, which work on connections of their own.
    CacheHelper::resetForTests();
    const double quick = checkMs(path, QStringLiteral("PRAGMA quick_check"));
    // The argument limits the report to one problem; a sound store gives a single row either way.
    const double full = checkMs(path, QStringLiteral("PRAGMA integrity_check(1)"));
    std::printf("bench: store open, full store of %.0f KiB (check, boxes, open recency) | %.2f | ms\n",
                QFileInfo(path).size() / 1024.0, median(opens));
    // The full check's time is printed first, then the quick one's, though they are measured in
    // the other order.
    std::printf("bench: store check at open, on its own read-only connection: integrity_check (what it runs); "
                "quick_check | %.3f; %.3f | ms\n",
                full, quick);
    return 0;
}
