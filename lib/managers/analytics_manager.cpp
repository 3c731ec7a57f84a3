// Temporary minimal facade so that every component links; replaced by the
// full analytics facade.
#include "lib/managers/analytics_manager.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/host.h"

namespace zenvoro {

Task<void> AnalyticsManager::sendAnalyticsEvent(const QString& name, const QVariantMap& parameters)
{
    if (auto* a = platform<AnalyticsPlatform>())
        detach(a->logEvent(name.left(40), parameters), QStringLiteral("[Analytics]"));
    return Task<void>::done();
}

Task<void> AnalyticsManager::setUserProperty(const QString& name, const QString& value)
{
    if (auto* a = platform<AnalyticsPlatform>())
        detach(a->setUserProperty(name, value), QStringLiteral("[Analytics]"));
    return Task<void>::done();
}

Task<void> AnalyticsManager::initAnalytics() { return Task<void>::done(); }

QString AnalyticsManager::currency() { return QStringLiteral("USD"); }

void PerfTracer::record(const QString& name, qint64 durationMs, const QMap<QString, QString>& attributes)
{
    if (auto* p = platform<PerformancePlatform>())
        detach(p->recordTrace(name, durationMs, attributes), QStringLiteral("[Perf]"));
}

} // namespace zenvoro
