/*
 * Reports the steps of the onboarding experiment, each as one analytics event and one console line
 * tagged "[OB]". The methods are static and keep nothing between calls, so they can be called in
 * any order, and a repeated call reports again.
 */
#include "lib/managers/ob_analytics.h"
#include "lib/managers/analytics_manager.h"
#include "runtime/log.h"

namespace zenvoro {

void ObAnalytics::modeSelected(NetworkBand band, const QString& experience, const QString& reason, DeviceTier tier)
{
    // Converted once, so that the event and the console line carry the same texts.
    const QString tierText = deviceTierName(tier);
    const QString bandText = networkBandName(band);
    AnalyticsManager::sendAnalyticsEvent(QStringLiteral("ob_mode_selected"), {
                                                                                 {QStringLiteral("experience"), experience},
                                                                                 {QStringLiteral("tier"), tierText},
                                                                                 {QStringLiteral("band"), bandText},
                                                                                 {QStringLiteral("reason"), reason},
                                                                             });
    // Passing the four texts in one arg() call fills the places in a single pass. A "%2" inside
    // experience would stay as written, while chained calls would replace it with a later value.
    log::console(QStringLiteral("[OB] mode_selected exp=%1 tier=%2 band=%3 reason=%4").arg(experience, tierText, bandText, reason));
}

void ObAnalytics::fallbackTriggered(const QString& reason)
{
    // Both ends of the change are fixed texts; only the reason differs between calls.
    AnalyticsManager::sendAnalyticsEvent(QStringLiteral("ob_fallback_triggered"), {
                                                                                      {QStringLiteral("from"), QStringLiteral("satellite")},
                                                                                      {QStringLiteral("to"), QStringLiteral("normal")},
                                                                                      {QStringLiteral("reason"), reason},
                                                                                  });
    log::console(QStringLiteral("[OB] fallback_triggered satellite->normal reason=") + reason);
}

void ObAnalytics::calibrationSkipped()
{
    AnalyticsManager::sendAnalyticsEvent(QStringLiteral("ob_calibration_skipped"));
    log::console(QStringLiteral("[OB] calibration_skipped"));
}

void ObAnalytics::calibrationCompleted()
{
    AnalyticsManager::sendAnalyticsEvent(QStringLiteral("ob_calibration_completed"));
    log::console(QStringLiteral("[OB] calibration_completed"));
}

} // namespace zenvoro
