#pragma once
// The version gate: whether the installed version must (force) or should
// (soft) be updated, the report of a completed update, and the one app-open
// ad it holds back after a return from the store.
#include "runtime/task.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <QList>
#include <QPair>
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
    // The update button: tries the store application's link, then the web
    // page; true when one opened (update_store_open_failed otherwise).
    Task<bool> openStore(const UpdateGateDecision& decision);
    bool storeOpened() const { return _storeOpened; }

    // The splash's part: pushes the gate page for a soft or force decision and
    // completes with the result it closes with (cleared for a none decision).
    static Task<UpdateGateResult> showGatePage(const UpdateGateDecision& decision);
    // What the splash runs before anything else: evaluates the gate (a failure
    // counts as none); a force gate holds the splash until its page closes
    // with cleared; a soft gate's page is shown without waiting.
    Task<void> runSplashGate();
    // What the splash awaits before it navigates on: the soft gate's page has
    // closed (at once when none is open).
    Task<void> softGateClosed();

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
    // Whether the device is online: any connection kind other than none and
    // Bluetooth; a failure (or no connectivity service) counts as online.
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
    void _send(const QString& event, const QString& appVersion, const QList<QPair<QString, QVariant>>& own);
    static QString _today();

    bool _softShownThisRun = false;
    QSet<UpdateGateMode> _shownModes;
    bool _storeOpened = false;
    bool _suppressNextAppOpen = false;
    std::optional<Task<UpdateGateResult>> _softGate;
    VersionReader _readInstalledVersion;
    OnlineCheck _checkOnline;
    RemoteReader _remote;
};

} // namespace zenvoro

Q_DECLARE_METATYPE(zenvoro::UpdateGateDecision)
