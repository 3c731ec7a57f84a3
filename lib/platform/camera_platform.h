#pragma once
// The device's cameras: the list of lenses, the camera permission, and an
// open camera that delivers preview pictures and, on request, a stream of raw
// frames in 32-bit BGRA (bytes B, G, R, A per pixel, rows `bytesPerRow`
// apart, which may be more than width x 4).
//
// The desktop host offers a synthetic camera that paints scenes at about 30
// frames a second (host/sim_camera.cpp) and a real one through Qt Multimedia
// when the machine has a camera (host/qt_camera.cpp, loaded on first use).
#include "runtime/task.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace zenvoro {

enum class CameraLensDirection { back, front, external };

struct CameraDescription {
    QString name;
    CameraLensDirection lensDirection = CameraLensDirection::back;
};

// Resolution presets of an opened camera; medium is about 480 x 360.
enum class CameraResolutionPreset { low, medium, high };

enum class CameraPermissionStatus { granted, denied, permanentlyDenied, restricted };

inline bool isCameraPermissionGranted(CameraPermissionStatus s) { return s == CameraPermissionStatus::granted; }

inline QString cameraPermissionName(CameraPermissionStatus s)
{
    switch (s) {
    case CameraPermissionStatus::granted: return QStringLiteral("granted");
    case CameraPermissionStatus::denied: return QStringLiteral("denied");
    case CameraPermissionStatus::permanentlyDenied: return QStringLiteral("permanentlyDenied");
    case CameraPermissionStatus::restricted: return QStringLiteral("restricted");
    }
    return QStringLiteral("denied");
}

// Why a camera could not be opened.
enum class CameraErrorCode { accessDenied, unavailable, failed };

class CameraError : public std::runtime_error {
public:
    CameraError(CameraErrorCode code, const QString& message)
        : std::runtime_error(message.toStdString()), _code(code)
    {
    }
    CameraErrorCode code() const { return _code; }

private:
    CameraErrorCode _code;
};

// One raw frame. The bytes belong to the camera and are valid only during the
// frame callback: copy what you keep.
struct CameraFrame {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    const uchar* bytes = nullptr; // BGRA
    qint64 monotonicMs = 0;       // when the frame was taken (Clock::monotonicMs)

    // The frame as an image over the same bytes (no copy; same lifetime).
    QImage view() const { return QImage(bytes, width, height, bytesPerRow, QImage::Format_ARGB32); }
};

// An open camera. Destroying it releases the camera: no preview and no frame
// is delivered afterwards.
class CameraController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraController() override = default;

    virtual CameraDescription description() const = 0;
    // The size of the pictures, upright as the screen shows them.
    virtual QSize previewSize() const = 0;
    // previewSize's width / height.
    double aspectRatio() const
    {
        const QSize s = previewSize();
        return s.height() > 0 ? double(s.width()) / double(s.height()) : 0.0;
    }
    virtual bool isInitialized() const = 0;
    // The latest picture (null before the first one).
    virtual QImage previewImage() const = 0;

    // Raw frames to `onFrame` until stopImageStream or release; false when the
    // stream cannot be started.
    virtual bool startImageStream(std::function<void(const CameraFrame&)> onFrame) = 0;
    virtual void stopImageStream() = 0;
    virtual bool isStreamingImages() const = 0;

signals:
    // A new preview picture is ready.
    void previewChanged();
};

class CameraPlatform {
public:
    virtual ~CameraPlatform() = default;

    virtual Task<QList<CameraDescription>> availableCameras() = 0;
    // Opens and initialises a camera with audio off and BGRA frames; fails
    // with CameraError (access denied, gone, or broken).
    virtual Task<std::unique_ptr<CameraController>> open(const CameraDescription& camera,
                                                         CameraResolutionPreset preset) = 0;

    // The permission now, without asking.
    virtual Task<CameraPermissionStatus> checkPermission() = 0;
    // Asks the user when the system still may; answers the resulting state.
    virtual Task<CameraPermissionStatus> requestPermission() = 0;
};

} // namespace zenvoro
