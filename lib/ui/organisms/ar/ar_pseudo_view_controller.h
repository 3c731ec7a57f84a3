#pragma once
// The camera view's state (QML: ArCameraViewState): its phases
// (initializing, ready, error), the camera's life cycle (opened at start,
// released when the app pauses or the view goes, reopened on resume with one
// retry), the heading controller and its readings as HUD values, the
// alignment feedback, the 2400 ms animation clock of the mat, the mat's
// placement mode and theme, and the customise panel with its 15 s auto-close.
//
// The sun-shadow mode plugs in through ArCameraViewMode (isIstiwaMode).
#include "lib/platform/camera_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/ui/organisms/ar/ar_hud.h"
#include "lib/ui/organisms/ar/ar_qibla_controller.h"
#include "lib/ui/organisms/ar/seccade_theme.h"
#include "runtime/clock.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <memory>

namespace zenvoro {

class ArAnalytics;
class ArCameraViewMode;

class ArPseudoViewController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject* analytics READ analyticsObject WRITE setAnalyticsObject NOTIFY inputsChanged)
    Q_PROPERTY(bool isIstiwaMode READ isIstiwaMode WRITE setIstiwaMode NOTIFY inputsChanged)
    Q_PROPERTY(bool fullArOffered READ fullArOffered WRITE setFullArOffered NOTIFY inputsChanged)
    Q_PROPERTY(QString routeName READ routeName WRITE setRouteName NOTIFY inputsChanged)

    Q_PROPERTY(int phase READ phaseIndex NOTIFY phaseChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY phaseChanged)
    Q_PROPERTY(QObject* camera READ cameraObject NOTIFY cameraChanged)
    Q_PROPERTY(bool cameraReady READ cameraReady NOTIFY cameraChanged)

    Q_PROPERTY(bool hasReading READ hasReading NOTIFY readingChanged)
    Q_PROPERTY(double heading READ heading NOTIFY readingChanged)
    Q_PROPERTY(double relDeg READ relDeg NOTIFY readingChanged)
    Q_PROPERTY(bool aligned READ aligned NOTIFY readingChanged)
    Q_PROPERTY(double accuracy READ accuracy NOTIFY readingChanged)
    Q_PROPERTY(double qiblaBearing READ qiblaBearing NOTIFY readingChanged)
    Q_PROPERTY(QString headingText READ headingText NOTIFY readingChanged)
    Q_PROPERTY(QString qiblaText READ qiblaText NOTIFY readingChanged)
    Q_PROPERTY(QString distanceText READ distanceText NOTIFY readingChanged)
    Q_PROPERTY(int pillKind READ pillKind NOTIFY readingChanged)
    Q_PROPERTY(QString pillText READ pillText NOTIFY readingChanged)
    Q_PROPERTY(bool hasInterference READ hasInterference NOTIFY readingChanged)

    Q_PROPERTY(int mode READ modeIndex NOTIFY modeChanged)
    Q_PROPERTY(QString paletteId READ paletteId NOTIFY themeChanged)
    Q_PROPERTY(int motif READ motifIndex NOTIFY themeChanged)
    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY panelChanged)
    Q_PROPERTY(bool customizeEnabled READ customizeEnabled NOTIFY panelChanged)
    Q_PROPERTY(double animationValue READ animationValue NOTIFY animationTick)
    Q_PROPERTY(QUrl modeOverlay READ modeOverlay NOTIFY inputsChanged)
    Q_PROPERTY(QObject* modeObject READ modeObject NOTIFY inputsChanged)

