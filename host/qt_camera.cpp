/*
 * Passes camera calls on to one backend, chosen at the first call and then kept, so a camera
 * plugged in or removed later does not change which backend is used.
 */
#include "host/qt_camera.h"
#include "host/events_log.h"
#include "lib/core/app_modules.h"
#include "runtime/log.h"

namespace zenvoro::host {

namespace {

class MachineCamera : public CameraPlatform {
public:
    explicit MachineCamera(std::function<std::unique_ptr<CameraPlatform>()> fallback) : _fallback(std::move(fallback)) {}

    Task<QList<CameraDescription>> availableCameras() override { return backend().availableCameras(); }
    Task<std::unique_ptr<CameraController>> open(const CameraDescription& camera, CameraResolutionPreset preset) override
    {
        return backend().open(camera, preset);
    }
    Task<CameraPermissionStatus> checkPermission() override { return backend().checkPermission(); }
    Task<CameraPermissionStatus> requestPermission() override { return backend().requestPermission(); }

private:
    CameraPlatform& backend()
    {
        if (_backend)
            return *_backend;
        // A missing symbol skips the call and a machine without a camera yields nullptr, so both
        // leave _backend empty for the test below. Otherwise _backend takes ownership of the raw
        // pointer; that camera keeps a reference to the events log, which must outlive it.
        if (auto make = reinterpret_cast<MakeQtCamera>(appmodules::resolve(QStringLiteral("zenvoro_qt_camera"), kMakeQtCameraSymbol)))
            _backend.reset(make(&EventsLog::instance()));
        if (_backend) {
            log::console(QStringLiteral("[Host] camera: the machine's camera"));
        } else {
            log::console(QStringLiteral("[Host] camera: none on this machine, the synthetic one"));
            _backend = _fallback();
        }
        return *_backend;
    }

    // Called at most when the module gives no camera, and must hold a callable: an empty
    // std::function throws.
    std::function<std::unique_ptr<CameraPlatform>()> _fallback;
    std::unique_ptr<CameraPlatform> _backend;
};

} // namespace

std::unique_ptr<CameraPlatform> makeMachineCamera(std::function<std::unique_ptr<CameraPlatform>()> fallback)
{
    return std::make_unique<MachineCamera>(std::move(fallback));
}

} // namespace zenvoro::host
