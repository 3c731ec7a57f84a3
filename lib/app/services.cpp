#include "lib/app/services.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"

namespace zenvoro {

QList<QPair<QString, qint64>> Services::_seqTimings;
QMap<QString, QString> Services::_perfAttrs;
bool Services::backendReady = false;

Task<void> Services::init()
{
    // 1. Localisation set-up and early connectivity read (started, not awaited).

    // 2. The local store.
    co_await _openStore();

    // 3.-7. Early ad start, cloud backend, attribution client, hooks, consent
    // and ads.

    // 8. Send the held timings.
    _updatePerfAttrs();
    _flushSeqTimings();

    // 9.-10. Compass channel start-up handler, fire-and-forget tasks.
    co_return;
}

Task<void> Services::_openStore()
{
    Stopwatch sw;
    sw.start();
    try {
        if (Host* host = Host::current(); host && !host->dataDir.isEmpty())
            CacheHelper::setDataDirectory(host->dataDir);
        co_await CacheHelper::instance().initializeHive();
    } catch (...) {
        log::e(QStringLiteral("local store could not be opened: ") + describeException(std::current_exception()));
    }
    sw.stop();
    _seqTimings.append({QStringLiteral("init_hive_dotenv"), sw.elapsedMs()});
}

void Services::_updatePerfAttrs()
{
    _perfAttrs = {{QStringLiteral("clarity_on"), RemoteConfigHelper::instance().getBool(QStringLiteral("enabled_clarity"))
                                                     ? QStringLiteral("true")
                                                     : QStringLiteral("false")}};
}

void Services::_flushSeqTimings()
{
    const auto timings = std::exchange(_seqTimings, {});
    for (const auto& [name, ms] : timings)
        PerfTracer::record(name, ms, _perfAttrs);
}

void Services::resetForTests()
{
    _seqTimings.clear();
    _perfAttrs.clear();
    backendReady = false;
}

} // namespace zenvoro
