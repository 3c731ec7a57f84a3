// Simulated performance traces: each trace is a line of the events file,
// {"type":"trace","name":...,"duration_ms":...,"attributes":{...}}.
// Collection is on until the app turns it off.
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/platform/analytics_platform.h"

#include <QJsonObject>

namespace zenvoro::host {

namespace {

class SimPerformance : public PerformancePlatform {
public:
    // The returned task is already finished, so a caller that awaits it sees the new setting at
    // once.
    Task<void> setCollectionEnabled(bool on) override
    {
        _enabled = on;
        return Task<void>::done();
    }

    Task<void> recordTrace(const QString& name, qint64 durationMs, const QMap<QString, QString>& attributes) override
    {
        // The flag is tested when a trace is recorded. A trace that arrives while collection is
        // off is dropped, not held back until collection is turned on again.
        if (!_enabled)
            return Task<void>::done();
        // Attribute values stay JSON strings, so "42" is written with its quotes. An empty map
        // still gives an "attributes" object, just with no keys.
        QJsonObject attrs;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            attrs.insert(it.key(), it.value());
        EventsLog::instance().write(QStringLiteral("trace"), {{QStringLiteral("name"), name},
                                                              {QStringLiteral("duration_ms"), durationMs},
                                                              {QStringLiteral("attributes"), attrs}});
        return Task<void>::done();
    }

private:
    bool _enabled = true;
};

// Registration happens as a side effect of initialising this constant, before the installer itself
// is called.
const bool registered = SimulatedPlatform::registerInstaller("performance", [](SimulatedPlatform& p, Host& host) {
    host.provide<PerformancePlatform>(p.keep(std::make_unique<SimPerformance>()));
});

} // namespace

} // namespace zenvoro::host
