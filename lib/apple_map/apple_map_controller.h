#pragma once
// The handle on one native map view: sends the camera, overlay and snapshot
// calls over the view's own channel ("<view type>_<id>") and turns the native
// map's events into calls on the view's state.
#include "lib/apple_map/apple_map_types.h"
#include "runtime/channel.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace zenvoro {

// The view type agreed with the native side.
inline constexpr const char* kAppleMapViewType = "com.vellumar.zenvoro/apple_map";

// A native call that failed (error reply or no handler).
struct MapPlatformError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the controller hands incoming events to (the view's state).
class MapEventSink {
public:
    virtual ~MapEventSink() = default;
    virtual void onCameraMoveStarted() = 0;
    virtual void onCameraMove(const CameraPosition& position) = 0;
    virtual void onCameraIdle() = 0;
    // The tap action of the annotation last sent with this id, if any.
    virtual std::function<void()> annotationTapAction(const QString& annotationId) = 0;
};

struct ActualZoom {
    double zoom = 0;
    double altitude = 0;
    std::optional<LatLng> centre;
};

class AppleMapController : public QObject {
    Q_OBJECT
public:
    AppleMapController(BinaryMessenger* messenger, int viewId, MapEventSink* sink, QObject* parent = nullptr);
    ~AppleMapController() override;

    static QString channelNameFor(int viewId);
    int viewId() const { return _viewId; }

    // Fail with MapPlatformError when the native side does.
    Task<void> animateCamera(const QCborArray& cameraUpdate);
    Task<void> moveCamera(const QCborArray& cameraUpdate);
    // false on a null answer, a not-implemented or an error reply.
    Task<bool> setHeading(std::optional<LatLng> target, double heading, bool animated = false);
    // none on a null answer, a missing or non-finite zoom or altitude, a
    // not-implemented or an error reply; MapArgumentError for a value that is
    // present but not a number.
    Task<std::optional<ActualZoom>> actualZoom();
    // The answer map or none; failures pass to the caller.
    Task<std::optional<QCborMap>> maxRotatableZoom();
    Task<void> rotateAnnotation(double rotation);
    Task<QByteArray> takeSnapshot();

    // Used only by the view's state.
    Task<void> updateMapOptions(const QCborMap& changedOptions);
    Task<void> updateAnnotations(const QCborMap& update);
    Task<void> updatePolylines(const QCborMap& update);

    // The incoming-call handler (public for tests that drive it directly).
    Task<MethodResult> handleMethodCall(const MethodCall& call);

private:
    Task<QCborValue> _invokeOrThrow(QString method, QCborValue arguments);

    MethodChannel _channel;
    int _viewId;
    MapEventSink* _sink;
};

} // namespace zenvoro
