#pragma once
// The sun-shadow verification mode plugs into the camera view through these
// two interfaces. The camera view is created with its `isIstiwaMode` flag;
// when it is set, the view asks the app root's ArCameraViewModeFactory for
// one ArCameraViewMode, owns it for its whole life and calls it at the points
// below. Without a factory the flag does nothing but hide the plain HUD.
#include "lib/platform/camera_platform.h"

#include <QObject>
#include <QUrl>
#include <memory>

namespace zenvoro {

class ArPseudoViewController;

class ArCameraViewMode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ArCameraViewMode() override = default;

    // The view starts (before the heading controller is made and the camera
    // opens): the participation session, the dwell tick. `view` outlives the
    // mode; read the heading controller's readings, the qibla bearing, the
    // analytics session, the animation value and the camera picture from it.
    virtual void attach(ArPseudoViewController& view) = 0;
    // Raw BGRA frames (with stride) from the moment the camera is open until
    // the app pauses or the view goes; return quickly.
    virtual void onCameraFrame(const CameraFrame& frame) = 0;
    // The frame stream stopped because the app paused (the camera is released
    // and reopened on resume, which starts the stream again).
    virtual void onFrameStreamStopped() = 0;
    // Alignment feedback: false skips the vibration, the analytics event and
    // the toast (the view's route is not the current one).
    virtual bool acceptsAlignment() = 0;
    // After the vibration and the analytics event of an alignment.
    virtual void onAligned() = 0;
    // QML component laid over the camera picture in place of the plain HUD;
    // it is created with the properties `viewState` (the view's
    // ArCameraViewState) and `mode` (this object).
    virtual QUrl overlayComponent() const = 0;
    // The view is being disposed: stop the dwell tick, flush the record.
    virtual void detach() = 0;
};

class ArCameraViewModeFactory {
public:
    virtual ~ArCameraViewModeFactory() = default;
    virtual std::unique_ptr<ArCameraViewMode> createIstiwaMode() = 0;
};

} // namespace zenvoro
