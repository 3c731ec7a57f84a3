// Simulated cloud backend: initialisation and app attestation answer as the
// host options script them.
//   --set backend=ok|fail|hang|delay:MS   backend initialisation
//   --set appcheck=ok|fail|none           attestation activation and token
//   --set firestore_base=URL              document store base (a local double)
//   --set remote_values={"force_update_enabled":true,"min_required_version_ios":"9.0"}
//                                         remote values served as already synced (a JSON
//                                         object; in the config file an object; objects
//                                         inside become JSON texts)
//   --set engage_fixture=demo             an in-app event counting down and a banner card whose
//                                         pictures a loopback service serves (values given
//                                         in remote_values win)
#include "host/engage_fixture.h"
#include "host/simulated_platform.h"
#include "lib/platform/cloud_platform.h"
#include "runtime/log.h"
#include "runtime/numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace zenvoro::host {

namespace {

class SimCloud : public CloudPlatform {
public:
    explicit SimCloud(const HostOptions& o)
        : _backend(o.value(QStringLiteral("backend")).trimmed().toLower()),
          _appCheck(o.value(QStringLiteral("appcheck")).trimmed().toLower()),
          _base(o.value(QStringLiteral("firestore_base")).trimmed())
    {
        const QString remote = o.value(QStringLiteral("remote_values")).trimmed();
        if (!remote.isEmpty()) {
            const QJsonDocument doc = QJsonDocument::fromJson(remote.toUtf8());
            if (!doc.isObject())
                log::console(QStringLiteral("[Host] remote_values is not a JSON object; ignored"));
            const QJsonObject obj = doc.object();
            for (auto it = obj.begin(); it != obj.end(); ++it) {
                const QJsonValue v = it.value();
                if (v.isBool())
                    _remote.insert(it.key(), v.toBool());
                else if (v.isDouble()) {
                    // Remote values are whole numbers; 2.5 or 1e300 is no value of this store.
                    if (const auto n = numbers::wholeInt64(v.toDouble()))
                        _remote.insert(it.key(), *n);
                    else
                        log::console(QStringLiteral("[Host] remote_values: %1 is not a whole number; ignored").arg(it.key()));
                } else if (v.isString())
                    _remote.insert(it.key(), v.toString());
                else if (v.isObject() || v.isArray())
                    _remote.insert(it.key(), QString::fromUtf8(v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                                                            : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)));
            }
        }
        if (o.value(QStringLiteral("engage_fixture")).trimmed() == QLatin1String("demo")) {
            const QJsonObject demo = engageFixtureRemoteValues();
            for (auto it = demo.begin(); it != demo.end(); ++it)
                if (!_remote.contains(it.key()))
                    _remote.insert(it.key(), it.value().toString());
        }
        if (_backend.startsWith(QLatin1String("delay:"))) {
            _backendDelayMs = numbers::parseWhole(_backend.mid(6), 0, kNeverMs);
            if (!_backendDelayMs) {
                HostOptions::ignored(QStringLiteral("backend"), _backend,
                                     QStringLiteral("delay:MS with MS ") + wholeRange(0, kNeverMs));
                _backend.clear();
            }
        }
        if (_backend.isEmpty())
            _backend = QStringLiteral("ok");
        if (_appCheck.isEmpty())
            _appCheck = QStringLiteral("ok");
    }

    Task<void> initializeBackend() override
    {
        if (_backend == QLatin1String("ok"))
            return Task<void>::done();
        if (_backend == QLatin1String("hang"))
            return _never.task();
        if (_backendDelayMs)
            return delayed(*_backendDelayMs);
        return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("backend initialisation failed")));
    }

    // The simulation is its own deployment: it starts without the build's
    // options, so --set backend=... acts in every run.
    bool hasOwnOptions() const override { return true; }

    Task<void> activateAppCheck() override
    {
        if (_appCheck == QLatin1String("fail"))
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("app attestation refused")));
        return Task<void>::done();
    }

    Task<std::optional<QString>> appCheckToken() override
    {
        if (_appCheck == QLatin1String("fail"))
            return Task<std::optional<QString>>::fromError(
                std::make_exception_ptr(std::runtime_error("app attestation token failed")));
        if (_appCheck == QLatin1String("none"))
            return Task<std::optional<QString>>::fromValue(std::optional<QString>());
        return Task<std::optional<QString>>::fromValue(std::optional<QString>(QStringLiteral("sim-appcheck-token")));
    }

    QString documentStoreBaseUrl() const override { return _base; }
    QVariantMap simulatedRemoteValues() const override { return _remote; }

private:
    static Task<void> delayed(qint64 ms) { co_await delay(ms); }

    QString _backend;
    std::optional<qint64> _backendDelayMs; // backend=delay:MS
    QString _appCheck;
    QString _base;
    QVariantMap _remote;
    Completer<void> _never; // a backend that never answers
};

const bool registered = SimulatedPlatform::registerInstaller("cloud", [](SimulatedPlatform& p, Host& host) {
    auto* sim = p.keep(std::make_unique<SimCloud>(p.options()));
    host.provide<CloudPlatform>(sim);
});

} // namespace
} // namespace zenvoro::host
