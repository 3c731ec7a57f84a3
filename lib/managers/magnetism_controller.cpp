/*
 * Watches the strength of the magnetic field and warns when it rises too far above a learned
 * baseline. Samples feed one window that two periodic timers read: checkTick learns the baseline,
 * keeps hasInterference and raises the toast, and anomalyTick compares the window with that
 * baseline to open the calibration page. Neither warning can come before enough readings have
 * seeded the baseline. pause() keeps the baseline for the next start, while stop() discards it.
 */
#include "lib/managers/magnetism_controller.h"
#include "runtime/state_dump.h"
#include <QJsonObject>
#include "lib/collaborators/missing.h"
#include "lib/managers/compass_anomaly_reporter.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/platform/host.h"
#include "runtime/log.h"
#include "runtime/task.h"

#include <cmath>
#include <exception>
#include <memory>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Magnetism] ");
std::unique_ptr<MagnetismController>& holder()
{
    // Held by pointer so that resetForTests can destroy the controller and the next instance()
    // builds a fresh one; references taken before the reset then dangle.
    static std::unique_ptr<MagnetismController> h;
    return h;
}
// Right-to-left embedding, so the sentence lays out right to left.
constexpr QChar kRle = QChar(0x202B);
} // namespace

MagnetismController& MagnetismController::instance()
{
    auto& h = holder();
    if (!h)
        h = std::make_unique<MagnetismController>();
    return *h;
}

void MagnetismController::resetForTests() { holder().reset(); }

MagnetismController::MagnetismController(QObject* parent) : QObject(parent)
{
    // What a host run can check afterwards: the toast lasts 5 s, so the last
    // one shown is kept with a count.
    StateDump::add(QStringLiteral("magnetism"), [this] {
        return QJsonValue(QJsonObject{{QStringLiteral("hasInterference"), hasInterference},
                                      {QStringLiteral("anomalyScreenShown"), _anomalyScreenShown},
                                      {QStringLiteral("toastsShown"), _toastsShown},
                                      {QStringLiteral("lastToastText"), _lastToastText},
                                      {QStringLiteral("lastToastRightToLeft"), _lastToastRtl}});
    }, this);
}

QStringList MagnetismController::Collaborators::missing() const
{
    return missingCollaborators({{"fullScreenAd", fullScreenAd}, {"navigator", navigator}, {"translator", translator}});
}

MagnetismController::~MagnetismController()
{
    // Timers and the subscription are members and cancel themselves; nothing
    // runs against this object afterwards.
}

bool MagnetismController::_fullScreenAdShowing() const
{
    return _c.fullScreenAd && _c.fullScreenAd->fullScreenAdShowing();
}

bool MagnetismController::_hasNavigatorContext() const
{
    return _c.navigator && _c.navigator->hasContext();
}

void MagnetismController::startMagnetometer()
{
    // pause() cancelled the timers and the stream, so all of them are started again below; a
    // baseline learned earlier is still there and needs no new seeding.
    if (isPaused)
        isPaused = false;
    else if (isRunning && _checkTimer.isActive())
        return;
    // Running without its check (the app was detached, which cancels only the
    // check) starts the check again, or interference would go unseen for the
    // rest of the run.
    isRunning = true;
    if (!_fieldSubscription.isActive()) {
        if (auto* compass = platform<CompassPlatform>()) {
            _fieldSubscription = compass->magnetometerEvents(kSamplingPeriodUs)
                                     .listen([this](const MagnetometerEvent& e) { _onSample(e); },
                                             [](const StreamError& err) {
                                                 log::d(kTag + QStringLiteral("magnetometer error: ") + err.code);
                                             });
        } else {
            log::d(kTag + QStringLiteral("no magnetometer"));
        }
    }
    _checkTimer.startPeriodic(kCheckPeriodMs, [this] { checkTick(); });
    _checkTimerCreated = true;
    if (!_anomalyTimer.isActive())
        _anomalyTimer.startPeriodic(kAnomalyPeriodMs, [this] { anomalyTick(); });
}

void MagnetismController::_onSample(const MagnetometerEvent& e)
{
    lastX = e.x;
    lastY = e.y;
    lastZ = e.z;
    // The length of the vector does not depend on how the phone is turned: (30, 0, 40) and (0, 50,
    // 0) both give 50.
    _fieldWindow.add(std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z));
}

void MagnetismController::_stopFieldStream()
{
    _fieldSubscription.cancel();
    _anomalyTimer.cancel();
    // Samples from before the break must not count after a restart, and an anomaly has to be
    // entered afresh.
    _fieldWindow.reset();
    _anomalyState.reset();
}

void MagnetismController::pause()
{
    // Before the first start there is nothing to stop, and isPaused stays as it was.
    if (_checkTimerCreated) {
        isPaused = true;
        _checkTimer.cancel();
        _stopFieldStream();
    }
    dismissToast();
}

