#pragma once
// Session replay: decides once per run whether replay runs, gives the replay
// service its user id, and mirrors event names to it while it runs.
#include "runtime/task.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zenvoro {

enum class ClarityLogLevel { none, error, info, verbose };

// What the replay service is started with.
struct ClarityConfig {
    QString projectId;
    ClarityLogLevel logLevel = ClarityLogLevel::none; // the lowest: logs nothing
};

class ClarityManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
public:
    static ClarityManager& instance();
    // Tests: a fresh instance (disabled, no user id, flags from remote values).
    static void resetForTests();

    // The replay project of this deployment (set from the build configuration).
    static void setProjectId(const QString& projectId);
    static QString projectId();

    // Decides whether replay runs in this process; a configuration when it does.
    Task<std::optional<ClarityConfig>> prepareConfig();
    // Passes an event name to replay while it runs.
    void sendEvent(const QString& name);
    // Starts the replay service with a configuration from prepareConfig.
    static Task<bool> startReplay(const ClarityConfig& config);

    bool enabled() const { return _enabled; }
    std::optional<QString> userId() const { return _userId; }

    // Where remote flags are read (RemoteConfigHelper unless replaced).
    using FlagReader = std::function<bool(const QString& key)>;
    void setFlagReader(FlagReader reader) { _flag = std::move(reader); }

signals:
    void changed();

private:
    ClarityManager();
    Task<bool> _isLowEndDevice();
    void notifyListeners() { emit changed(); }

    bool _enabled = false;
    std::optional<QString> _userId;
    FlagReader _flag;
};

} // namespace zenvoro
