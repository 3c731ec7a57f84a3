#pragma once
// The version gate's start-up duties: the report of a completed update and
// the one app-open ad it holds back after a return from the store.
#include "runtime/task.h"

#include <QObject>
#include <QString>
#include <functional>
#include <QList>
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

class ForceUpdateManager : public QObject {
    Q_OBJECT
public:
    static ForceUpdateManager& instance();
    static void resetForTests();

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

signals:
    void changed();

private:
    ForceUpdateManager();
    bool _suppressNextAppOpen = false;
    VersionReader _readInstalledVersion;
};

} // namespace zenvoro
