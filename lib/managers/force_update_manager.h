#pragma once
// The version gate: whether the installed version must (force) or should
// (soft) be updated, the report of a completed update, and the one app-open
// ad it holds back after a return from the store.
#include "runtime/task.h"

#include <QObject>
#include <QString>
#include <functional>
#include <QList>
#include <QSet>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace zenvoro {

// Version texts such as "3.4.0", "3.4.0+112" or "3.4-beta": dot-separated
// whole numbers before any "+" or "-"; missing parts count as 0.
class VersionCompare {
public:
    static std::optional<QList<qint64>> parse(const QString& text);
    // -1, 0 or 1.
    static int compare(const QList<qint64>& a, const QList<qint64>& b);
    // True when both texts are versions and a is lower than b.
    static bool isBelow(const QString& a, const QString& b);
};

enum class UpdateGateMode { none, soft, force };
enum class UpdateGateSkipReason { killSwitchOff, offline };
enum class UpdateGateResult { cleared, ctaReturned, postponed };

QString updateGateModeText(UpdateGateMode mode);         // "none", "soft", "force"
QString updateGateReasonText(UpdateGateSkipReason reason); // "kill_switch_off", "offline"

struct UpdateGateDecision {
    UpdateGateMode mode = UpdateGateMode::none;
    QString installedVersion;
    QString minRequired;
    QString minRecommended;
    std::optional<UpdateGateSkipReason> skipReason;
    bool operator==(const UpdateGateDecision&) const = default;
};

class ForceUpdateManager : public QObject {
    Q_OBJECT
public:
    static ForceUpdateManager& instance();
    static void resetForTests();

    // The gate due now; always ends normally.
    Task<UpdateGateDecision> evaluate();
    // The gate page has its decision (once per showing).
    void onGateShown(const UpdateGateDecision& decision);
    // A soft gate was put off ("button" or "back").
    void onPostponed(const UpdateGateDecision& decision, const QString& dismissMethod);
    // The app came back with the gate open: a result closes the page.
    Task<std::optional<UpdateGateResult>> onResumedWhileGateOpen(const UpdateGateDecision& decision);
    // The update button opened the store (the store link itself is the page's).
    void markStoreOpened() { _storeOpened = true; }

    // Kept for the start-up order; has no effect.
    void loadTestOverrideFromCache() {}
    // When a gate was shown for another version than the installed one, sends
    // update_completed and clears the stored shown version and mode. Never fails.
    Task<void> reportUpdateCompletedIfAny();
    // True once after a return from the store through a soft gate.
    bool consumeAppOpenSuppression();
    // The gate page: the user came back from the store through a soft gate.
    void suppressNextAppOpen() { _suppressNextAppOpen = true; }

    // The installed version text (empty when it cannot be read).
    using VersionReader = std::function<Task<QString>()>;
    void setInstalledVersionReader(VersionReader reader) { _readInstalledVersion = std::move(reader); }
    // Whether the device is online; a failure counts as online. Connectivity
    // installs its check; until then the device counts as online.
    using OnlineCheck = std::function<Task<bool>()>;
    void setOnlineCheck(OnlineCheck check) { _checkOnline = std::move(check); }
    // Remote values (RemoteConfigHelper unless replaced).
    struct RemoteReader {
        std::function<bool(const QString&)> getBool;
        std::function<QString(const QString&)> getString;
    };
    void setRemoteReader(RemoteReader reader) { _remote = std::move(reader); }

signals:
    void changed();

private:
    ForceUpdateManager();
    void _send(const QString& event, const QString& appVersion, const QVariantMap& own);
    static QString _today();

    bool _softShownThisRun = false;
    QSet<UpdateGateMode> _shownModes;
    bool _storeOpened = false;
    bool _suppressNextAppOpen = false;
    VersionReader _readInstalledVersion;
    OnlineCheck _checkOnline;
    RemoteReader _remote;
};

} // namespace zenvoro
