/*
 * Runs the sun-shadow check on top of the camera view. Camera frames pass the gate to the shadow
 * detector, while a periodic dwell timer gathers heading, sun height, shadow and route into one
 * input for the hold machine. When a hold completes, the mode records it, captures the picture
 * from a post-frame callback and, after a short delay, opens the success page. attach() starts the
 * session and the timer, detach() stops the timers and flushes the record; frames and ticks
 * outside that span are ignored.
 */
#include "lib/ui/organisms/ar/istiwa_camera_view_mode.h"

#include "lib/managers/istiwa_event_record_service.h"
#include "lib/managers/location_manager.h"
#include "lib/routing/navigation_service.h"
#include "lib/ui/organisms/ar/ar_analytics.h"
#include "lib/ui/organisms/ar/ar_pseudo_view_controller.h"
#include "lib/ui/organisms/ar/ar_services.h"
#include "lib/ui/pages/istiwa_page_controllers.h"
#include "lib/utils/istiwa_shadow_detector.h"
#include "lib/utils/vibration_service.h"
#include "runtime/frame.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Istiwa] ");

// The first threshold of the detector that a reading fails, for the console.
QString firstFailing(const ShadowReading& r)
{
    // The tests are negated passes, so a NaN counts as failing.
    if (!(r.bright >= 105))
        return QStringLiteral("bright");
    if (!(r.contrast >= 45))
        return QStringLiteral("contrast");
    if (!(r.darkFrac >= 0.15 && r.darkFrac <= 0.82))
        return QStringLiteral("darkFrac");
    if (!(r.elongation >= 1.2))
        return QStringLiteral("elongation");
    if (!(r.cover >= 0.5))
        return QStringLiteral("cover");
    if (!(r.off <= 0.35))
        return QStringLiteral("off");
    // One good reading lifts the gate's score from 0 to 1, short of the 2 it needs, so the log can
    // report no failing threshold while the shadow still counts as absent.
    return QStringLiteral("none");
}
// A record left from an earlier session goes first; the participation counts
// even when the view has gone meanwhile.
Task<void> startSession()
{
    co_await IstiwaEventRecordService::flushPendingIfAny();
    IstiwaEventRecordService::markParticipated();
}
} // namespace

IstiwaCameraViewMode::IstiwaCameraViewMode(QObject* parent) : ArCameraViewMode(parent) {}

IstiwaCameraViewMode::~IstiwaCameraViewMode() { detach(); }

void IstiwaCameraViewMode::attach(ArPseudoViewController& view)
{
    // A second attach is ignored, even with another view, until detach() has run.
    if (_attached)
        return;
    _attached = true;
    _view = &view;
    IstiwaEventRecordService::beginSession();
    // Qualified because the member detach() hides the free function of that name.
    zenvoro::detach(startSession(), kTag);
    _dwell.startPeriodic(IstiwaHoldMachine::kTickMs, [this] { onDwellTick(); });
}

void IstiwaCameraViewMode::detach()
{
    // The destructor calls this too, so an earlier detach must not flush the record a second time.
    if (!_attached)
        return;
    _attached = false;
    _dwell.cancel();
    _navigate.cancel();
    _foundAlert.cancel();
    zenvoro::detach(IstiwaEventRecordService::flush(), kTag);
}

QUrl IstiwaCameraViewMode::overlayComponent() const { return QUrl(QStringLiteral("qrc:/ui/organisms/ar/IstiwaModeOverlay.qml")); }

void IstiwaCameraViewMode::onCameraFrame(const CameraFrame& frame)
{
    if (!_attached || !_gate.takeFrame(Clock::instance().monotonicMs()))
        return;
    // Taken before onReading(), so that changed() goes out when the hysteresis flips and not on
    // each analysed frame.
    const bool before = _gate.shadowPresent();
    try {
        const ShadowReading r = IstiwaShadowDetector::analyze(frame.bytes, qsizetype(frame.bytesPerRow) * frame.height, frame.width,
                                                              frame.height, frame.bytesPerRow);
        _gate.onReading(r.present);
        const qint64 now = Clock::instance().monotonicMs();
        if (before != _gate.shadowPresent()) {
            log::d(kTag + QStringLiteral("shadow %1 (%2)").arg(_gate.shadowPresent() ? "seen" : "lost", r.toString()));
            emit changed();
        } else if (!_gate.shadowPresent() && now - _lastDiagnosticMs >= 1500) {
            // Limits this message to one per 1500 ms; the field starts at -100000 so that the
            // first is not held back.
            _lastDiagnosticMs = now;
            log::d(kTag + QStringLiteral("no shadow: %1 fails (%2)").arg(firstFailing(r), r.toString()));
        }
    } catch (const std::exception& e) {
        log::d(kTag + QStringLiteral("frame dropped: ") + QString::fromUtf8(e.what()));
    }
}

void IstiwaCameraViewMode::onFrameStreamStopped()
{
    // A shadow seen before the stop has to be confirmed by two new readings.
    _gate.reset();
    emit changed();
}

