#pragma once
// The analytics facade: events (names cut to 40 characters, reserved names and
// events with a null parameter dropped), user properties, and every event name
// mirrored to session replay while it runs.
#include "runtime/task.h"
#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace zenvoro {

class AnalyticsPlatform;

class AnalyticsManager {
public:
    // Parameter values are texts, integers or reals. Never fails.
    static Task<void> sendAnalyticsEvent(const QString& name, const QVariantMap& parameters = {});
    // The same, keeping the parameters in the given order where the service
    // (or the host's events file) can show it.
    static Task<void> sendAnalyticsEventInOrder(const QString& name, const QList<QPair<QString, QVariant>>& parameters);
    static Task<void> setUserProperty(const QString& name, const QString& value);
    static Task<void> initAnalytics();
    static QString currency();

    // The longest event name the analytics service takes.
    static constexpr int maxEventNameLength = 40;
    // Names the analytics service keeps for its own events; never logged by us.
    static const QSet<QString>& reservedEventNames();
    static QString _fitEventName(const QString& name);

private:
    static AnalyticsPlatform* _analytics();
};

// Named performance traces; recording returns at once, failures are dropped.
class PerfTracer {
public:
    static void record(const QString& name, qint64 durationMs, const QMap<QString, QString>& attributes = {});

private:
    static void _emit(const QString& name, qint64 durationMs, const QMap<QString, QString>& attributes);
};

} // namespace zenvoro
