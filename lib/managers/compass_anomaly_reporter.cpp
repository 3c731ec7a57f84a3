#include "lib/managers/compass_anomaly_reporter.h"
#include "lib/managers/analytics_manager.h"
#include "lib/utils/sensor_extension.h"
#include "runtime/clock.h"

#include <QVariantMap>
#include <cmath>

namespace zenvoro {

QHash<QString, int> CompassAnomalyReporter::_sentCountByType;
QHash<QString, qint64> CompassAnomalyReporter::_lastSentByType;
int CompassAnomalyReporter::_sequence = 0;

double roundToTenth(double x) { return std::round(x * 10.0) / 10.0; }

bool CompassAnomalyReporter::report(const QString& type, const CompassAnomalyValues& v)
{
    if (_sentCountByType.value(type, 0) >= kMaxPerType)
        return false;
    const qint64 now = Clock::instance().monotonicMs();
    auto last = _lastSentByType.constFind(type);
    if (last != _lastSentByType.constEnd() && now - *last < kMinSpacingMs)
        return false;

    _sentCountByType[type] = _sentCountByType.value(type, 0) + 1;
    _lastSentByType[type] = now;
    ++_sequence;

    QVariantMap params;
    params.insert(QStringLiteral("type"), type);
    if (v.heading)
        params.insert(QStringLiteral("heading"), roundToTenth(*v.heading));
    if (v.qiblaBearing)
        params.insert(QStringLiteral("qibla_bearing"), roundToTenth(*v.qiblaBearing));
    if (v.heading && v.qiblaBearing)
        params.insert(QStringLiteral("delta_deg"), roundToTenth(angleDifference(*v.qiblaBearing, *v.heading)));
    if (v.accuracyDeg)
        params.insert(QStringLiteral("accuracy_deg"), roundToTenth(*v.accuracyDeg));
    if (v.magFieldUt)
        params.insert(QStringLiteral("mag_field_ut"), roundToTenth(*v.magFieldUt));
    if (v.interference)
        params.insert(QStringLiteral("interference"), qint64(*v.interference ? 1 : 0));
    if (v.durationMs)
        params.insert(QStringLiteral("duration_ms"), qint64(*v.durationMs));
    params.insert(QStringLiteral("seq"), qint64(_sequence));
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("compass_anomaly"), params),
           QStringLiteral("[CompassAnomaly]"));
    return true;
}

void CompassAnomalyReporter::resetForTests()
{
    _sentCountByType.clear();
    _lastSentByType.clear();
    _sequence = 0;
}

} // namespace zenvoro
