#pragma once
// The camera view's sun-shadow verification mode: watches the frames for a
// stick's shadow, the sun's height and the alignment with the qibla, holds
// for two seconds, then verifies, captures the picture and opens the
// share-success page. Its overlay shows the ghost guide, the event's banner
// and the way to the guide page.
#include "lib/managers/istiwa_capture_service.h"
#include "lib/ui/organisms/ar/ar_camera_view_mode.h"
#include "lib/ui/organisms/ar/istiwa_hold_machine.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QPointer>

namespace zenvoro {

class IstiwaCameraViewMode : public ArCameraViewMode, public CapturePictureSource {
    Q_OBJECT
    Q_PROPERTY(bool hasReading READ hasReading NOTIFY changed)
    Q_PROPERTY(double shadowDeg READ shadowDeg NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(double holdProgress READ holdProgress NOTIFY changed)
    Q_PROPERTY(bool shadowPresent READ shadowPresent NOTIFY changed)
    Q_PROPERTY(bool capturing READ capturing NOTIFY changed)
    Q_PROPERTY(bool foundAlert READ foundAlert NOTIFY changed)

public:
    static constexpr qint64 kCaptureTimeoutMs = 3000;
    static constexpr qint64 kNavigateAfterMs = 800;
    static constexpr qint64 kFoundAlertMs = 2000;

    explicit IstiwaCameraViewMode(QObject* parent = nullptr);
    ~IstiwaCameraViewMode() override;

    void attach(ArPseudoViewController& view) override;
    void onCameraFrame(const CameraFrame& frame) override;
    void onFrameStreamStopped() override;
    bool acceptsAlignment() override;
    void onAligned() override;
    QUrl overlayComponent() const override;
    void detach() override;

    std::optional<QImage> capturePicture() override;

    // One dwell tick (public for tests; the 90 ms timer runs it).
    void onDwellTick();
    Q_INVOKABLE void openGuide();

    bool hasReading() const;
    double shadowDeg() const;
    bool ready() const;
    double holdProgress() const { return _hold.holdProgress(); }
    bool shadowPresent() const { return _gate.shadowPresent(); }
    bool capturing() const { return _capturing; }
    bool foundAlert() const { return _foundAlert.isActive(); }
    std::optional<SunPosition> currentSun();

signals:
    void changed();

private:
    IstiwaHoldInput _input();
    void _verify();
    Task<void> _captureAndOpen();

    QPointer<ArPseudoViewController> _view;
    bool _attached = false;
    IstiwaShadowGate _gate;
    IstiwaSunCache _sun;
    IstiwaHoldMachine _hold;
    bool _capturing = false;
    Timer _dwell;
    Timer _foundAlert;
    Timer _navigate;
    qint64 _lastDiagnosticMs = -100000;
};

class IstiwaCameraViewModes : public ArCameraViewModeFactory {
public:
    std::unique_ptr<ArCameraViewMode> createIstiwaMode() override { return std::make_unique<IstiwaCameraViewMode>(); }
};

} // namespace zenvoro
