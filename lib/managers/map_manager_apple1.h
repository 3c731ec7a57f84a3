#pragma once
// The one state object behind the map page: display and interaction modes,
// the camera the app commanded or read back, the heading follow that turns
// the camera with the compass, the markers and the qibla line, and the
// page's buttons. Camera commands go to the native map through its
// controller once the map view exists.
#include "lib/apple_map/apple_map.h"
#include "lib/managers/map_manager_abstract.h"
#include "lib/platform/compass_platform.h"
#include "lib/platform/map_view_platform.h"
#include "lib/utils/qibla_found_gate.h"
#include "lib/utils/qibla_line_color.h"
#include "lib/utils/signal_filters.h"
#include "runtime/clock.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QImage>
#include <QVariant>
#include <list>
#include <optional>
#include <set>

namespace zenvoro {

class LocationManager;
class MaccaFound;
class MapMosqueSource;
class MapManagerApple;

// Who decides the dark map style and the page the user is on.
class MapEnvironment {
public:
    virtual ~MapEnvironment() = default;
    virtual bool isDarkMode() const = 0;
    virtual int currentPageIndex() const = 0;
    // No full-screen ad or review prompt is up.
    virtual bool isAvailable() const = 0;
    virtual void openLivePage() = 0;
    // The transition interstitial offer of the map-type button.
    virtual void offerTransitionInterstitial() = 0;
    // The language code for the mosque service ("TR_tr" when none is known).
    virtual QString languageCode() const = 0;
};

// The pan recogniser the native map reports drags to.
class OnMapDragRecognizer : public MapGestureRecognizer {
public:
    explicit OnMapDragRecognizer(MapManagerApple* manager) : _manager(manager) {}
    void onPanStart() override;
    void onPanEnd() override;
    void onPanCancel() override;

private:
    QPointer<MapManagerApple> _manager;
};

class MapManagerApple : public MapManager, public MapLayerSource, public MapCameraListener {
    Q_OBJECT
    friend class OnMapDragRecognizer;
    Q_PROPERTY(bool zoomedIn READ zoomedIn NOTIFY changed)
    Q_PROPERTY(double commandedZoom READ commandedZoom NOTIFY changed)
    Q_PROPERTY(double cameraBearing READ cameraBearing NOTIFY changed)
    Q_PROPERTY(double heading READ heading NOTIFY changed)
    Q_PROPERTY(QString interactionMode READ interactionModeText NOTIFY changed)
    Q_PROPERTY(bool takingSnapshot READ takingSnapshot NOTIFY changed)
    Q_PROPERTY(bool zoomButtonBusy READ zoomButtonBusy NOTIFY changed)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    Q_PROPERTY(int snapshotRevision READ snapshotRevision NOTIFY changed)
    Q_PROPERTY(QVariant turnHint READ turnHintValue NOTIFY turnHintChanged)
    Q_PROPERTY(bool showTurnPill READ showTurnPill NOTIFY changed)
    Q_PROPERTY(int lineLevel READ lineLevel NOTIFY lineLevelChanged)
    Q_PROPERTY(bool mosqueButtonAvailable READ mosqueButtonAvailable NOTIFY changed)
    Q_PROPERTY(bool mosqueLoading READ mosqueLoading NOTIFY changed)
    Q_PROPERTY(bool mosquesShown READ mosquesShown NOTIFY changed)
    Q_PROPERTY(bool hasController READ hasController NOTIFY changed)

public:
    // Heading follow.
    static constexpr qint64 kGapResetMs = 400;
    static constexpr qint64 kSkipWindowMs = 2000;
    static constexpr double kStartSkipThreshold = 3;
    static constexpr double kUserModeSkipThreshold = 4;
    static constexpr double kLowPassWeight = 0.5;
    static constexpr double kPillHoldDeg = 2;
    static constexpr qint64 kTurnPacingMs = 16;
    // While the native map refuses turns, a turn is sent again only after a
    // wait that starts at 250 ms and doubles with each refusal in a row up
    // to 4 s, or at once when the heading has moved 10 degrees from the
    // refused one: a phone at rest under a map that will not turn sends a
    // few turns, not one per compass event.
    static constexpr qint64 kRefusedRetryFirstMs = 250;
    static constexpr qint64 kRefusedRetryMaxMs = 4000;
    static constexpr double kRefusedRetryTurnDeg = 10;
    static constexpr double kFallbackRotatableZoom = 8;
    static constexpr double kLiftBelowZoom = 8;
    static constexpr qint64 kCentreFreshMs = 1200;
    static constexpr qint64 kZoomSyncEveryMs = 500;
    static constexpr qint64 kCompassLockMs = 4000;
    static constexpr qint64 kIdleWaitMs = 1100;
    static constexpr qint64 kLiftIdleWaitMs = 400;
    static constexpr qint64 kSettlePollMs = 120;
    static constexpr qint64 kSettleMaxMs = 1500;
    static constexpr double kInitialZoom = 18;
    // Modes and touch.
    static constexpr qint64 kTouchWindowMs = 600;
    static constexpr qint64 kZoomFlagDebounceMs = 500;
    static constexpr qint64 kMoveNotifyMs = 50;
    static constexpr double kZoomedInAbove = 10;
    // Markers.
    static constexpr double kMidLinePoints = 190;
    static constexpr double kMidLineMinPoints = 100;
    static constexpr double kMidLineMinZoom = 6.2;
    static constexpr qint64 kMidLineReenableMs = 2000;

