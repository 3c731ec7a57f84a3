// The machine's own camera through Qt Multimedia: pictures from a QVideoSink,
// converted to 32-bit ARGB, whose bytes in memory are B, G, R, A, so raw
// frames are handed on without another conversion. A desktop has no camera
// permission of its own: the permission always reads granted.
//
// This is a module of its own (libzenvoro_qt_camera.so beside the app
// library), loaded by host/qt_camera.cpp when the camera is first used: Qt
// Multimedia and the sound and codec libraries it links would otherwise be
// mapped and relocated at every start of the host.
#include "host/qt_camera.h"
#include "lib/platform/camera_platform.h"
#include "runtime/clock.h"
#include "runtime/events_file.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace zenvoro::host {

namespace {

constexpr qint64 kStartTimeoutMs = 5000;

CameraLensDirection directionOf(const QCameraDevice& d)
{
    switch (d.position()) {
    case QCameraDevice::BackFace: return CameraLensDirection::back;
    case QCameraDevice::FrontFace: return CameraLensDirection::front;
    default: return CameraLensDirection::external;
    }
}

class QtCameraController : public CameraController {
public:
    QtCameraController(const QCameraDevice& device, CameraDescription description, EventsFile& events)
        : _events(events), _description(std::move(description)), _camera(device)
    {
        _session.setCamera(&_camera);
        _session.setVideoSink(&_sink);
        QObject::connect(&_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) { _onFrame(f); });
    }
    ~QtCameraController() override
    {
        _stream = nullptr;
        _camera.stop();
        _events.write(QStringLiteral("camera_release"), {});
    }

    // Starts the camera; completes when it runs, fails when it reports an error.
    Task<void> start()
    {
        Completer<void> started;
        QObject::connect(&_camera, &QCamera::activeChanged, this, [started](bool active) mutable {
            if (active)
                started.complete();
        });
        QObject::connect(&_camera, &QCamera::errorOccurred, this, [started](QCamera::Error, const QString& text) mutable {
            started.completeError(std::make_exception_ptr(CameraError(CameraErrorCode::failed, text)));
        });
        _camera.start();
        if (_camera.isActive())
            started.complete();
        return timeout(started.task(), kStartTimeoutMs);
    }

    CameraDescription description() const override { return _description; }
    QSize previewSize() const override { return _preview.size(); }
    bool isInitialized() const override { return _camera.isActive(); }
    QImage previewImage() const override { return _preview; }
    bool startImageStream(std::function<void(const CameraFrame&)> onFrame) override
    {
        _stream = std::move(onFrame);
        return bool(_stream);
    }
    void stopImageStream() override { _stream = nullptr; }
    bool isStreamingImages() const override { return bool(_stream); }

private:
    void _onFrame(const QVideoFrame& frame)
    {
        QImage image = frame.toImage();
        if (image.isNull())
            return;
        if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
            image = image.convertToFormat(QImage::Format_ARGB32);
        _preview = image;
        emit previewChanged();
        if (!_stream)
            return;
        CameraFrame f;
        f.width = image.width();
        f.height = image.height();
        f.bytesPerRow = int(image.bytesPerLine());
        f.bytes = image.constBits();
        f.monotonicMs = Clock::instance().monotonicMs();
        auto callback = _stream;
        callback(f);
    }

    EventsFile& _events;
    CameraDescription _description;
    QCamera _camera;
    QMediaCaptureSession _session;
    QVideoSink _sink;
    QImage _preview;
    std::function<void(const CameraFrame&)> _stream;
};

class QtCameraPlatform : public CameraPlatform {
public:
    explicit QtCameraPlatform(EventsFile& events) : _events(events) {}

    Task<QList<CameraDescription>> availableCameras() override
    {
        QList<CameraDescription> list;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            list.append(CameraDescription{QString::fromUtf8(d.id()), directionOf(d)});
        return Task<QList<CameraDescription>>::fromValue(list);
    }

    Task<std::unique_ptr<CameraController>> open(const CameraDescription& cameraRef, CameraResolutionPreset) override
    {
        const CameraDescription camera = cameraRef;
        QCameraDevice device;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            if (QString::fromUtf8(d.id()) == camera.name)
                device = d;
        if (device.isNull())
            throw CameraError(CameraErrorCode::unavailable, QStringLiteral("The camera is not available."));
        auto controller = std::make_unique<QtCameraController>(device, camera, _events);
        Task<void> started = controller->start();
        co_await started;
        _events.write(QStringLiteral("camera_open"), {{QStringLiteral("lens"), camera.name}});
        co_return std::unique_ptr<CameraController>(std::move(controller));
    }

    Task<CameraPermissionStatus> checkPermission() override
    {
        return Task<CameraPermissionStatus>::fromValue(CameraPermissionStatus::granted);
    }
    Task<CameraPermissionStatus> requestPermission() override { return checkPermission(); }

private:
    EventsFile& _events;
};

} // namespace

} // namespace zenvoro::host

extern "C" Q_DECL_EXPORT zenvoro::CameraPlatform* zenvoro_make_qt_camera(zenvoro::EventsFile* events)
{
    if (!events || QMediaDevices::videoInputs().isEmpty())
        return nullptr;
    return new zenvoro::host::QtCameraPlatform(*events);
}
