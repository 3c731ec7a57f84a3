#pragma once
// The AR scene view's state (QML: ArFullArkitViewState): it waits for the
// first horizontal floor plane and a position fix, then lays the prayer mat
// on the floor as a textured plane turned towards the qibla, once per view;
// it re-textures the mat when the theme changes, watches the tracking state
// (lost: an overlay and one "tracking_lost" report) and the light (below 80
// lumens: a banner), and shows the direction pill and the customise panel.
#include "lib/platform/ar_scene_platform.h"
#include "lib/ui/organisms/ar/ar_hud.h"
#include "lib/ui/organisms/ar/ar_qibla_controller.h"
#include "lib/ui/organisms/ar/seccade_theme.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <memory>
#include <optional>

namespace zenvoro {

class ArAnalytics;

class ArFullArkitViewController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject* analytics READ analyticsObject WRITE setAnalyticsObject NOTIFY inputsChanged)
    Q_PROPERTY(QObject* scene READ sceneObject NOTIFY sceneChanged)
    Q_PROPERTY(bool trackingLost READ trackingLost NOTIFY stateChanged)
    Q_PROPERTY(bool lowLight READ lowLight NOTIFY stateChanged)
    Q_PROPERTY(bool placed READ placed NOTIFY stateChanged)
    Q_PROPERTY(bool customizeOpen READ customizeOpen NOTIFY stateChanged)
    Q_PROPERTY(bool customizeEnabled READ customizeEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString paletteId READ paletteId NOTIFY stateChanged)
    Q_PROPERTY(int motif READ motifIndex NOTIFY stateChanged)
    Q_PROPERTY(int pillKind READ pillKind NOTIFY readingChanged)
    Q_PROPERTY(QString pillText READ pillText NOTIFY readingChanged)

public:
    static constexpr qint64 kLightPeriodMs = 2000;
    static constexpr double kLowLightLumens = 80;
    static constexpr double kRugWidthM = 0.7;
    static constexpr double kRugLengthM = 1.1;
    static constexpr double kRugLiftM = 0.006;
    static constexpr int kTextureWidth = 512;
    static constexpr int kTextureHeight = 800;

    explicit ArFullArkitViewController(QObject* parent = nullptr);
    ~ArFullArkitViewController() override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    QObject* analyticsObject() const;
    void setAnalyticsObject(QObject* analytics);

    void start();
    void dispose();

    ArSceneController* scene() const { return _scene.get(); }
    QObject* sceneObject() const { return _scene.get(); }
    bool trackingLost() const { return _trackingLost; }
    bool lowLight() const { return _lowLight; }
    bool placed() const { return _placed; }
    bool sessionStarted() const { return _sessionStarted; }
    bool customizeOpen() const { return _customizeOpen; }
    bool customizeEnabled() const;
    QString paletteId() const { return _theme.paletteId; }
    int motifIndex() const { return int(_theme.motif); }
    const SeccadeTheme& theme() const { return _theme; }
    ArQiblaController* headingController() const { return _controller.get(); }
    int pillKind() const;
    QString pillText() const;

    Q_INVOKABLE void openCustomize();
    Q_INVOKABLE void chooseTheme(const QString& paletteId, int motif);

    // The mat's texture for a theme: a 512 x 800 PNG in base64, or empty.
    static QString seccadeTextureBase64(const SeccadeTheme& theme);
    static ArMaterial matMaterial(const SeccadeTheme& theme, const QString& textureBase64);

    // Handlers (public for tests).
    void onSceneCreated(std::unique_ptr<ArSceneController> scene);
    void onAnchor(const ArAnchor& anchor);
    void onTrackingState(ArTrackingState state);
    void onLightTick();

signals:
    void inputsChanged();
    void sceneChanged();
    void stateChanged();
    void readingChanged();

private:
    Task<void> _create();
    void _tryPlaceSeccade();
    Task<void> _placeSeccade(ArAnchor anchor);
    Task<void> _applyTheme();
    Task<void> _measureLight();

    QPointer<ArAnalytics> _analytics;
    bool _started = false;
    bool _disposed = false;
    std::unique_ptr<ArQiblaController> _controller;
    QMetaObject::Connection _readings;
    std::unique_ptr<ArSceneController> _scene;
    bool _placed = false;
    bool _sessionStarted = false;
    bool _trackingLostReported = false;
    Timer _lightTimer;
    bool _trackingLost = false;
    bool _lowLight = false;
    std::optional<ArAnchor> _planeAnchor;
    SeccadeTheme _theme;
    bool _customizeOpen = false;
};

} // namespace zenvoro