bool IstiwaCameraViewMode::acceptsAlignment() { return _view && _view->isRouteCurrent(); }

void IstiwaCameraViewMode::onAligned()
{
    // foundAlert() is the timer's own active state, so changed() is sent as it starts and again
    // when it fires.
    _foundAlert.start(kFoundAlertMs, [this] { emit changed(); });
    emit changed();
}

std::optional<SunPosition> IstiwaCameraViewMode::currentSun()
{
    LocationManager* location = ArServices::current().location;
    if (!location)
        return std::nullopt;
    return _sun.current(Clock::instance().monotonicMs(), Clock::instance().now(), location->hasFix(), location->position().latitude,
                        location->position().longitude);
}

IstiwaHoldInput IstiwaCameraViewMode::_input()
{
    // Whatever cannot be read keeps a default that fails ready(): no reading, accuracy -1, no sun
    // height.
    IstiwaHoldInput in;
    if (_view && _view->headingController()) {
        if (const auto& r = _view->headingController()->reading()) {
            in.hasReading = true;
            in.aligned = r->aligned;
            in.accuracy = r->accuracy;
        }
    }
    if (const auto sun = currentSun())
        in.sunElevationDeg = sun->elevationDeg;
    in.shadowPresent = _gate.shadowPresent();
    in.routeCurrent = _view && _view->isRouteCurrent();
    in.capturing = _capturing;
    return in;
}

bool IstiwaCameraViewMode::hasReading() const { return _view && _view->headingController() && _view->headingController()->reading(); }

double IstiwaCameraViewMode::shadowDeg() const
{
    if (!hasReading())
        return 0;
    LocationManager* location = ArServices::current().location;
    const double qibla = location ? location->degreeOfQibla() : 0;
    return istiwaShadowDeg(qibla, _view->headingController()->reading()->heading);
}

// _input() cannot be const because asking for the sun may refill its cache; the cast lets this
// getter apply the same conditions as the hold.
bool IstiwaCameraViewMode::ready() const { return const_cast<IstiwaCameraViewMode*>(this)->_input().ready(); }

void IstiwaCameraViewMode::onDwellTick()
{
    if (!_attached || !_view || _view->isDisposed())
        return;
    const double before = _hold.holdProgress();
    switch (_hold.onTick(Clock::instance().monotonicMs(), _input())) {
    case IstiwaHoldMachine::Outcome::SecondTick:
        VibrationService::instance().tick();
        break;
    case IstiwaHoldMachine::Outcome::Completed:
        VibrationService::instance().vibrate();
        _verify();
        break;
    case IstiwaHoldMachine::Outcome::None:
        break;
    }
    // With no hold running the progress stays 0, yet the heading, sun and readiness may have
    // moved, so the overlay is notified on each such tick.
    if (before != _hold.holdProgress() || _hold.holdProgress() == 0)
        emit changed();
}

void IstiwaCameraViewMode::_verify()
{
    if (_capturing)
        return;
    // Blocks further holds until _captureAndOpen() clears it, since the input carries this flag.
    _capturing = true;
    emit changed();
    if (_view && _view->analytics())
        _view->analytics()->istiwaQiblaVerified();
    // Recorded before the capture, so a failed picture does not lose the verified qibla.
    IstiwaEventRecordService::markFoundQibla();
    // The mode may be destroyed before the callback runs, so it is held weakly.
    QPointer<IstiwaCameraViewMode> self(this);
    FrameScheduler::instance().addPostFrameCallback([self] {
        if (self)
            zenvoro::detach(self->_captureAndOpen(), kTag);
    }, this);
}

std::optional<QImage> IstiwaCameraViewMode::capturePicture()
{
    if (!_view)
        return std::nullopt;
    const QImage picture = _view->cameraPicture();
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

Task<void> IstiwaCameraViewMode::_captureAndOpen()
{
    co_await bindTo(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await timeout(IstiwaCaptureService::captureAndResize(this), kCaptureTimeoutMs);
    } catch (const TaskCancelled&) {
        // Cancellation must not pass for a failed capture, or the steps below would still run for
        // a cancelled task.
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("capture failed or timed out"));
    }
    // A failed capture shows no photo rather than an earlier one. The photo is
    // uploaded only when the user shares the result.
    IstiwaPreview::set(bytes.value_or(QByteArray()));
    _capturing = false;
    emit changed();
    // The conditions are checked when the delay ends, because the user may have left the page
    // during those 800 ms.
    _navigate.start(kNavigateAfterMs, [this] {
        if (_attached && _view && !_view->isDisposed() && _view->isRouteCurrent())
            NavigationService::instance().navigateTo(QStringLiteral("/istiwa_share_success"));
    });
}

void IstiwaCameraViewMode::openGuide()
{
    if (_view && _view->analytics())
        _view->analytics()->fallback(QStringLiteral("istiwa_help_button"));
    NavigationService::instance().navigateTo(QStringLiteral("/istiwa_guide"));
}

} // namespace zenvoro
