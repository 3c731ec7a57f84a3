#pragma once
// The machine's own camera in the host. Its Qt Multimedia implementation is
// the module host/qt_camera_module/ (libzenvoro_qt_camera.so beside the app
// library), loaded only when the camera is first used: linked into the host,
// Qt Multimedia and the sound and codec libraries it brings would be mapped
// and relocated at every start.
#include "lib/platform/camera_platform.h"

#include <functional>
#include <memory>

namespace zenvoro {
class EventsFile;
}

namespace zenvoro::host {

// What the module exports: the machine's camera (its opens and releases go to
// `events`), or nullptr when the machine has none.
using MakeQtCamera = CameraPlatform* (*)(EventsFile* events);
inline constexpr char kMakeQtCameraSymbol[] = "zenvoro_make_qt_camera";

// The machine's camera, looked for on the first call of any of its methods:
// then the module is loaded and, when the machine has no camera or the module
// cannot be loaded, `fallback` makes the camera used instead.
std::unique_ptr<CameraPlatform> makeMachineCamera(std::function<std::unique_ptr<CameraPlatform>()> fallback);

} // namespace zenvoro::host
