/*
 * Passes events, user properties, default parameters and performance traces to the platform
 * services, skipping a service that is not there. An event name is cut, checked and handed over
 * without waiting, then also given to ClarityManager, whatever became of the first hand-over.
 * Event and user-property failures end in the developer log, trace failures are dropped, and
 * initAnalytics lets its own through to whoever awaits it. The currency is derived from the device
 * region and becomes a default event parameter.
 */
#include "lib/managers/analytics_manager.h"
#include "lib/managers/clarity_manager.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/currency/country_currency.h"
#include "runtime/log.h"

#include <stdexcept>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Analytics] ");

QString describe(std::exception_ptr e) { return describeException(std::move(e)); }

// Failures the service reports after the hand-over only reach the developer log.
template <typename T> void logLateFailure(const Task<T>& task, const QString& what)
{
    auto st = task.state();
    // Not owning: a call that never answers must not keep itself alive.
    st->addCallback([weak = std::weak_ptr(st), what] {
        const auto st = weak.lock();
        if (st && st->error)
            log::d(kTag + what + QStringLiteral(": ") + describe(st->error));
    });
}

// Region codes the toolkit's locale replaces by their current ones.
QString currentRegionCode(QString region)
{
    static const QMap<QString, QString> replaced{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    // Unlisted codes pass unchanged: "ZR" becomes "CD", while "FR" or an empty region stays as it
    // is.
    return replaced.value(region, region);
}
} // namespace

// Matching is exact and case-sensitive, against the name after it was cut.
const QSet<QString>& AnalyticsManager::reservedEventNames()
{
    static const QSet<QString> names{
        QStringLiteral("ad_activeview"),
        QStringLiteral("ad_click"),
        QStringLiteral("ad_exposure"),
        QStringLiteral("ad_impression"),
        QStringLiteral("ad_query"),
        QStringLiteral("ad_reward"),
        QStringLiteral("adunit_exposure"),
        QStringLiteral("app_background"),
        QStringLiteral("app_clear_data"),
        QStringLiteral("app_exception"),
        QStringLiteral("app_remove"),
        QStringLiteral("app_store_refund"),
        QStringLiteral("app_store_subscription_cancel"),
        QStringLiteral("app_store_subscription_convert"),
        QStringLiteral("app_store_subscription_renew"),
        QStringLiteral("app_update"),
        QStringLiteral("app_upgrade"),
        QStringLiteral("dynamic_link_app_open"),
        QStringLiteral("dynamic_link_app_update"),
        QStringLiteral("dynamic_link_first_open"),
        QStringLiteral("error"),
        QStringLiteral("first_open"),
        QStringLiteral("first_visit"),
        QStringLiteral("in_app_purchase"),
        QStringLiteral("notification_dismiss"),
        QStringLiteral("notification_foreground"),
        QStringLiteral("notification_open"),
        QStringLiteral("notification_receive"),
        QStringLiteral("os_update"),
        QStringLiteral("screen_view"),
        QStringLiteral("session_start"),
        QStringLiteral("session_start_with_rollout"),
        QStringLiteral("user_engagement"),
    };
    return names;
}

QString AnalyticsManager::_fitEventName(const QString& name)
{
    // A name of 45 characters loses its last 5, so two long names that differ only after the 40th
    // are logged as one event.
    return name.size() <= maxEventNameLength ? name : name.left(maxEventNameLength);
}

AnalyticsPlatform* AnalyticsManager::_analytics() { return platform<AnalyticsPlatform>(); }

Task<void> AnalyticsManager::sendAnalyticsEvent(const QString& name, const QVariantMap& parameters)
{
    // Cut first, so that the reserved check, the service, the log and session replay use the same
    // name.
    const QString fitted = _fitEventName(name);
    try {
        QVariantMap copy;
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
            // The throw is caught within this method: one null value drops the whole event rather
            // than just that parameter, and the log names the key.
            if (!it.value().isValid() || it.value().isNull())
                throw std::invalid_argument("parameter " + it.key().toStdString() + " has a null value");
            copy.insert(it.key(), it.value());
        }
        if (!reservedEventNames().contains(fitted)) {
            // The returned task is not awaited. The catch below sees a throw during the call; a
            // later failure reaches the log through logLateFailure.
            if (AnalyticsPlatform* a = _analytics())
                logLateFailure(a->logEvent(fitted, copy), QStringLiteral("Error sending event ") + fitted);
        }
    } catch (...) {
        log::d(kTag + QStringLiteral("Error sending event ") + fitted + QStringLiteral(": ") + describe(std::current_exception()));
    }
    // Outside the try, so reserved and rejected events are mirrored too, by name and without
    // parameters.
    ClarityManager::instance().sendEvent(fitted);
    // Already complete: awaiting it says nothing about delivery.
    return Task<void>::done();
}

Task<void> AnalyticsManager::setUserProperty(const QString& name, const QString& value)
{
    try {
        // Unlike an event, this waits for the service, so the catch also covers a failure that
        // comes later.
        if (AnalyticsPlatform* a = _analytics())
            co_await a->setUserProperty(name, value);
    } catch (...) {
        log::d(kTag + QStringLiteral("Error setting user property ") + name + QStringLiteral(": ") +
               describe(std::current_exception()));
    }
}

Task<void> AnalyticsManager::initAnalytics()
{
    AnalyticsPlatform* a = _analytics();
    if (!a)
        co_return;
    QVariantMap defaults;
    // Worked out when this runs; a region changed afterwards does not alter the default by itself.
    defaults.insert(QStringLiteral("currency"), currency());
    co_await a->setDefaultEventParameters(defaults);
}

QString AnalyticsManager::currency()
{
    QString region;
    if (auto* d = platform<DeviceInfoPlatform>())
        region = currentRegionCode(d->regionCode());
    // Without a device platform the lookup gets an empty region.
    return currencyForRegion(region);
}

void PerfTracer::record(const QString& name, qint64 durationMs, const QMap<QString, QString>& attributes)
{
    _emit(name, durationMs, attributes);
}

void PerfTracer::_emit(const QString& name, qint64 durationMs, const QMap<QString, QString>& attributes)
{
    // A trace that cannot be sent is abandoned without a word.
    try {
        // The result is discarded, so the catch covers just a throw during the call itself.
        if (auto* p = platform<PerformancePlatform>())
            (void)p->recordTrace(name, durationMs, attributes);
    } catch (...) {
    }
}

} // namespace zenvoro
