#pragma once
// The simulated AR scene. A desktop cannot track the world, so the scene is a
// stand-in that behaves as the platform would towards the app:
//   - it reports its creation, and a horizontal floor plane anchor a set time
//     later, 1.2 m ahead of where the phone points and 1.3 m below it;
//   - tracking changes, errors and light estimates come on demand (keys and
//     live controls);
//   - every node and material command is recorded (and written to the events
//     file as "ar_node" and "ar_materials" lines);
//   - its picture is the synthetic room turned by the compass heading, with
//     the mat's texture laid in perspective on the floor, turned by its node's
//     yaw, so the mat stays put in the room as the phone turns.
//
// The AR page's capability check never asks for this scene unless it is
// offered: --set ar_scene=on makes the device count as full-AR capable.
// Other settings: --set ar_plane_ms=MS (default 1500), --set ar_lumens=LM
// (default 600). Keys in the window: G toggles lost tracking, E reports a
// scene error, L toggles low light.
#include "lib/platform/ar_scene_platform.h"
#include "lib/platform/compass_platform.h"
#include "runtime/clock.h"
#include "runtime/stream.h"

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
class SimArScene;

// One recorded command.
struct ArSceneCommand {
    QString kind;   // "addNode", "updateMaterials", "coaching"
    ArNode node;    // addNode
    QString parent; // addNode: empty for the scene root
    QString target; // updateMaterials: the node's name
    QList<ArMaterial> materials;
};

// Where a point of the floor lies on a picture filmed at `headingDeg`
// (tilted 35 degrees down, 62 degrees wide); nothing behind the camera.
std::optional<QPointF> projectScenePoint(const QVector3D& world, double headingDeg, const QSizeF& size);

class SimArSceneController : public ArSceneController {
    Q_OBJECT
public:
    SimArSceneController(SimArScene* owner, double headingAtStart);
    ~SimArSceneController() override;

    void addCoachingOverlayForHorizontalPlane() override;
    Task<std::optional<ArLightEstimate>> lightEstimate() override;
    void addNode(const ArNode& node, const QString& parentName = {}) override;
    void updateMaterials(const QString& nodeName, const QList<ArMaterial>& materials) override;
    void paint(QPainter& painter, const QSizeF& size) override;

    const std::vector<ArSceneCommand>& commands() const { return _commands; }
    bool coaching() const { return _coaching; }
    bool planeFound() const { return _planeFound; }
    ArTrackingState tracking() const { return _tracking; }

    // Live controls.
    void reportPlane();
    void setTracking(ArTrackingState state);
    void raiseError(const QString& message);

private:
    void _setTexture(const QList<ArMaterial>& materials);
    void _placePlane(double headingDeg);

    QPointer<SimArScene> _owner;
    std::vector<ArSceneCommand> _commands;
    bool _coaching = false;
    bool _planeFound = false;
    ArAnchor _plane;
    ArTrackingState _tracking = ArTrackingState::normal;
    Timer _planeTimer;
    Timer _frameTimer;
    QImage _texture;
    std::optional<ArNode> _root;
    std::optional<ArNode> _rug;
};

class SimArScene : public QObject, public ArScenePlatform {
    Q_OBJECT
public:
    explicit SimArScene(const HostOptions& options, Host* host = nullptr);
    ~SimArScene() override;

    static SimArScene* of(Host& host);

    bool isSupported() const override { return _supported; }
    Task<std::unique_ptr<ArSceneController>> create(const ArSceneConfig& config) override;

    void setSupported(bool on) { _supported = on; }
    void setPlaneDelayMs(qint64 ms) { _planeDelayMs = ms; }
    qint64 planeDelayMs() const { return _planeDelayMs; }
    void setAmbientLumens(std::optional<double> lumens) { _lumens = lumens; }
    std::optional<double> ambientLumens() const { return _lumens; }
    double heading() const;
    // The scene views alive now (the last one made is the current one).
    SimArSceneController* current() const;
    void setHeading(double deg) { _fixedHeading = deg; }

    bool eventFilter(QObject* watched, QEvent* event) override;

    void _closed(SimArSceneController* c);

private:
    Host* _host = nullptr;
    bool _supported = false;
    qint64 _planeDelayMs = 1500;
    std::optional<double> _lumens = 600;
    std::optional<double> _fixedHeading;
    std::optional<double> _compassHeading;
    Subscription _compass;
    std::vector<SimArSceneController*> _live;
};

} // namespace zenvoro::host