    static constexpr double kMetresPerPointZ0 = 156543.0339296875;
    static double metresPerPoint(double latitude, double zoom);

    MapManagerApple(LocationManager* location, MaccaFound* maccaFound, MapEnvironment* environment,
                    QObject* parent = nullptr);
    ~MapManagerApple() override;

    // The nearby-mosque service (the mosque button and its pins).
    void setMosqueSource(MapMosqueSource* mosques);
    MapMosqueSource* mosqueSource() const { return _mosques; }

    // --- modes and touch ----------------------------------------------------
    MapModes interactionMode() const { return _interactionMode; }
    QString interactionModeText() const { return mapModesText(_interactionMode); }
    void changeMode(MapModes mode);
    void beginUserTouch();
    void endUserTouch();
    bool isUserTouching() const;
    void toggleZoom(bool zoomedIn);
    bool zoomedIn() const { return _zoomedIn; }

    // --- map view -----------------------------------------------------------
    void onCameraMoveStarted() override;
    void onCameraMove(const CameraPosition& position) override;
    void onCameraIdle() override;
    void mapCreated(AppleMapController* controller) override;
    MapViewValues buildMapLayer() override;
    MapCameraListener* cameraListener() override { return this; }
    MapGestureRecognizer* gestureRecognizer() override { return &_recognizer; }
    void init(AppleMapController* controller);
    AppleMapController* controller() const { return _controller; }
    bool hasController() const { return _controller != nullptr; }
    Task<bool> recenterKeepingZoom();
    void dispose() override;
    // Where the heading follow keeps the camera: on the user, or on the
    // mosque whose pin was tapped last until the follow is brought back
    // (my-location, the zoom button, the mosque button, a return to the
    // app, a pan).
    std::optional<LatLng> followTarget() const { return _followTarget; }
    void followUser();

    // --- heading follow and camera --------------------------------------------
    void listenCompassEvents();
    // The per-event pipeline; answers when the event's handling is over.
    Task<void> handleCompassEvent(CompassEvent event);
    Task<void> moveCamera(double bearing);
    Task<double> zoomOutTargetZoom();
    Task<void> syncActualZoom(bool force = false);
    Task<void> animateCamera(std::optional<LatLng> target, std::optional<double> bearing = std::nullopt,
                             std::optional<qint64> timeMs = std::nullopt, std::optional<double> zoomLevel = std::nullopt);
    CameraPosition initialCameraPos() const;
    bool compassLocked() const { return !_lockTokens.empty(); }

