#pragma once
// Backends of the analytics facade: the analytics service, performance traces,
// crash reporting and session replay. The desktop host writes each call as a
// JSON line to its events file.
#include "runtime/task.h"
#include <QString>
#include <QVariantMap>
#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>
#include <optional>

namespace zenvoro {

// Event parameters in the order their event defines.
using OrderedParams = QList<QPair<QString, QVariant>>;

class AnalyticsPlatform {
public:
    virtual ~AnalyticsPlatform() = default;
    virtual Task<void> logEvent(const QString& name, const QVariantMap& params) = 0;
    // A service that can keep the parameters' order overrides this; the
    // others receive them as a map.
    virtual Task<void> logEventInOrder(const QString& name, const OrderedParams& params)
    {
        QVariantMap map;
        for (const auto& [key, value] : params)
            map.insert(key, value);
        return logEvent(name, map);
    }
    virtual Task<void> setUserProperty(const QString& name, const QString& value) = 0;
    virtual Task<void> setDefaultEventParameters(const QVariantMap& params) = 0;
    virtual Task<void> logScreenView(const QString& screenName) = 0;
    // The service's id of this app installation; nothing when it has none.
    virtual Task<std::optional<QString>> appInstanceId() { return Task<std::optional<QString>>::fromValue(std::nullopt); }
};

class PerformancePlatform {
public:
    virtual ~PerformancePlatform() = default;
    virtual Task<void> setCollectionEnabled(bool on) = 0;
    virtual Task<void> recordTrace(const QString& name, qint64 durationMs, const QMap<QString, QString>& attributes) = 0;
};

class CrashReportingPlatform {
public:
    virtual ~CrashReportingPlatform() = default;
    virtual Task<void> setCollectionEnabled(bool on) = 0;
    virtual Task<bool> didCrashOnPreviousExecution() = 0;
    virtual Task<void> log(const QString& line) = 0;
    // fatal is always false in this app; frameworkError marks errors from views.
    virtual Task<void> recordError(const QString& error, const QString& stackTrace, bool frameworkError, bool fatal) = 0;
};

class SessionReplayPlatform {
public:
    virtual ~SessionReplayPlatform() = default;
    virtual Task<bool> initialize(const QString& projectId) = 0;
    virtual void sendCustomEvent(const QString& name) = 0;
    virtual void setCustomUserId(const QString& userId) { (void)userId; }
};

} // namespace zenvoro
