/*
 * Limits and sends compass anomaly events. report() checks the count and the spacing for the type,
 * records the event, then builds the parameters from the values that are present. The records are
 * static and shared by all callers in the process.
 */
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

// Scales by ten, rounds and scales back: 12.34 becomes 12.3 and -0.25 becomes -0.3.
double roundToTenth(double x) { return std::round(x * 10.0) / 10.0; }

bool CompassAnomalyReporter::report(const QString& type, const CompassAnomalyValues& v)
{
    if (_sentCountByType.value(type, 0) >= kMaxPerType)
        return false;
    const qint64 now = Clock::instance().monotonicMs();
    auto last = _lastSentByType.constFind(type);
    // With one sent at 5000 ms, the same type is refused until 35000 ms. Refused reports change no
    // record, so they do not extend the wait.
    if (last != _lastSentByType.constEnd() && now - *last < kMinSpacingMs)
        return false;

    // Recorded before the detached send, so an event that later fails to go out still uses up one
    // of the type's places.
    _sentCountByType[type] = _sentCountByType.value(type, 0) + 1;
    _lastSentByType[type] = now;
    // Runs across all types, so seq gives the overall order of the accepted reports.
    ++_sequence;

    // The order is part of the event's definition; where the service keeps
    // it, readers see the parameters as listed here.
    QList<QPair<QString, QVariant>> params;
    params.append({QStringLiteral("type"), type});
    if (v.heading)
        params.append({QStringLiteral("heading"), roundToTenth(*v.heading)});
    if (v.qiblaBearing)
        params.append({QStringLiteral("qibla_bearing"), roundToTenth(*v.qiblaBearing)});
    // Worked out from the unrounded angles, so it can differ slightly from the difference of the
    // two rounded parameters.
    if (v.heading && v.qiblaBearing)
        params.append({QStringLiteral("delta_deg"), roundToTenth(angleDifference(*v.qiblaBearing, *v.heading))});
    if (v.accuracyDeg)
        params.append({QStringLiteral("accuracy_deg"), roundToTenth(*v.accuracyDeg)});
    if (v.magFieldUt)
        params.append({QStringLiteral("mag_field_ut"), roundToTenth(*v.magFieldUt)});
    if (v.interference)
        params.append({QStringLiteral("interference"), qint64(*v.interference ? 1 : 0)});
    if (v.durationMs)
        params.append({QStringLiteral("duration_ms"), qint64(*v.durationMs)});
    params.append({QStringLiteral("seq"), qint64(_sequence)});
    detach(AnalyticsManager::sendAnalyticsEventInOrder(QStringLiteral("compass_anomaly"), params),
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