    double heading() const { return _heading; }
    double cameraBearing() const { return _cameraBearing; }
    std::optional<LatLng> cameraTarget() const { return _cameraTarget; }
    double commandedZoom() const { return _commandedZoom; }
    void setCommandedZoomForTests(double z) { _commandedZoom = z; }
    std::optional<double> rotatableZoom() const { return _rotatableZoom; }
    double skipThreshold() const { return _skipThreshold; }
    int lastAppliedHeading() const { return _lastAppliedHeading; }
    std::optional<double> lastCommandedBearing() const { return _lastCommandedBearing; }
    bool animateNextTurn() const { return _animateNextTurn; }
    bool zoomSyncEnabled() const { return _zoomSyncEnabled; }
    std::optional<int> turnHint() const { return _turnHint; }
    QVariant turnHintValue() const { return _turnHint ? QVariant(*_turnHint) : QVariant(); }
    bool midLineEnabled() const { return _midLineEnabled; }
    QiblaFoundGate& foundGate() { return _foundGate; }
    QiblaLineColorAnimator* lineColorAnimator() { return &_lineColorAnimator; }
    int lineLevel() const { return _lineColorAnimator.level(); }

    // --- markers and line ---------------------------------------------------
    Q_INVOKABLE void changeAvatar(int style);
    Task<void> loadIcon(int style);
    bool iconsLoaded() const { return _iconsLoaded; }
    AnnotationPtr getUserAnnotation(bool found, int level, double rotation);
    AnnotationPtr kaabaAnnotation();
    AnnotationPtr getMiddleQiblaIcon(bool enabled, double zoom);
    QList<PolylinePtr> getPolylines(LatLng position, int level);
    static QByteArray composeFoundMarker(const QByteArray& active, const QByteArray& flatKaaba);
    double userRotation() const { return _userRotation; }
    std::optional<double> appliedUserRotation() const { return _appliedUserRotation; }
    void applyUserAnnotationRotation();

    // --- page and buttons ---------------------------------------------------
    Q_INVOKABLE void toggleMapDisplayMode() override;
    Q_INVOKABLE void setLocation();
    Q_INVOKABLE void zoomButtonTap();
    Task<void> zoomOutButtonPress();
    Q_INVOKABLE void mosqueButtonTapped();
    Task<void> mosqueButtonTap();
    void updateZoomFactor();
    Task<void> onMosqueTapped(AnnotationPtr marker);
    bool takingSnapshot() const { return _takingSnapshot; }
    bool zoomButtonBusy() const { return _zoomButtonBusy; }
    bool hasSnapshot() const { return !_snapshot.isEmpty(); }
    const QByteArray& snapshot() const { return _snapshot; }
    int snapshotRevision() const { return _snapshotRevision; }
    bool showTurnPill() const { return _commandedZoom > kMidLineMinZoom || !_zoomedIn; }
    bool mosqueButtonAvailable() const { return _mosques != nullptr; }
    bool mosqueLoading() const;
    bool mosquesShown() const;

    // The picture behind the zoom button (the snapshot, or none).
    static QImage snapshotImage();

signals:
    void turnHintChanged();
    void lineLevelChanged();
    // Anything the map view's values are built from changed.
    void layerChanged();
    // The native camera came to rest (the fallback watchdog probes then).
    void cameraIdled();

private:
    void _followZoomFlag(double zoom);
    // heldBack: not sent, the map refused a turn a moment ago.
    enum class TurnOutcome { turned, refused, heldBack, paced, lifted, liftBusy };
    struct RefusedTurn {
        double bearing;
        qint64 at;
        qint64 waitMs;
    };
    struct IdleWaiter {
        Completer<void> completer;
        bool moveStarted = false;
    };

    void _warmUpCompass();
    void _onCompassEvent(const CompassEvent& event);
    void _onHeadingLost();
    Task<TurnOutcome> _rotateCameraSmooth(double h);
    void _scheduleTrailingTurn(double h, int w);
    Task<void> _trailingTurn();
    int _lockCompass();
    void _unlockCompass(int token);
    std::shared_ptr<IdleWaiter> _armCameraIdleWait();
    Task<void> _holdForCameraIdle(std::shared_ptr<IdleWaiter> waiter, qint64 ms);
    Task<bool> _awaitCameraSettled();
    void _signalCameraIdle();
    void _setTurnHint(std::optional<int> value);
    void _evaluateFound(double referenceBearing);
    LatLng _userLatLng() const;
    // The point the follow keeps the camera on (the user, or a tapped mosque).
    LatLng _followLatLng() const;
    // A camera move's bearing becomes the one the map shows and judges the
    // qibla from.
    void _recordCameraBearing(double bearing);
    void _scheduleUserRotationApply();
    Task<void> _prepareCursorLevels(QByteArray plain, QByteArray active);
    Task<void> _takeScreenShot();
    Task<void> _setLocationTask();

