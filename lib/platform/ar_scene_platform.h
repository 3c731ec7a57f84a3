#pragma once
// A world-tracking AR scene: the camera picture with the world aligned to
// gravity and heading, horizontal plane detection, a coaching overlay, named
// nodes with a plane geometry and materials (a colour or a base64 PNG), plane
// anchors, the tracking state and an ambient light estimate.
//
// The desktop host simulates it (host/sim_ar_scene.cpp): it reports a floor
// plane after a while, changes tracking and errors on demand, records every
// node and material command, and draws the mat it was given in perspective
// on a simulated floor.
#include "runtime/task.h"

#include <QColor>
#include <QList>
#include <QMatrix4x4>
#include <QObject>
#include <QString>
#include <QVector3D>
#include <memory>
#include <optional>

class QPainter;

namespace zenvoro {

// How the scene view is made.
struct ArSceneConfig {
    bool worldTracking = true;
    bool environmentTexturing = false;
    bool defaultLighting = true;
    bool horizontalPlaneDetection = true;
    bool worldAlignmentGravityAndHeading = true;
    bool showStatistics = false;
    bool showFeaturePoints = false;
    bool showWorldOrigin = false;
    bool gestures = false; // tap, pinch, pan, rotation
    bool imageDetection = false;
    bool forceCenterTap = false;
};

enum class ArTrackingState { normal, limited, notAvailable };

struct ArAnchor {
    QString identifier;
    bool isPlane = false;
    QMatrix4x4 transform; // world transform
};

struct ArLightEstimate {
    double ambientIntensity = 1000; // lumens
    double colorTemperature = 6500; // kelvin
};

struct ArMaterial {
    QString diffuseBase64Png;         // a texture, or empty
    std::optional<QColor> diffuseColor; // used without a texture
    bool doubleSided = true;
    QString lightingModel = QStringLiteral("blinn");
    double shininess = 1;
    double transparency = 1;
    QString fillMode = QStringLiteral("fill");
    QString cullMode = QStringLiteral("back");
    QString transparencyMode = QStringLiteral("aOne");
    bool ambientLockedToDiffuse = true;
    bool writesToDepthBuffer = true;
    QString colorBufferWriteMask = QStringLiteral("all");
    QString blendMode = QStringLiteral("alpha");
};

struct ArPlaneGeometry {
    double width = 0;
    double height = 0;
    int widthSegments = 1;
    int heightSegments = 1;
    QList<ArMaterial> materials;
};

struct ArNode {
    QString name;
    QVector3D position;    // metres
    QVector3D eulerAngles; // radians, x y z
    std::optional<ArPlaneGeometry> geometry;
};

// One created scene view; destroying it disposes of it.
class ArSceneController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ArSceneController() override = default;

    virtual void addCoachingOverlayForHorizontalPlane() = 0;
    // Light estimate of the current frame, or nothing.
    virtual Task<std::optional<ArLightEstimate>> lightEstimate() = 0;
    // Adds under the scene root, or under the node named `parentName`.
    virtual void addNode(const ArNode& node, const QString& parentName = {}) = 0;
    virtual void updateMaterials(const QString& nodeName, const QList<ArMaterial>& materials) = 0;
    // The view's picture (the platform draws the camera and the scene).
    virtual void paint(QPainter& painter, const QSizeF& size) = 0;

signals:
    void anchorAdded(const zenvoro::ArAnchor& anchor);
    void trackingStateChanged(zenvoro::ArTrackingState state, const QString& reason);
    void errorOccurred(const QString& message);
    // The picture changed (repaint the view).
    void frameChanged();
};

class ArScenePlatform {
public:
    virtual ~ArScenePlatform() = default;
    // Whether the device can run world tracking.
    virtual bool isSupported() const = 0;
    // Creates the scene view; completes once it exists.
    virtual Task<std::unique_ptr<ArSceneController>> create(const ArSceneConfig& config) = 0;
};

} // namespace zenvoro