void MagnetismController::stop()
{
    isRunning = false;
    _checkTimer.cancel();
    dismissToast();
    _stopFieldStream();
    baseline.reset();
    baselineSeeds.clear();
    hasInterference = false;
    interferenceTicks = 0;
}

void MagnetismController::setPageIndex(int index)
{
    if (index == _pageIndex)
        return;
    _pageIndex = index;
    // On page 2 the toast is left to the next checkTick, whose pause() takes it down. Leaving that
    // page restarts nothing here: that takes a call to startMagnetometer.
    if (index != 2)
        dismissToast();
}

void MagnetismController::checkTick()
{
    try {
        if (_pageIndex == 2 || _pageIndex == 3) {
            pause();
            return;
        }
        const auto m = _fieldWindow.value();
        if (!m)
            return;
        if (lastX && lastY && lastZ)
            evaluateField(*m);
    } catch (...) {
        log::d(kTag + QStringLiteral("check failed: ") + describeException(std::current_exception()));
        stop();
    }
}

void MagnetismController::evaluateField(double m)
{
    if (!baseline) {
        if (m >= kMinBaselineUt)
            baselineSeeds.append(m);
        // Four usable readings make the baseline, which is the third smallest of them: 44, 90, 47
        // and 46 give 47, so a single spike does not set it.
        if (baselineSeeds.size() > 3) {
            QList<double> sorted = baselineSeeds;
            std::sort(sorted.begin(), sorted.end());
            baseline = sorted.at(sorted.size() / 2);
        }
        hasInterference = false;
        return;
    }
    const double b = *baseline;
    const double d = m - b;
    if (hasInterference) {
        ++interferenceTicks;
        // The baseline stays frozen during interference, so the disturbance is not learned as
        // normal before the reseed limit is reached.
        if (d < kClearDeltaUt) {
            hasInterference = false;
            interferenceTicks = 0;
        } else if (interferenceTicks >= kReseedTicks) {
            // Disturbed for about 45 s: this is the new normal.
            baseline = m;
            hasInterference = false;
            interferenceTicks = 0;
        }
        return;
    }
    // The difference is signed, so a weaker field is not interference but pulls the baseline down:
    // 50 with a reading of 40 becomes 0.9 * 50 + 0.1 * 40 = 49.
    if (d <= kInterferenceDeltaUt) {
        baseline = 0.9 * b + 0.1 * m;
        return;
    }
    // Report and toast come once per episode, because later ticks find hasInterference set and
    // take the branch above.
    CompassAnomalyValues v;
    v.magFieldUt = m;
    v.interference = true;
    CompassAnomalyReporter::report(QStringLiteral("magnetic_interference"), v);
    hasInterference = true;
    interferenceTicks = 0;
    _showToast();
}

void MagnetismController::anomalyTick()
{
    const auto m = _fieldWindow.value();
    if (!m || !baseline || _pageIndex == 2 || _pageIndex == 3)
        return;
    const double d = *m - *baseline;
    // One limit for entering the anomaly and another for staying in it, so the state does not hang
    // on a single value.
    const bool input = _anomalyState.value() ? d > kAnomalyKeepUt : d >= kAnomalyEnterUt;
    if (_anomalyState.update(input) && _anomalyState.value())
        _openCalibrationPage();
}

void MagnetismController::_openCalibrationPage()
{
    if (!RemoteConfigHelper::instance().getBool(QStringLiteral("calibrate_session_screen")))
        return;
    if (_anomalyScreenShown || _calibrationScreens >= 1 || _fullScreenAdShowing() || !_hasNavigatorContext())
        return;
    // Set before the push, so an anomaly tick that arrives while the page opens cannot push it
    // twice.
    _anomalyScreenShown = true;
    dismissToast();
    const QString route = QStringLiteral("/calibrateinapp");
    _c.navigator->pushRoute(route);
}

void MagnetismController::_showToast()
{
    // A toast held back here is not shown later in the same episode, since evaluateField calls
    // this only at the onset.
    if (_pageIndex == 4 || _calibrationScreens >= 1 || _fullScreenAdShowing() || !_hasNavigatorContext())
        return;
    dismissToast();
    const QString key = QStringLiteral("MagneticToast");
    QString text = _c.translator ? _c.translator->translate(key) : QString();
    if (text.isEmpty())
        text = QStringLiteral("Magnetic interference detected around you. There may be a deviation in the Qibla "
                              "direction.");
    _toastRtl = _c.translator && _c.translator->isRtl();
    _toastText = _toastRtl ? QString(kRle) + text : text;
    _toastVisible = true;
    ++_toastsShown;
    _lastToastText = _toastText;
    _lastToastRtl = _toastRtl;
    _toastTimer.start(kToastDurationMs, [this] { dismissToast(); });
    emit changed();
}

void MagnetismController::dismissToast()
{
    _toastTimer.cancel();
    // Callers need not know whether a toast is up: changed goes out only when one is taken down.
    if (!_toastVisible)
        return;
    _toastVisible = false;
    emit changed();
}

} // namespace zenvoro
