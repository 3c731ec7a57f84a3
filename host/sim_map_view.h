#pragma once
// The host's native map view (see sim_map_view.cpp).
#include <QObject>
#include <QPointF>
#include <QStringList>

namespace zenvoro::host {

// The map style the app last forced ("forceMapStyle" on the compass channel).
class SimMapStyle : public QObject {
    Q_OBJECT
public:
    static SimMapStyle& instance();
    bool dark() const { return _dark; }
    void setDark(bool dark);

signals:
    void changed();

private:
    bool _dark = false;
};

// Taps a marker of the newest map view as a user would (tours); false when
// no view shows that marker.
bool simMapTapMarker(const QString& annotationId);
// Drags the newest map view by `by` screen points from its centre, as a
// user would with the mouse; false when no map is shown.
bool simMapPan(QPointF by);
// Ids of the markers the newest map view shows.
QStringList simMapMarkerIds();

} // namespace zenvoro::host
