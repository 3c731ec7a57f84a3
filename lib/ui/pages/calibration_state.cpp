/*
 * Turns compass events and elapsed time into a calibration verdict and carries out the ways off
 * the page. onCompassEvent() only records accuracy and heading, while a periodic evaluate() judges
 * them and sets or clears _calibrated. progress() is computed on demand from the recorded values
 * and the stopwatch. Each exit passes through _leaveOnboarding() or _close(), which set _left so
 * that further taps are ignored.
 */
#include "lib/ui/pages/calibration_state.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/magnetism_controller.h"
#include "lib/managers/ob_analytics.h"
#include "lib/platform/host.h"
#include "lib/routing/navigation_route.h"
#include "lib/routing/navigation_service.h"
#include "lib/utils/cache_helper.h"

#include <algorithm>

namespace zenvoro {

namespace {
void send(const QString& name) { detach(AnalyticsManager::sendAnalyticsEvent(name), QStringLiteral("[Calibration] ") + name); }

QColor blend(QRgb a, QRgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}
} // namespace

void CalibrationAnalytics::completed(CalibrationFunnel funnel)
{
    if (funnel == CalibrationFunnel::onboarding)
        ObAnalytics::calibrationCompleted();
    else
        send(QStringLiteral("session_calibration_completed"));
}

void CalibrationAnalytics::skipped(CalibrationFunnel funnel)
{
    if (funnel == CalibrationFunnel::onboarding)
        ObAnalytics::calibrationSkipped();
    else
        send(QStringLiteral("session_calibration_skipped"));
}

CalibrationState::CalibrationState(QObject* parent) : QObject(parent) {}

// Detaches only after a start, so that the attach and detach calls to the shared controller stay
// in balance.
CalibrationState::~CalibrationState()
{
    if (_started)
        MagnetismController::instance().calibrationScreenDetached();
}

// Any name other than "session" selects onboarding.
void CalibrationState::setFunnelName(const QString& name)
{
    const CalibrationFunnel f = name == QLatin1String("session") ? CalibrationFunnel::session : CalibrationFunnel::onboarding;
    if (f == _funnel)
        return;
    _funnel = f;
    emit changed();
}

void CalibrationState::start()
{
    if (_started)
        return;
    _started = true;
    MagnetismController::instance().calibrationScreenAttached();
    if (auto* compass = platform<CompassPlatform>())
        _compass = compass->compassEvents().listen([this](const CompassEvent& e) { onCompassEvent(e); });
    _evaluation.startPeriodic(kEvaluationMs, [this] { evaluate(); });
}

// An accuracy of 45 or worse gives 0, 30 gives 0.5, and 15 or better gives 1. A negative accuracy
// stands for unknown.
double CalibrationState::quality(bool hasHeading, double accuracy)
{
    if (!hasHeading)
        return 0;
    if (accuracy < 0)
        return kUnknownAccuracyQuality;
    return std::clamp((45.0 - accuracy) / 30.0, 0.0, 1.0);
}

// The smaller value wins: accuracy 15 after 1100 ms gives min(1, 0.5) = 0.5, and accuracy 30 stays
// at 0.5 however long it lasts.
double CalibrationState::progressOf(bool hasHeading, double accuracy, qint64 sinceFirstHeadingMs)
{
    if (!hasHeading)
        return 0;
    const double time = std::clamp(double(sinceFirstHeadingMs) / double(kFullProgressMs), 0.0, 1.0);
    return std::min(quality(hasHeading, accuracy), time);
}

// Two blends meet at 0.5, where both give the middle colour, so there is no jump. For x = 0.25 the
// first blend is half way: RGB 229, 96, 43.
QColor CalibrationState::colorFor(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    if (x < 0.5)
        return blend(0xFFEA1717, 0xFFE0A83E, x / 0.5);
    return blend(0xFFE0A83E, 0xFF4E9F75, (x - 0.5) / 0.5);
}

double CalibrationState::progress() const { return progressOf(_hasHeading, _accuracy, _headingStopwatch.elapsedMs()); }

QColor CalibrationState::progressColor() const
{
    const double p = progress();
    // While calibrated, progress may sink to 0.9 without losing the state; the floor keeps the
    // colour at its final shade meanwhile.
    return colorFor(_calibrated ? std::max(p, 0.999) : p);
}

QString CalibrationState::status() const
{
    if (!_hasHeading)
        return QStringLiteral("finding");
    return _calibrated ? QStringLiteral("calibrated") : QStringLiteral("calibrating");
}

void CalibrationState::onCompassEvent(const CompassEvent& e)
{
    const bool eventHasHeading = e.heading.has_value() || e.headingForCameraMode.has_value();
    _accuracy = e.accuracy && *e.accuracy >= 0 ? *e.accuracy : -1;
    // Tested before _hasHeading is updated below, so the stopwatch starts at the first heading
    // only. Later events without a heading neither restart it nor clear the flag.
    if (eventHasHeading && !_hasHeading)
        _headingStopwatch.start();
    _hasHeading = _hasHeading || eventHasHeading;
    emit changed();
}

void CalibrationState::evaluate()
{
    std::optional<bool> raw;
    if (_hasHeading) {
        if (_accuracy < 0)
            raw = false;
        else
            raw = _ownInterference.value() ? _accuracy > 30 : _accuracy >= 45;
    }
    // Updated even while the magnetometer decides, so the page's own estimate is current if that
    // one stops or pauses. Before the first heading there is nothing to judge and the estimate
    // stays as it is.
    if (raw)
        _ownInterference.update(*raw);
    const auto& magnet = MagnetismController::instance();
    const bool disturbed = magnet.isRunning && !magnet.isPaused ? magnet.isMagneticAnomaly() : _ownInterference.value();
    _interference = disturbed;
    const double p = progress();
    // The two limits keep the state from flickering. Once the time is full, it takes an accuracy
    // of about 15 to become calibrated, and only one worse than 18, where (45 - 18) / 30 = 0.9,
    // loses it.
    if (!_calibrated && p >= 0.999 && !disturbed)
        _calibrated = true;
    else if (_calibrated && (p < 0.9 || disturbed))
        _calibrated = false;
    // Progress moves with time too, so the page hears of it at every evaluation.
    emit changed();
}

void CalibrationState::continueTapped()
{
    // Continue works only while calibrated, unlike Later. _left stops a second tap from sending
    // the events and navigating again.
    if (!_calibrated || _left)
        return;
    CalibrationAnalytics::completed(_funnel);
    if (_funnel == CalibrationFunnel::onboarding) {
        send(QStringLiteral("compass_calibration_complete"));
        _leaveOnboarding();
    } else {
        _close();
    }
}

void CalibrationState::laterTapped()
{
    if (_left)
        return;
    CalibrationAnalytics::skipped(_funnel);
    if (_funnel == CalibrationFunnel::onboarding)
        _leaveOnboarding();
    else
        _close();
}

void CalibrationState::backPressed()
{
    if (_left)
        return;
    if (_funnel == CalibrationFunnel::session) {
        _close();
        return;
    }
    // With the flag on, the back gesture does nothing during onboarding.
    if (!RemoteConfigHelper::instance().getBool(QStringLiteral("dynamic_ob_enabled")))
        _leaveOnboarding(); // as Later, without an event
}

void CalibrationState::_leaveOnboarding()
{
    _left = true;
    // Set for Continue, Later and back alike, so the mark says that the onboarding page was left,
    // not that the compass became calibrated.
    CacheHelper::instance().setCalibrationCompleted();
    detach(NavigationService::instance().navigateToPageClear(QString::fromLatin1(NavigationRoute::home)),
           QStringLiteral("[Calibration] home"));
}

void CalibrationState::_close()
{
    _left = true;
    NavigationService::instance().pop();
}

} // namespace zenvoro
