#pragma once
// The map view: builds the creation parameters of the native map and, on
// every rebuild with new values, sends it only what changed (options, added,
// changed and removed annotations and polylines). "Changed" means "not the
// very same object as last sent": the map page reuses unchanged objects.
//
// AppleMapState is the logic; AppleMap is the QML item that embeds the
// native view and rebuilds from its MapLayerSource.
#include "lib/apple_map/apple_map_controller.h"
#include "lib/apple_map/apple_map_types.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <deque>
#include <functional>

namespace zenvoro {

class MapGestureRecognizer;

// The values a rebuild hands the map view.
struct MapViewValues {
    CameraPosition initialCameraPosition;
    MapType mapType = MapType::satellite;
    QList<AnnotationPtr> annotations;
    QList<PolylinePtr> polylines;
};

// Who the camera events go to (the map manager).
class MapCameraListener {
public:
    virtual ~MapCameraListener() = default;
    virtual void onCameraMoveStarted() = 0;
    virtual void onCameraMove(const CameraPosition& position) = 0;
    virtual void onCameraIdle() = 0;
};

class AppleMapState : public QObject, public MapEventSink {
    Q_OBJECT
public:
    explicit AppleMapState(MapCameraListener* listener, QObject* parent = nullptr);
    ~AppleMapState() override;

    // First put on screen: records the items as the ones the creation
    // parameters carry.
    void initState(const MapViewValues& values);
    QCborMap buildCreationParams(const MapViewValues& values);
    // A rebuild: works out and sends (or queues, before the native view
    // exists) what changed since the last rebuild.
    void didUpdate(const MapViewValues& values);
    // The native view reported its id: opens the controller and sends what
    // was queued, in order.
    AppleMapController* onPlatformViewCreated(BinaryMessenger* messenger, int viewId);

    AppleMapController* controller() const { return _controller; }
    std::function<void(AppleMapController*)> onMapCreated;

    // MapEventSink
    void onCameraMoveStarted() override;
    void onCameraMove(const CameraPosition& position) override;
    void onCameraIdle() override;
    std::function<void()> annotationTapAction(const QString& annotationId) override;

    int queuedUpdates() const { return int(_queue.size()); }

private:
    void _send(std::function<Task<void>(AppleMapController&)> send);
    void _updateOptions(const MapViewValues& values);
    void _updateAnnotations(const MapViewValues& values);
    void _updatePolylines(const MapViewValues& values);

    MapCameraListener* _listener;
    QPointer<AppleMapController> _controller;
    std::deque<std::function<Task<void>(AppleMapController&)>> _queue;
    QHash<QString, AnnotationPtr> _annotations;
    QHash<QString, PolylinePtr> _polylines;
    QCborMap _sentOptions;
    // Creation-parameter memo.
    std::optional<QCborMap> _memo;
    CameraPosition _memoCamera;
    MapType _memoType = MapType::satellite;
    QList<AnnotationPtr> _memoAnnotations;
    QList<PolylinePtr> _memoPolylines;
};

// Where the map item gets its values and listener from (the map manager).
class MapLayerSource {
public:
    virtual ~MapLayerSource() = default;
    virtual MapViewValues buildMapLayer() = 0;
    virtual MapCameraListener* cameraListener() = 0;
    virtual MapGestureRecognizer* gestureRecognizer() = 0;
    virtual void mapCreated(AppleMapController* controller) = 0;
};

// QML: AppleMap { source: mapManager } with a `rebuild()` the page calls when
// anything it reads notifies. Rebuilds are coalesced to one per event-loop turn.
class AppleMap : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int viewId READ viewId NOTIFY viewIdChanged)
public:
    explicit AppleMap(QQuickItem* parent = nullptr);
    ~AppleMap() override;

    QObject* source() const { return _sourceObject; }
    void setSource(QObject* source);
    int viewId() const { return _viewId; }
    Q_INVOKABLE void rebuild();

signals:
    void sourceChanged();
    void viewIdChanged();

protected:
    void componentComplete() override;

private:
    void _create();
    void _doRebuild();

    QPointer<QObject> _sourceObject;
    MapLayerSource* _source = nullptr;
    AppleMapState* _state = nullptr;
    int _viewId = -1;
    bool _rebuildQueued = false;
    QMetaObject::Connection _sourceConnection;
};

} // namespace zenvoro
