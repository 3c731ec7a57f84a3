#pragma once
// The app's one local store of settings, marks, counters and small caches:
// 13 named boxes kept in one SQLite database in the app's data directory.
// Every key has a typed accessor; no other code names a box.
//
// Opening never stops start-up. A damaged store is moved aside and a fresh
// one made; a sound one that refuses writes is moved aside and what it holds
// carried into a new one (kept in memory for the run where none can be
// made); one that another process holds is kept. A write is on disk when the
// call returns, unless another process holds the store: then the call still
// returns at once, reads answer the value from memory, and it is written in
// the background once the store is let go (at exit it gets a last try).
#include "lib/models/position.h"
#include "runtime/task.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace zenvoro {

class CacheHelper {
public:
    static CacheHelper& instance();
    // Tests: drop the process-wide instance (closes the database).
    static void resetForTests();

    // Directory of the database; set by the host before initializeHive.
    static void setDataDirectory(const QString& dir);
    // Loads the database driver (its plugin and SQLite, a few milliseconds)
    // on a thread of its own, so that the store's opening later finds it
    // loaded; called once, early in the start. The store waits for it.
    static void prepareDriver();

    // Opens the 13 boxes in order, then captures the open recency.
    Task<void> initializeHive();
    // The boxes hold what the store holds (on disk, or kept in memory).
    bool isOpen() const;
    // Writes waiting for another process to let the store go.
    int pendingWrites() const;

    // General box by key (theme, languageOverride, updateGate* ...).
    QVariant read(const QString& key) const;
    void write(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // App-open count and first open.
    int getAppOpenCount();
    bool isFirstOpen();
    void incrementAppOpenCount();
    static bool isFirstSession();

    // Last known position.
    void saveLocation(double latitude, double longitude);
    std::optional<Position> getCachedLocation() const;

    // Interstitial dismiss count.
    int getInterstitialDismissCount();
    void incrementInterstitialDismissCount();
    bool isNthDismissAd(int n);

    void saveReviewLater();

    int getSelectedAvatar() const;
    void setSelectedAvatar(int style);
    int getSelectedCompass() const;
    void setSelectedCompass(int design);

    bool vibrationStatus() const;
    void changeVibration(bool on);

    bool isConsentSelected() const;
    void changeConsentStatus(bool selected);

    int getNewFeatureIndex() const;
    void setNewFeatureIndex(int index);

    // Remote-value cache.
    QVariantMap getFirestoreRemoteMap() const;
    void setFirestoreRemoteMap(const QVariantMap& map);
    // Strict: a stored text that is not a date answers an error (nullopt + ok=false).
    std::optional<QDateTime> getFirestoreCachedDate(bool* malformed = nullptr) const;
    Task<void> setFirestoreCachedDate(const QDateTime& date);
    QMap<QString, QString> getFirestoreCachedDeviceValues() const;
    Task<void> setFirestoreCachedDeviceValues(const QMap<QString, QString>& values);

    // Location records waiting for upload, by user id ("default" when none).
    Task<void> saveAwsUserModel(const QJsonObject& record);
    QMap<QString, QList<QJsonObject>> getAwsUserModel() const;
    Task<void> clearAwsUserModel();
    // Removes the given records from their groups, each stored copy once
    // (records compare by content); a group left empty goes. Records added
    // since the given ones were read stay.
    Task<void> removeAwsUserRecords(const QMap<QString, QList<QJsonObject>>& sent);
    // Bounds the records: none whose timestampIso is before oldestUtc, and at
    // most maxCount, the oldest dropped first. Answers how many were dropped.
    int boundAwsUserModel(int maxCount, const QDateTime& oldestUtc);

    std::optional<QString> languageOverride() const;
    void setLanguageOverride(const QString& code);

    // Open recency: "0_1d", "2_7d", "8_30d", "31_90d", "90_plus", "unknown".
    void captureOpenRecency();
    std::optional<QString> openRecency() const;

    int bumpAndGetDailyOpenCount();

    bool hasRatedOrSharedReview() const;
    void setRatedOrSharedReview();
    std::optional<QDateTime> getLastRatingPromptDate() const;
    void setLastRatingPromptDate(const QDateTime& d);
    int getRatingPromptCount() const;
    void incrementRatingPromptCount();
    std::optional<QDateTime> getLastAdDismissedAt() const;
    void setLastAdDismissedAt(const QDateTime& d);
    void setLastCrashAt(const QDateTime& d);

    bool isOnboardingCompassPathStarted() const;
    void markOnboardingCompassPathStarted();
    bool isOnboardingMapPathStarted() const;
    void markOnboardingMapPathStarted();
    bool hasCompletedOnboardingCalibration() const;
    void setCalibrationCompleted();

    std::optional<QString> getMapDisplayMode() const;
    void setMapDisplayMode(const QString& mode);
    std::optional<QString> getDeviceTier() const;
    void setDeviceTier(const QString& tier);
    std::optional<QString> getSeccadeTheme() const;
    void setSeccadeTheme(const QString& theme);
    bool hasSeenArUprightIntro() const;
    void setArUprightIntroShown();

    std::optional<QVariantMap> getIstiwaEventRecordPending() const;
    void setIstiwaEventRecordPending(const QVariantMap& record);
    Task<void> clearIstiwaEventRecordPending();
    bool hasUploadedIstiwaCapture() const;
    void setIstiwaCaptureUploaded();

    std::optional<QString> pushTokenLastSent() const;
    void setPushTokenLastSent(const QString& v);
    std::optional<QDateTime> pushTokenLastSentAt() const;
    void setPushTokenLastSentAt(const QDateTime& v);
    std::optional<QString> pushTokenLastSignature() const;
    void setPushTokenLastSignature(const QString& v);
    std::optional<QString> lastPushOpenMessageId() const;
    void setLastPushOpenMessageId(const QString& v);

    std::optional<QString> updateGateShownVersion() const;
    void setUpdateGateShownVersion(const QString& v);
    std::optional<QString> updateGateShownMode() const;
    void setUpdateGateShownMode(const QString& v);
    std::optional<QString> updateGateSoftShownDate() const;
    void setUpdateGateSoftShownDate(const QString& v);
    std::optional<QString> updateGateTestVersion() const;
    std::optional<QString> updateGateTestPlayOutcome() const;
    bool updateGateTestSkipPlay() const;
    std::optional<QString> updateGateTestScenario() const;

    // In-app event state keys (namespace = "iae_<id>_v<rev>_<state>").
    std::optional<QDateTime> getIaeLastShown(const QString& ns) const;
    Task<void> setIaeLastShown(const QString& ns, const QDateTime& d);
    int getIaeImpressionCount(const QString& ns) const;
    Task<void> incrementIaeImpression(const QString& ns);
    bool isIaeDismissed(const QString& ns) const;
    Task<void> setIaeDismissed(const QString& ns);
    void clearStaleIaeKeys(const QString& eventNamespace);

private:
    CacheHelper();
    ~CacheHelper();
    struct Impl;
    Impl* d;
};

} // namespace zenvoro
