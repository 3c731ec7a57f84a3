#pragma once
// The synthetic camera: paints a scene about 30 times a second on the app
// clock, as the phone's back camera would film it. Used when the machine has
// no camera, and always in tests and tours.
//
// Scenes (--set camera_scene=...):
//   room       a room around the user; the picture turns with the simulated
//              compass heading (default)
//   floor      a sunlit floor seen from above with an upright stick and its
//              shadow; the shadow points to a world azimuth
//              (--set camera_shadow_deg=DEG, clockwise from north), so it turns
//              on the screen as the phone turns
//   uniform    one even grey
//   low_light  the room at night
//
// Other settings:
//   --set camera=auto|synthetic|real|back|front|none|fail
//        auto: the machine's camera when it has one and the host has a
//        window, else synthetic; back/front: a synthetic camera with only that
//        lens; none: no camera at all; fail: every open fails
//   --set camera_permission=granted|denied|denied_forever|restricted|ask
//   --set camera_prompt=allow|deny|deny_forever   the simulated user's answer
//        to the system prompt while the permission is "ask"
//   --set camera_stride_pad=BYTES   padding after each raw frame row (default 64)
//
// Every open, release and permission prompt is a line of the events file:
//   {"type":"camera_open","lens":"back"}, {"type":"camera_release"},
//   {"type":"camera_permission_prompt","answer":"granted"}
#include "lib/platform/camera_platform.h"
#include "lib/platform/compass_platform.h"
#include "runtime/clock.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

namespace zenvoro {
class Host;
}

namespace zenvoro::host {

struct HostOptions;

enum class SyntheticScene { room, floor, uniform, lowLight };

std::optional<SyntheticScene> syntheticSceneFromName(const QString& name);
QString syntheticSceneName(SyntheticScene scene);

struct SceneParams {
    SyntheticScene scene = SyntheticScene::room;
    double headingDeg = 0;         // where the phone points, clockwise from north
    double shadowAzimuthDeg = 180; // floor scene: where the shadow points in the world
    qint64 timeMs = 0;             // for the little motion the scenes have
};

// The floor scene is framed as a person checking a shadow would frame it: the
// shadow lies across the middle of the picture, so its stick stands half a
// shadow's length away from the centre, opposite the shadow. The length is a
// fraction of the picture's height, the width of its width.
inline constexpr double kShadowLength = 0.3;
inline constexpr double kShadowWidth = 0.1;
QPointF stickFootOnPicture(const QSizeF& size, double shadowScreenDeg);

// Paints one picture of the scene into `target` (any size; ARGB32 or RGB32).
void paintSyntheticScene(QImage& target, const SceneParams& params);
// The shadow's direction on the picture, clockwise from "up" (the way the
// camera faces), in [0, 360).
double shadowScreenAngle(double shadowAzimuthDeg, double headingDeg);

class SimCameraController;

class SimCamera : public QObject, public CameraPlatform {
    Q_OBJECT
public:
    explicit SimCamera(const HostOptions& options, Host* host = nullptr);
    ~SimCamera() override;

    // The host's synthetic camera, when it has one.
    static SimCamera* of(Host& host);

    Task<QList<CameraDescription>> availableCameras() override;
    Task<std::unique_ptr<CameraController>> open(const CameraDescription& camera,
                                                 CameraResolutionPreset preset) override;
    Task<CameraPermissionStatus> checkPermission() override;
    Task<CameraPermissionStatus> requestPermission() override;

    // Live controls for tours, tests and the sun-shadow simulation.
    void setScene(SyntheticScene scene) { _params.scene = scene; }
    SyntheticScene scene() const { return _params.scene; }
    void setShadowAzimuth(double deg) { _params.shadowAzimuthDeg = deg; }
    double shadowAzimuth() const { return _params.shadowAzimuthDeg; }
    // The heading the scene is filmed at when no compass is offered.
    void setHeading(double deg) { _fixedHeading = deg; }
    // Permission now and the simulated user's answer to the prompt (nothing:
    // the prompt grants).
    void setPermission(std::optional<CameraPermissionStatus> status) { _permission = status; }
    void setPromptAnswer(CameraPermissionStatus answer) { _promptAnswer = answer; }
    void setLenses(QList<CameraLensDirection> lenses) { _lenses = std::move(lenses); }
    void setFailOpen(bool fail) { _failOpen = fail; }
    // Opens wait this long before they complete (0: at once).
    void setOpenDelayMs(qint64 ms) { _openDelayMs = ms; }
    void setStridePadding(int bytes) { _stridePad = bytes; }

    int openCameras() const { return int(_open.size()); }
    int opens() const { return _opens; }
    int prompts() const { return _prompts; }
    qint64 framesDelivered() const { return _framesDelivered; }

    // Internal: controllers report here.
    void _closed(SimCameraController* c);
    void _countFrame() { ++_framesDelivered; }
    SceneParams _currentParams() const;
    int _stridePadding() const { return _stridePad; }

private:
    Host* _host = nullptr;
    SceneParams _params;
    // The floor's shadow falls where the real sun's would, for the simulated
    // place and time (camera_shadow_deg=sun).
    bool _shadowFollowsSun = false;
    double _latitude = 21.422522, _longitude = 39.826181;
    std::optional<double> _fixedHeading;
    std::optional<double> _compassHeading;
    Subscription _compass;
    // Nothing: "ask" (not decided yet).
    std::optional<CameraPermissionStatus> _permission;
    CameraPermissionStatus _promptAnswer = CameraPermissionStatus::granted;
    QList<CameraLensDirection> _lenses{CameraLensDirection::back, CameraLensDirection::front};
    bool _failOpen = false;
    qint64 _openDelayMs = 0;
    int _stridePad = 64;
    std::vector<SimCameraController*> _open;
    int _opens = 0;
    int _prompts = 0;
    qint64 _framesDelivered = 0;
    qint64 _startedAt = 0;

    void _followCompass();
};

// One open synthetic camera: paints a picture every 33 ms while it lives.
class SimCameraController : public CameraController {
    Q_OBJECT
public:
    SimCameraController(SimCamera* owner, CameraDescription description, QSize frameSize);
    ~SimCameraController() override;

    CameraDescription description() const override { return _description; }
    QSize previewSize() const override { return _frameSize; }
    bool isInitialized() const override { return true; }
    QImage previewImage() const override { return _preview; }
    bool startImageStream(std::function<void(const CameraFrame&)> onFrame) override;
    void stopImageStream() override;
    bool isStreamingImages() const override { return bool(_onFrame); }

    static constexpr qint64 kFramePeriodMs = 33;

private:
    void _tick();

    QPointer<SimCamera> _owner;
    CameraDescription _description;
    QSize _frameSize;
    QImage _preview;
    std::vector<uchar> _raw;
    std::function<void(const CameraFrame&)> _onFrame;
    Timer _timer;
};

} // namespace zenvoro::host
