#pragma once
// The native map view: the host puts a map over the platform's map kit into
// a container item of the app's view tree and answers the view's own channel
// ("<view type>_<id>", docs/map_view.md). The desktop host draws its own map
// (host/sim_map_view.cpp).
#include <QByteArray>
#include <QString>

class QQuickItem;

namespace zenvoro {

// The app's pan recogniser: the native map reports the user's drags here.
class MapGestureRecognizer {
public:
    virtual ~MapGestureRecognizer() = default;
    virtual void onPanStart() = 0;
    virtual void onPanEnd() = 0;
    virtual void onPanCancel() = 0;
};

class MapViewPlatform {
public:
    virtual ~MapViewPlatform() = default;
    // Creates a native view filling `container`, from creation parameters in
    // the standard message codec; answers the new view's id (the channel
    // exists from then on), or -1 when the view type is unknown. The
    // recogniser, when given, must outlive the view.
    virtual int createView(const QString& viewType, const QByteArray& creationParams, QQuickItem* container,
                           MapGestureRecognizer* gestures) = 0;
    // The container is going away.
    virtual void disposeView(int viewId) = 0;
};

} // namespace zenvoro