    LocationManager* _location;
    MaccaFound* _maccaFound;
    MapEnvironment* _env;
    MapMosqueSource* _mosques = nullptr;
    OnMapDragRecognizer _recognizer{this};

    QiblaFoundGate _foundGate{3, 2, 400, 20};
    Subscription _foundGateLink; // the gate attached to the found state
    // The sensor failed since the last reading the map judged: the next one
    // is judged whatever its degree.
    bool _decideAfresh = false;
    HeadingSpikeFilter _spikeFilter{1200, 2, 25, 300};
    QiblaLineColorAnimator _lineColorAnimator;
    QiblaCursorBlendLoader _blendLoader;
    std::optional<int> _turnHint;

    QPointer<AppleMapController> _controller;
    MapModes _interactionMode = MapModes::compassMode;
    std::optional<qint64> _lastTouchAt;
    bool _zoomedIn = true;
    bool _zoomFlagDebounce = false;
    std::optional<double> _pendingFlagZoom;
    Timer _zoomFlagTimer;
    std::optional<qint64> _lastMoveNotifyAt;
    double _cameraBearing = 0;
    std::optional<LatLng> _cameraTarget;
    std::optional<LatLng> _followTarget;
    double _heading = 0;
    double _commandedZoom = kInitialZoom;
    std::optional<double> _rotatableZoom;
    bool _rotatableZoomTried = false;
    double _skipThreshold = kStartSkipThreshold;
    std::optional<double> _smoothedHeading;
    std::optional<double> _lastCommandedBearing;
    std::optional<qint64> _lastAppliedAt;
    std::optional<qint64> _lastEventAt;
    bool _animateNextTurn = false;
    std::optional<qint64> _lastRotateAt;
    // The last turn the map refused, while it keeps refusing.
    std::optional<RefusedTurn> _refusedTurn;
    bool _liftingZoom = false;
    std::optional<LatLng> _actualCentre;
    std::optional<qint64> _actualCentreAt;
    std::optional<qint64> _lastZoomSyncAt;
    bool _zoomSyncEnabled = true;
    std::set<int> _lockTokens;
    int _nextLockToken = 1;
    Timer _compassLockTimer;
    std::list<std::shared_ptr<IdleWaiter>> _idleWaiters;
    Subscription _compassSubscription;
    Subscription _warmUpSubscription;
    int _lastAppliedHeading = 0;
    // A turn dropped by the pacing is made up with the latest heading.
    Timer _trailingTurnTimer;
    std::optional<std::pair<double, int>> _trailing;

    BitmapDescriptor _userIcon;
    BitmapDescriptor _foundUserIcon;
    BitmapDescriptor _kaabaIcon;
    std::shared_ptr<const QiblaCursorLevels> _cursorLevels;
    bool _iconsLoaded = false;
    int _iconGeneration = 0;
    double _userRotation = 0;
    std::optional<double> _appliedUserRotation;
    std::optional<BitmapDescriptor> _shownUserIcon;
    bool _rotationApplyScheduled = false;
    bool _midLineEnabled = true;
    AnnotationPtr _midLineMarker;
    std::optional<std::tuple<qint64, qint64, bool, qint64>> _midLineKey;
    QList<PolylinePtr> _linePolylines;
    std::optional<std::tuple<int, double, double>> _lineKey;
    QList<LatLng> _linePoints;
    PolylinePtr _outerLine;

    bool _takingSnapshot = false;
    bool _zoomButtonBusy = false;
    QByteArray _snapshot;
    int _snapshotRevision = 0;
    Timer _midLineReenableTimer;
};

} // namespace zenvoro
