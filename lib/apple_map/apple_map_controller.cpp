/*
 * Talks to one native map view over a method channel of its own. Outgoing calls pack their
 * arguments into a map and await the reply; most go through _invokeOrThrow(), which turns an error
 * or an unimplemented method into an exception, while setHeading() and actualZoom() report a
 * failed call in their result. Incoming calls arrive in handleMethodCall(), which checks the
 * arguments and passes camera events and annotation taps to the sink.
 */
#include "lib/apple_map/apple_map_controller.h"

#include <cmath>

namespace zenvoro {

namespace {
QString requireText(const QCborMap& m, const char* key)
{
    // A missing key reads as undefined, which is no string, so it throws just like a value of the
    // wrong type.
    const QCborValue v = m.value(QString::fromLatin1(key));
    if (!v.isString())
        throw MapArgumentError(std::string(key) + " must be a text");
    return v.toString();
}

QCborMap requireMap(const QCborValue& v)
{
    if (!v.isMap())
        throw MapArgumentError("arguments must be a map");
    return v.toMap();
}
} // namespace

AppleMapController::AppleMapController(BinaryMessenger* messenger, int viewId, MapEventSink* sink, QObject* parent)
    : QObject(parent), _channel(messenger, channelNameFor(viewId)), _viewId(viewId), _sink(sink)
{
    // The handler holds a guarded pointer, so a call that outlives the controller is answered as
    // not implemented instead of reaching a destroyed object.
    QPointer<AppleMapController> self(this);
    _channel.setMethodCallHandler([self](const MethodCall& call) -> Task<MethodResult> {
        if (!self)
            return Task<MethodResult>::fromValue(MethodResult::notImplemented());
        return self->handleMethodCall(call);
    });
}

AppleMapController::~AppleMapController() { _channel.setMethodCallHandler(nullptr); }

QString AppleMapController::channelNameFor(int viewId)
{
    // For view 7 the name ends in "_7", which keeps the calls of several maps apart.
    return QString::fromLatin1(kAppleMapViewType) + QLatin1Char('_') + QString::number(viewId);
}

// Both parameters are taken by value: the method name is still needed for the error text after the
// wait, when a caller's temporary would be gone.
Task<QCborValue> AppleMapController::_invokeOrThrow(QString method, QCborValue arguments)
{
    const Task<MethodResult> call = _channel.invokeMethod(method, arguments);
    const MethodResult r = co_await call;
    if (r.isError())
        throw MapPlatformError((method + QStringLiteral(": ") + r.code + QStringLiteral(" ") + r.message).toStdString());
    if (r.isNotImplemented())
        throw MapPlatformError((method + QStringLiteral(": not implemented")).toStdString());
    co_return r.value;
}

Task<void> AppleMapController::animateCamera(const QCborArray& cameraUpdate)
{
    QCborMap args;
    args.insert(QStringLiteral("cameraUpdate"), cameraUpdate);
    const Task<QCborValue> call = _invokeOrThrow(QStringLiteral("camera#animate"), args);
    co_await call;
}

Task<void> AppleMapController::moveCamera(const QCborArray& cameraUpdate)
{
    QCborMap args;
    args.insert(QStringLiteral("cameraUpdate"), cameraUpdate);
    const Task<QCborValue> call = _invokeOrThrow(QStringLiteral("camera#move"), args);
    co_await call;
}

Task<bool> AppleMapController::setHeading(std::optional<LatLng> target, double heading, bool animated)
{
    QCborMap args;
    args.insert(QStringLiteral("heading"), QCborValue(heading));
    // Without a target the key is left out altogether rather than sent as null.
    if (target)
        args.insert(QStringLiteral("target"), target->toCbor());
    args.insert(QStringLiteral("animated"), animated);
    // This bypasses _invokeOrThrow(), so an error, an unimplemented method and any reply other
    // than true all come back as false.
    const Task<MethodResult> call = _channel.invokeMethod(QStringLiteral("camera#setHeading"), args);
    const MethodResult r = co_await call;
    co_return r.isSuccess() && r.value.isTrue();
}

Task<std::optional<ActualZoom>> AppleMapController::actualZoom()
{
    const Task<MethodResult> call = _channel.invokeMethod(QStringLiteral("camera#actualZoom"));
    const MethodResult r = co_await call;
    if (!r.isSuccess() || !r.value.isMap())
        co_return std::nullopt;
    const QCborMap m = r.value.toMap();
    auto number = [&m](const char* key) -> std::optional<double> {
        const QCborValue v = m.value(QString::fromLatin1(key));
        // Absent and null both mean "no value"; anything else is left to requireNumber().
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return requireNumber(v, key);
    };
    const auto zoom = number("zoom");
    const auto altitude = number("altitude");
    const auto lat = number("lat");
    const auto lng = number("lng");
    // Zoom and altitude are both required, and NaN or infinity counts as missing.
    if (!zoom || !altitude || !std::isfinite(*zoom) || !std::isfinite(*altitude))
        co_return std::nullopt;
    ActualZoom out{*zoom, *altitude, std::nullopt};
    // The centre is optional and needs both coordinates. A reply with zoom 15, altitude 2000 and
    // only a latitude still gives a result, but one without a centre.
    if (lat && lng && std::isfinite(*lat) && std::isfinite(*lng))
        out.centre = LatLng(*lat, *lng);
    co_return out;
}

Task<std::optional<QCborMap>> AppleMapController::maxRotatableZoom()
{
    QCborMap args;
    // Written as 1.0 because a plain 1 would be stored as an integer value.
    args.insert(QStringLiteral("fromZoom"), QCborValue(1.0));
    const Task<QCborValue> call = _invokeOrThrow(QStringLiteral("qibla#maxRotatableZoom"), args);
    const QCborValue v = co_await call;
    // A failed call throws, so an empty result means that the call succeeded but its reply was no
    // map.
    if (!v.isMap())
        co_return std::nullopt;
    co_return v.toMap();
}

Task<void> AppleMapController::rotateAnnotation(double rotation)
{
    QCborMap inner;
    // The id is fixed, so only the annotation with exactly this id can be turned through this
    // method.
    inner.insert(QStringLiteral("id"), QStringLiteral("UserLocationId"));
    inner.insert(QStringLiteral("rotation"), QCborValue(rotation));
    inner.insert(QStringLiteral("duration"), QCborValue(0.0));
    QCborMap args;
    args.insert(QStringLiteral("annotation"), inner);
    const Task<QCborValue> call = _invokeOrThrow(QStringLiteral("annotation#rotate"), args);
    co_await call;
}

Task<QByteArray> AppleMapController::takeSnapshot()
{
    QCborMap args;
    args.insert(QStringLiteral("showBuildings"), true);
    args.insert(QStringLiteral("showPointsOfInterest"), true);
    args.insert(QStringLiteral("showAnnotations"), true);
    args.insert(QStringLiteral("showOverlays"), true);
    const Task<QCborValue> call = _invokeOrThrow(QStringLiteral("map#takeSnapshot"), args);
    const QCborValue v = co_await call;
    // A reply without bytes throws, so a caller does not mistake it for an empty image.
    if (!v.isByteArray())
        throw MapPlatformError("map#takeSnapshot: no image");
    co_return v.toByteArray();
}

Task<void> AppleMapController::updateMapOptions(const QCborMap& changedOptions)
{
    QCborMap args;
    args.insert(QStringLiteral("options"), changedOptions);
    const Task<QCborValue> call = _invokeOrThrow(QStringLiteral("map#update"), args);
    co_await call;
}

Task<void> AppleMapController::updateAnnotations(const QCborMap& update)
{
    // The update already has its keys at the top level and goes out as it is, unlike the options
    // above, which are wrapped under "options".
    const Task<QCborValue> call = _invokeOrThrow(QStringLiteral("annotations#update"), update);
    co_await call;
}

Task<void> AppleMapController::updatePolylines(const QCborMap& update)
{
    const Task<QCborValue> call = _invokeOrThrow(QStringLiteral("polylines#update"), update);
    co_await call;
}

Task<MethodResult> AppleMapController::handleMethodCall(const MethodCall& call)
{
    const QString& m = call.method;
    // Without a sink every call is answered as not implemented, whatever its name or arguments.
    if (!_sink)
        co_return MethodResult::notImplemented();
    if (m == QLatin1String("camera#onMoveStarted")) {
        _sink->onCameraMoveStarted();
    } else if (m == QLatin1String("camera#onMove")) {
        // Arguments that are not a map throw here, before the sink hears of the move.
        const CameraPosition p = CameraPosition::fromCbor(requireMap(call.arguments).value(QStringLiteral("position")));
        _sink->onCameraMove(p);
    } else if (m == QLatin1String("camera#onIdle")) {
        _sink->onCameraIdle();
    } else if (m == QLatin1String("annotation#onTap")) {
        const QString id = requireText(requireMap(call.arguments), "annotationId");
        // The action is empty for an unknown id or an annotation without a tap handler; the call
        // still ends in success.
        if (auto action = _sink->annotationTapAction(id))
            action();
    } else if (m == QLatin1String("polyline#onTap")) {
        // This event and the ones below have no receiver in the sink. Their arguments are still
        // checked, so a malformed call throws, while a proper one is acknowledged with success
        // instead of falling through to not implemented.
        requireText(requireMap(call.arguments), "polylineId");
    } else if (m == QLatin1String("polygon#onTap")) {
        requireText(requireMap(call.arguments), "polygonId");
    } else if (m == QLatin1String("circle#onTap")) {
        requireText(requireMap(call.arguments), "circleId");
    } else if (m == QLatin1String("annotation#onDragEnd")) {
        const QCborMap a = requireMap(call.arguments);
        requireText(a, "annotationId");
        // The position is parsed and then dropped; a drag changes no record here.
        LatLng::fromCbor(a.value(QStringLiteral("position")));
    } else if (m == QLatin1String("annotation#rotate")) {
        const QCborMap a = requireMap(call.arguments);
        requireText(a, "annotationId");
        requireFloat(a.value(QStringLiteral("rotationAngle")), "rotationAngle");
    } else if (m == QLatin1String("infoWindow#onTap")) {
        requireText(requireMap(call.arguments), "annotationId");
    } else if (m == QLatin1String("map#onTap") || m == QLatin1String("map#onLongPress")) {
        LatLng::fromCbor(requireMap(call.arguments).value(QStringLiteral("position")));
    } else {
        co_return MethodResult::notImplemented();
    }
    co_return MethodResult::success();
}

} // namespace zenvoro
