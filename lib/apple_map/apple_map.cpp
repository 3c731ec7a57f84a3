/*
 * Embeds a native map in a QML item and keeps it in step with a MapLayerSource by sending only
 * differences. The item creates its state and the view once it is complete and has a source; later
 * layerChanged signals queue a rebuild that fetches fresh values. The state compares these with
 * its record of what was last handed over, updates the record at once, and passes the difference
 * to the controller, or to a queue while there is none. The record must be seeded by initState()
 * before the first didUpdate(), or items already in the creation parameters would be added again.
 */
#include "lib/apple_map/apple_map.h"
#include "lib/platform/host.h"
#include "lib/platform/map_view_platform.h"
#include "runtime/codec.h"
#include "runtime/log.h"

#include <QQmlEngine>

namespace zenvoro {

namespace {

// Null entries are skipped, and of several items with the same id the first one wins.
template <typename P>
QHash<QString, P> keyById(const QList<P>& items, QString (*idOf)(const P&))
{
    QHash<QString, P> out;
    for (const P& p : items)
        if (p && !out.contains(idOf(p)))
            out.insert(idOf(p), p);
    return out;
}

// The three lists of an update; empty when nothing changed.
template <typename P>
std::optional<QCborMap> diff(QHash<QString, P>& record, const QList<P>& current, QString (*idOf)(const P&),
                             const char* addKey, const char* changeKey, const char* removeKey)
{
    // Example: with a record of a: A1 and b: B1, and a current list of A2 (id a) and C1 (id c), C1
    // is added, A2 is changed and b is removed. Items are compared as objects, not by content, so
    // an item altered in place goes unnoticed; a change needs a new object.
    const QList<P> unique = uniqueById(current, idOf);
    QCborArray add, change, remove;
    QSet<QString> currentIds;
    for (const P& p : unique) {
        const QString id = idOf(p);
        currentIds.insert(id);
        auto it = record.constFind(id);
        if (it == record.constEnd())
            add.append(p->toCbor());
        else if (it.value() != p)
            change.append(p->toCbor());
    }
    QStringList removed;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        if (!currentIds.contains(it.key()))
            removed.append(it.key());
    // A hash has no stable order, so sorting makes the removal list the same for the same change.
    removed.sort();
    for (const QString& id : removed)
        remove.append(id);
    // The record follows every rebuild at once, so updates worked out before
    // the native view exists each build on the one before (no ghost items).
    record = keyById(unique, idOf);
    if (add.isEmpty() && change.isEmpty() && remove.isEmpty())
        return std::nullopt;
    QCborMap m;
    // Once one list has an entry all three keys are sent, the others with empty arrays.
    m.insert(QString::fromLatin1(addKey), add);
    m.insert(QString::fromLatin1(changeKey), change);
    m.insert(QString::fromLatin1(removeKey), remove);
    return m;
}

MapOptions optionsOf(const MapViewValues& v)
{
    MapOptions o;
    o.mapType = v.mapType;
    return o;
}

} // namespace

AppleMapState::AppleMapState(MapCameraListener* listener, QObject* parent) : QObject(parent), _listener(listener) {}

AppleMapState::~AppleMapState() = default;

void AppleMapState::initState(const MapViewValues& values)
{
    _sentOptions = optionsOf(values).toCbor();
    _annotations = keyById(uniqueById(values.annotations, annotationIdOf), annotationIdOf);
    _polylines = keyById(uniqueById(values.polylines, polylineIdOf), polylineIdOf);
}

QCborMap AppleMapState::buildCreationParams(const MapViewValues& values)
{
    // The memo holds only while the camera, the map type and both lists equal those of the last
    // call; one replaced item is enough to build the parameters anew.
    if (_memo && _memoCamera == values.initialCameraPosition && _memoType == values.mapType
        && _memoAnnotations == values.annotations && _memoPolylines == values.polylines)
        return *_memo;
    _memoCamera = values.initialCameraPosition;
    _memoType = values.mapType;
    _memoAnnotations = values.annotations;
    _memoPolylines = values.polylines;
    QCborMap m;
    m.insert(QStringLiteral("initialCameraPosition"), values.initialCameraPosition.toCbor());
    m.insert(QStringLiteral("options"), optionsOf(values).toCbor());
    QCborArray annotations;
    for (const AnnotationPtr& a : uniqueById(values.annotations, annotationIdOf))
        annotations.append(a->toCbor());
    QCborArray polylines;
    for (const PolylinePtr& p : uniqueById(values.polylines, polylineIdOf))
        polylines.append(p->toCbor());
    m.insert(QStringLiteral("annotationsToAdd"), annotations);
    m.insert(QStringLiteral("polylinesToAdd"), polylines);
    // Polygons and circles are not supported by MapViewValues, so their keys carry an explicit
    // null.
    m.insert(QStringLiteral("polygonsToAdd"), QCborValue(nullptr));
    m.insert(QStringLiteral("circlesToAdd"), QCborValue(nullptr));
    _memo = m;
    return m;
}

void AppleMapState::didUpdate(const MapViewValues& values)
{
    _updateOptions(values);
    _updateAnnotations(values);
    _updatePolylines(values);
}

void AppleMapState::_send(std::function<Task<void>(AppleMapController&)> send)
{
    // The pointer turns null by itself when the controller is destroyed, and updates are then
    // queued again.
    if (_controller) {
        detach(send(*_controller), QStringLiteral("[AppleMap] update"));
        return;
    }
    // The callers capture their data by value, because the rebuild's values may be gone by the
    // time the queue is run.
    _queue.push_back(std::move(send));
}

void AppleMapState::_updateOptions(const MapViewValues& values)
{
    const QCborMap now = optionsOf(values).toCbor();
    QCborMap changed;
    // A key the last options did not have reads as undefined and so counts as changed.
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (_sentOptions.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    _sentOptions = now;
    if (changed.isEmpty())
        return;
    _send([changed](AppleMapController& c) { return c.updateMapOptions(changed); });
}

void AppleMapState::_updateAnnotations(const MapViewValues& values)
{
    auto update = diff(_annotations, values.annotations, annotationIdOf, "annotationsToAdd", "annotationsToChange",
                       "annotationIdsToRemove");
    if (update)
        _send([u = *update](AppleMapController& c) { return c.updateAnnotations(u); });
}

void AppleMapState::_updatePolylines(const MapViewValues& values)
{
    auto update = diff(_polylines, values.polylines, polylineIdOf, "polylinesToAdd", "polylinesToChange",
                       "polylineIdsToRemove");
    if (update)
        _send([u = *update](AppleMapController& c) { return c.updatePolylines(u); });
}

AppleMapController* AppleMapState::onPlatformViewCreated(BinaryMessenger* messenger, int viewId)
{
    // Deletion waits for the event loop, so a method of the old controller that is still on the
    // stack can finish.
    if (_controller)
        _controller->deleteLater();
    _controller = new AppleMapController(messenger, viewId, this, this);
    // The queue is moved out with the new controller already set, so an update that arrives during
    // the loop goes straight out and cannot disturb the iteration. The queued updates start before
    // onMapCreated, which puts commands issued by that callback after them.
    auto queued = std::move(_queue);
    _queue.clear();
    for (auto& send : queued)
        detach(send(*_controller), QStringLiteral("[AppleMap] update"));
    if (onMapCreated)
        onMapCreated(_controller);
    return _controller;
}

void AppleMapState::onCameraMoveStarted()
{
    if (_listener)
        _listener->onCameraMoveStarted();
}

void AppleMapState::onCameraMove(const CameraPosition& position)
{
    if (_listener)
        _listener->onCameraMove(position);
}

void AppleMapState::onCameraIdle()
{
    if (_listener)
        _listener->onCameraIdle();
}

std::function<void()> AppleMapState::annotationTapAction(const QString& annotationId)
{
    // The lookup uses the latest record, so a tap on an annotation that has since been removed
    // finds nothing and gives an empty function, which the caller has to test.
    const AnnotationPtr a = _annotations.value(annotationId);
    return a ? a->onTap : std::function<void()>();
}

// --- the QML item ------------------------------------------------------------

AppleMap::AppleMap(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, false); }

AppleMap::~AppleMap()
{
    // The id stays -1 until a view was really created, so an item that never got one has nothing
    // to dispose of.
    if (_viewId >= 0)
        if (auto* p = platform<MapViewPlatform>())
            p->disposeView(_viewId);
}

void AppleMap::setSource(QObject* source)
{
    if (_sourceObject == source)
        return;
    // Without this the previous source would go on triggering rebuilds of this item.
    if (_sourceConnection)
        disconnect(_sourceConnection);
    _sourceObject = source;
    // An object that is no MapLayerSource gives null here, and _create() and _doRebuild() then do
    // nothing.
    _source = dynamic_cast<MapLayerSource*>(source);
    if (source) {
        // The source tells when anything its values are built from changed.
        const int signal = source->metaObject()->indexOfSignal("layerChanged()");
        const int slot = metaObject()->indexOfMethod("rebuild()");
        // The connection is made by name because the source is known only as a QObject. If it
        // lacks the signal, only direct calls of rebuild() refresh the map.
        if (signal >= 0 && slot >= 0)
            _sourceConnection = connect(source, source->metaObject()->method(signal), this, metaObject()->method(slot));
    }
    emit sourceChanged();
    if (isComponentComplete())
        _create();
}

void AppleMap::componentComplete()
{
    QQuickItem::componentComplete();
    _create();
}

void AppleMap::_create()
{
    // Both setSource() and componentComplete() lead here, and whichever comes last finds
    // everything in place. Once a state exists, further calls do nothing.
    if (_state || !_source)
        return;
    Host* host = Host::current();
    auto* maps = platform<MapViewPlatform>();
    if (!host || !host->messenger || !maps) {
        log::console(QStringLiteral("[AppleMap] the host offers no native map view"));
        return;
    }
    _state = new AppleMapState(_source->cameraListener(), this);
    QPointer<QObject> src = _sourceObject;
    _state->onMapCreated = [this, src](AppleMapController* c) {
        // The plain _source pointer does not notice that its object was deleted, so the guarded
        // one is tested first.
        if (src && _source)
            _source->mapCreated(c);
    };
    const MapViewValues values = _source->buildMapLayer();
    // The record and the creation parameters must come from the same values, since the first
    // difference is worked out against this record.
    _state->initState(values);
    const QCborMap params = _state->buildCreationParams(values);
    const int id = maps->createView(QString::fromLatin1(kAppleMapViewType), codec::encodeValue(params), this,
                                    _source->gestureRecognizer());
    if (id < 0) {
        log::console(QStringLiteral("[AppleMap] the native map view could not be created"));
        return;
    }
    _viewId = id;
    emit viewIdChanged();
    // The controller can open only now, because its channel name contains the view id.
    _state->onPlatformViewCreated(host->messenger, id);
}

void AppleMap::rebuild()
{
    if (_rebuildQueued)
        return;
    _rebuildQueued = true;
    // With this item as the context, a rebuild still pending when the item is destroyed is
    // dropped.
    QMetaObject::invokeMethod(this, [this] { _doRebuild(); }, Qt::QueuedConnection);
}

void AppleMap::_doRebuild()
{
    // Cleared before the values are fetched, so a change signalled while they are being built
    // queues another rebuild instead of being lost.
    _rebuildQueued = false;
    if (!_state || !_source || !_sourceObject)
        return;
    _state->didUpdate(_source->buildMapLayer());
}

} // namespace zenvoro