public:
    enum class Phase { initializing, ready, error };

    static constexpr qint64 kAnimationMs = 2400;
    static constexpr qint64 kAnimationFrameMs = 16;
    static constexpr qint64 kPanelAutoCloseMs = 15000;

    explicit ArPseudoViewController(QObject* parent = nullptr);
    ~ArPseudoViewController() override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    // Inputs (set before start).
    QObject* analyticsObject() const;
    void setAnalyticsObject(QObject* analytics);
    ArAnalytics* analytics() const;
    bool isIstiwaMode() const { return _istiwaMode; }
    void setIstiwaMode(bool on);
    bool fullArOffered() const { return _fullArOffered; }
    void setFullArOffered(bool offered);
    // The route the view lives in ("/home" in the main screen's page slot).
    QString routeName() const { return _routeName; }
    void setRouteName(const QString& name);

    void start();
    void dispose();
    bool isDisposed() const { return _disposed; }

    // --- phases and camera ---------------------------------------------------------
    Phase phase() const { return _phase; }
    int phaseIndex() const { return int(_phase); }
    QString errorText() const { return _errorText; }
    CameraController* camera() const { return _camera.get(); }
    QObject* cameraObject() const { return _camera.get(); }
    bool cameraReady() const { return _cameraReady; }
    bool frameStreamOn() const { return _frameStreamOn; }
    bool sessionStarted() const { return _sessionStarted; }
    // The latest camera picture (null without a camera).
    QImage cameraPicture() const;
    // True when the view's route is on top of the navigator, or when there is
    // no navigator.
    bool isRouteCurrent() const;

    // --- readings ------------------------------------------------------------------
    ArQiblaController* headingController() const { return _controller.get(); }
    bool hasReading() const;
    double heading() const;
    double relDeg() const;
    bool aligned() const;
    double accuracy() const;
    double qiblaBearing() const;
    QString headingText() const;
    QString qiblaText() const;
    QString distanceText() const;
    int pillKind() const;
    QString pillText() const;
    bool hasInterference() const;

    // --- mat, panel, animation -----------------------------------------------------------
    SeccadeMode mode() const { return _mode; }
    int modeIndex() const { return int(_mode); }
    const SeccadeTheme& theme() const { return _theme; }
    QString paletteId() const { return _theme.paletteId; }
    int motifIndex() const { return int(_theme.motif); }
    bool panelOpen() const { return _panelOpen; }
    bool customizeEnabled() const;
    bool panelAutoCloseActive() const { return _autoClose.isActive(); }
    double animationValue() const;
    QUrl modeOverlay() const;
    QObject* modeObject() const;

    // --- actions (views) ---------------------------------------------------------------------
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void backToCompass();
    Q_INVOKABLE void selectMode(int mode);
    Q_INVOKABLE void togglePanel();
    Q_INVOKABLE void closePanel();
    Q_INVOKABLE void chooseTheme(const QString& paletteId, int motif);
    Q_INVOKABLE void enterFullAr();

    // Life-cycle change (public for tests).
    void onLifecycle(AppLifecycleState state);

signals:
    void inputsChanged();
    void phaseChanged();
    void cameraChanged();
    void readingChanged();
    void modeChanged();
    void themeChanged();
    void panelChanged();
    void animationTick();
    // The view asks its page to leave for the compass page.
    void backToCompassRequested();
    void enterFullArRequested();

private:
    Task<void> _bootstrap();
    Task<void> _initCamera();
    Task<void> _resumeCamera(bool retry);
    void _releaseCamera();
    void _setPhase(Phase phase, const QString& error = {});
    void _onAligned();
    void _scheduleAutoClose();
    bool _appPaused() const;
    void _startAnimation();

    QPointer<ArAnalytics> _analytics;
    bool _istiwaMode = false;
    bool _fullArOffered = false;
    QString _routeName;
    bool _started = false;
    bool _disposed = false;

    Phase _phase = Phase::initializing;
    QString _errorText;
    std::unique_ptr<ArQiblaController> _controller;
    std::unique_ptr<CameraController> _camera;
    bool _cameraReady = false;
    bool _cameraOpening = false;
    bool _sessionStarted = false;
    bool _frameStreamOn = false;
    std::unique_ptr<ArCameraViewMode> _viewMode;

    SeccadeMode _mode = SeccadeMode::docked;
    SeccadeTheme _theme;
    bool _panelOpen = false;
    Timer _autoClose;
    Timer _animation;
    qint64 _animationStartMs = 0;
    Subscription _lifecycle;
};

} // namespace zenvoro
