// Simulated analytics service and session-replay service: every call is a JSON
// line in the events file, and every logged event is also counted in the
// service's queue on the device (host/analytics_queue.h). `--set
// analytics=fail` makes every call fail, as an unreachable service would.
#include "host/analytics_queue.h"
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/platform/analytics_platform.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <stdexcept>

namespace zenvoro::host {

namespace {

// Each method returns a task that is already finished. The failure flag is tested before anything
// is counted or written, so a failed call leaves no trace in the events file or the queue.
class SimAnalytics : public AnalyticsPlatform {
public:
    SimAnalytics(bool fail, QString instanceId, AnalyticsQueue* queue)
        : _fail(fail), _instanceId(std::move(instanceId)), _queue(queue)
    {
    }

    Task<void> logEvent(const QString& name, const QVariantMap& params) override
    {
        if (_fail)
            return failed<void>();
        count(name);
        EventsLog::instance().write(QStringLiteral("event"), QJsonObject{{QStringLiteral("name"), name},
                                                                         {QStringLiteral("params"), QJsonObject::fromVariantMap(params)}});
        return Task<void>::done();
    }
    // The events file shows the parameters' order beside them.
    Task<void> logEventInOrder(const QString& name, const OrderedParams& params) override
    {
        if (_fail)
            return failed<void>();
        count(name);
        // A QVariantMap sorts by key and so loses the caller's order, which the array keeps: b=1
        // then a=2 gives params {a:2, b:1} and order [b, a]. A key passed twice keeps its last
        // value in the map but appears twice in the array.
        QVariantMap map;
        QJsonArray order;
        for (const auto& [key, value] : params) {
            map.insert(key, value);
            order.append(key);
        }
        EventsLog::instance().write(QStringLiteral("event"), QJsonObject{{QStringLiteral("name"), name},
                                                                         {QStringLiteral("params"), QJsonObject::fromVariantMap(map)},
                                                                         {QStringLiteral("order"), order}});
        return Task<void>::done();
    }
    // User properties, default parameters and screen views get their own kinds of line and do not
    // pass through count(), so they add nothing to the queue.
    Task<void> setUserProperty(const QString& name, const QString& value) override
    {
        if (_fail)
            return failed<void>();
        EventsLog::instance().write(QStringLiteral("user_property"),
                                    QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
        return Task<void>::done();
    }
    // Only recorded: logEvent and logEventInOrder do not merge these values into the parameters
    // they write.
    Task<void> setDefaultEventParameters(const QVariantMap& params) override
    {
        if (_fail)
            return failed<void>();
        EventsLog::instance().write(QStringLiteral("default_event_parameters"),
                                    QJsonObject{{QStringLiteral("params"), QJsonObject::fromVariantMap(params)}});
        return Task<void>::done();
    }
    Task<void> logScreenView(const QString& screenName) override
    {
        if (_fail)
            return failed<void>();
        EventsLog::instance().write(QStringLiteral("screen_view"), QJsonObject{{QStringLiteral("screen_name"), screenName}});
        return Task<void>::done();
    }
    Task<std::optional<QString>> appInstanceId() override
    {
        if (_fail)
            return failed<std::optional<QString>>();
        return Task<std::optional<QString>>::fromValue(std::optional<QString>(_instanceId));
    }

private:
    // The queue is null when there is no data directory; events then still reach the events file
    // but are not counted.
    void count(const QString& name)
    {
        if (_queue)
            _queue->append(name);
    }
    // The error travels inside the task instead of being thrown at the call.
    template <typename T> static Task<T> failed()
    {
        return Task<T>::fromError(std::make_exception_ptr(std::runtime_error("analytics service unavailable")));
    }
    bool _fail;
    QString _instanceId;
    AnalyticsQueue* _queue;
};

// Shows failure in two ways: initialize() finishes normally with false, while the void methods
// have no task to carry an error and throw straight to the caller.
class SimSessionReplay : public SessionReplayPlatform {
public:
    explicit SimSessionReplay(bool fail) : _fail(fail) {}

    Task<bool> initialize(const QString& projectId) override
    {
        EventsLog::instance().write(QStringLiteral("replay_start"),
                                    QJsonObject{{QStringLiteral("project_id"), projectId}, {QStringLiteral("ok"), !_fail}});
        return Task<bool>::fromValue(!_fail);
    }
    void sendCustomEvent(const QString& name) override
    {
        if (_fail)
            throw std::runtime_error("session replay unavailable");
        EventsLog::instance().write(QStringLiteral("replay_event"), QJsonObject{{QStringLiteral("name"), name}});
    }
    void setCustomUserId(const QString& userId) override
    {
        if (_fail)
            throw std::runtime_error("session replay unavailable");
        EventsLog::instance().write(QStringLiteral("replay_user"), QJsonObject{{QStringLiteral("user_id"), userId}});
    }

private:
    bool _fail;
};

// A stable id per data directory: a fresh directory is a fresh installation.
QString instanceIdFor(const QString& dataDir)
{
    // SHA-1 gives 40 hex digits, of which the first 32 are kept. Only the text of the path counts,
    // so all runs without a data directory share one id.
    return QString::fromLatin1(QCryptographicHash::hash(dataDir.toUtf8(), QCryptographicHash::Sha1).toHex().left(32));
}

// The bool is there only so that its initializer makes this call during static initialization.
const bool registered = SimulatedPlatform::registerInstaller("analytics", [](SimulatedPlatform& sim, Host& host) {
    const bool fail = sim.options().value(QStringLiteral("analytics")) == QLatin1String("fail");
    const QString dataDir = sim.options().dataDir;
    // keep() takes the object over and hands back a plain pointer. The queue comes first because
    // SimAnalytics is built with it; without a data directory its file has no place, and null is
    // provided instead.
    AnalyticsQueue* queue =
        dataDir.isEmpty() ? nullptr : sim.keep(std::make_unique<AnalyticsQueue>(dataDir + QLatin1Char('/') + AnalyticsQueue::kFileName));
    host.provide<AnalyticsQueue>(queue);
    host.provide<AnalyticsPlatform>(sim.keep(std::make_unique<SimAnalytics>(fail, instanceIdFor(dataDir), queue)));
    host.provide<SessionReplayPlatform>(sim.keep(std::make_unique<SimSessionReplay>(fail)));
});

} // namespace
} // namespace zenvoro::host
